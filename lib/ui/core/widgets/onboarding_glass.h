#pragma once

#include "ui/core/widgets/glyph_icon.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

// A box look: fill, corner radius and border.
struct GlassDecoration {
    QColor fill;
    double radius = 0;
    QColor border;
    double borderWidth = 0;
    bool operator==(const GlassDecoration&) const = default;
};

// The glass pieces of the onboarding steps: white content and translucent
// white surfaces over the sky, whatever the colour theme.
class OnbGlass {
public:
    static QWidget* primaryButton(const QString& label, std::function<void()> onTap);
    static QWidget* secondaryButton(const QString& label, std::function<void()> onTap);
    static QWidget* chip(const QString& label);
    static QWidget* iconBox(const Glyph& icon, double size = 40);
    static GlassDecoration card(bool highlighted = false);
    static GlassDecoration dialogPanel();
    static QWidget* dialogConfirm(const QString& label, std::function<void()> onTap);
    static QWidget* dialogDismiss(const QString& label, std::function<void()> onTap);
};

// A translucent panel drawn with `decoration` around whatever layout it gets.
class GlassBox final : public QWidget {
public:
    explicit GlassBox(const GlassDecoration& decoration, QWidget* parent = nullptr);
    void setDecoration(const GlassDecoration& decoration);
    const GlassDecoration& decoration() const { return _decoration; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassDecoration _decoration;
};

class QVBoxLayout;

// A glass dialog of the journey: a 340-wide panel named after its title, with
// `icon` beside the white title; the rest goes into `column`.
struct GlassDialog {
    GlassBox* panel;
    QVBoxLayout* column;
    static GlassDialog make(const QString& title, QWidget* icon);
};

class Tween;

// The frame of one onboarding step over the sky backdrop.
// Fades `content` to `opacity`; at 1 the effect is removed, since Qt draws no effect of a
// child inside a parent that has one.
void fadeNestedContent(QWidget* content, double opacity);

class OnboardingStepScaffold final : public QWidget {
    Q_OBJECT
public:
    struct Dot {
        double width;
        QColor color;
    };
    using BackdropFactory = std::function<QWidget*(double skyProgress)>;

    OnboardingStepScaffold(double skyProgress, int step, int totalSteps, const QString& title, const QString& subtitle,
        QWidget* body, QWidget* parent = nullptr);

    void setOnBack(std::function<void()> onBack);
    void setHeader(QWidget* header);
    void setFooter(QWidget* footer);

    // The sky behind every step; the onboarding screens install theirs.
    static void setBackdropFactory(BackdropFactory factory);
    // A sky from the installed factory for other journey pages; null when none is installed.
    static QWidget* makeBackdrop(double skyProgress);

    // Slides in from the right (first showing) or the left (coming back).
    void playEntrance(bool fromLeft);
    // A page above this step was popped: the user is back here.
    void didPopNext() { playEntrance(true); }

    static QList<Dot> dotsFor(int step, int totalSteps);
    bool hasBackButton() const { return _back != nullptr && !_back->isHidden(); }
    QWidget* backSlot() const { return _backSlot; }
    double entranceValue() const;
    double slideOffset() const; // fraction of the content's width, signed
    QWidget* footer() const { return _footer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _place();

    double _skyProgress;
    QWidget* _backdrop = nullptr;
    QWidget* _content;
    QWidget* _backSlot;
    QWidget* _back = nullptr;
    QWidget* _dots;
    QWidget* _headerSlot;
    QWidget* _footer = nullptr;
    class QVBoxLayout* _column;
    Tween* _entrance;
    double _fromOffset = 0.18;
    bool _shown = false;
};
