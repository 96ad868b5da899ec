#pragma once

#include "ui/core/theme/app_theme.h"
#include "ui/core/theme/text_style.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

// The colours of the Quran screens, from the current theme and brightness.
struct QuranPalette {
    AppThemeColors colors;
    bool isDark = false;

    static QuranPalette of(const QWidget* context);
    static QuranPalette from(const AppThemeColors& colors, bool isDark) { return { colors, isDark }; }

    QColor tint() const;
    QColor border() const;
    // #A4BEA9 when dark; when light the theme's primary, deepened until it reads as text.
    QColor accentInk() const;
    static QColor lightLabel() { return QColor(0xF5, 0xF5, 0xF5); }
    // The label of a control filled with `fill` (the primary of any theme, light or dark).
    static QColor labelOn(const QColor& fill);
};

// Poppins at `size`, weight 500 unless given; `height` is the line height in
// pixels (factor height / size), else a factor of 1.5.
TextStyle quranStyle(const QColor& color, double size, std::optional<double> height = std::nullopt, int weight = 500);

// <assets>/icons/quran/<name>.svg
QString quranIconPath(const QString& name);

// Style sheets of the Quran sheets' text fields (line and multi-line) and of
// their buttons: filled in the accent, plain, in the error colour, or an accent pill.
QString quranFieldStyleSheet(const QuranPalette& palette);
enum class QuranSheetButton { filled, plain, destructive, pill };
QString quranSheetButtonStyleSheet(const QuranPalette& palette, QuranSheetButton kind);

// A plain area that runs an action when clicked (title blocks, player texts, tappable rows).
class QuranTapArea : public QWidget {
public:
    QuranTapArea(std::function<void()> action, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _action;
};

// One icon of the Quran set, tinted with one colour.
class QuranIcon final : public QWidget {
public:
    QuranIcon(QString name, double size, QColor color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    const QString& name() const { return _name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _name;
    double _size;
    QColor _color;
};

// A rounded square button with an icon; its label is the tooltip and the
// accessible name. Without an action it is inert and drawn at 40 %.
class QuranIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Options {
        std::optional<QColor> iconColor;
        std::optional<QColor> background;
        int size = 44;
        int iconSize = 20;
        bool selected = false;
        QString iconFile; // another SVG in place of the named Quran icon
    };
    QuranIconButton(QString icon, QString label, std::function<void()> action, Options options, QWidget* parent = nullptr);
    QuranIconButton(QString icon, QString label, std::function<void()> action, QWidget* parent = nullptr)
        : QuranIconButton(std::move(icon), std::move(label), std::move(action), Options {}, parent)
    {
    }
    QSize sizeHint() const override;
    bool hasAction() const { return static_cast<bool>(_action); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _icon;
    std::function<void()> _action;
    Options _options;
};

// Full-width 52-high button, filled (primary) or plain (secondary); busy shows a spinner.
class QuranButton final : public QAbstractButton {
    Q_OBJECT
public:
    QuranButton(QString label, std::function<void()> action, bool secondary = false, bool busy = false,
        QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool isBusy() const { return _busy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> _action;
    bool _secondary;
    bool _busy;
};

class QuranHeader final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString subtitle;
        QWidget* trailing = nullptr;
        bool large = false;
        std::function<void()> titleTap;
    };
    QuranHeader(QString title, std::function<void()> back, Options options, QWidget* parent = nullptr);
    QuranHeader(QString title, std::function<void()> back, QWidget* parent = nullptr)
        : QuranHeader(std::move(title), std::move(back), Options {}, parent)
    {
    }
    QLabel* titleLabel() const { return _title; }
    QLabel* subtitleLabel() const { return _subtitle; }
    bool hasChevron() const { return _chevron != nullptr; }
    QWidget* chevron() const { return _chevron; }

private:
    QLabel* _title;
    QLabel* _subtitle = nullptr;
    QWidget* _chevron = nullptr;
};

// "Verse" | "Mushaf"; a tap reports the tab's flag even when it is selected.
class QuranModeTabs final : public QWidget {
    Q_OBJECT
public:
    QuranModeTabs(bool mushafSelected, std::function<void(bool mushaf)> onChange, QWidget* parent = nullptr);
    QAbstractButton* tab(bool mushaf) const { return mushaf ? _mushaf : _verse; }

private:
    QAbstractButton* _verse;
    QAbstractButton* _mushaf;
};

class QuranPill final : public QWidget {
public:
    QuranPill(QString text, std::optional<QColor> textColor = std::nullopt, std::optional<QColor> background = std::nullopt,
        QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QString& text() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    std::optional<QColor> _textColor;
    std::optional<QColor> _background;
};

class QuranProgressBar final : public QWidget {
public:
    explicit QuranProgressBar(double value, std::optional<QColor> fill = std::nullopt, QWidget* parent = nullptr);
    double shownValue() const; // clamped to 0..1
    QSize sizeHint() const override { return { 100, 4 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _value;
    std::optional<QColor> _fill;
};

// The compact player bar. `unavailable` turns play off and says why.
class QuranMiniPlayer final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString subtitle;
        bool playing = false;
        bool loading = false;
        std::function<void()> playPause;
        std::function<void()> chooseReciter;
        std::function<void()> open;
    };
    explicit QuranMiniPlayer(Options options, QWidget* parent = nullptr);
    // The off state when no reciter or recitation service is set up on this computer.
    static QuranMiniPlayer* unavailable(std::function<void()> chooseReciter, QWidget* parent = nullptr);
    static inline const QString unavailableTitle = QStringLiteral("Recitation unavailable");
    static inline const QString unavailableSubtitle = QStringLiteral("No reciter is set up on this computer.");

    QuranIconButton* playButton() const { return _play; }
    QSize sizeHint() const override { return { 320, 64 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuranIconButton* _play = nullptr;
};

// The body frame of the Quran screens: at most 600 wide, at the top centre.
class QuranWidth final : public QWidget {
public:
    explicit QuranWidth(QWidget* child, QWidget* parent = nullptr);
    static constexpr int maxWidth = 600;
    // The text scale inside: font scale / 0.8 × the system's text scale.
    static double textScaleFor(double fontScale, double systemTextScale) { return fontScale / 0.8 * systemTextScale; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _child;
};

// A slanted bar and a label marking a stopping point.
class QuranStopIndicator final : public QWidget {
public:
    explicit QuranStopIndicator(QString label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
};

// The surah medallion of the full player: a 126 circle with "سُورَة" and the number.
class QuranMedallionGlyph final : public QWidget {
public:
    explicit QuranMedallionGlyph(int surah, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 126, 126 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _surah;
};
