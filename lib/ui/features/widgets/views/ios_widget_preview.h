#pragma once

#include "ui/features/widgets/views/widget_preview_canvas.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

class AppButton;
class QLabel;
class QVBoxLayout;

// Accent colours and kinds of the iOS-style widgets.
namespace IosWidgetAppearance {
// "theme", then the six colour ids.
const QStringList& accentIds();
// The colour of an accent id; "theme" is `appAccent`, an unknown id green.
QColor accent(const QString& accentId, const QColor& appAccent);
// "Match app theme" for "theme", else the id with a capital first letter.
QString chipLabel(const QString& accentId);
// The three fixed-design kinds.
bool isContent(const QString& kind);
} // namespace IosWidgetAppearance

// The painted noon sky behind the non-content previews: the Dhuhr gradient, a
// pale sun on the day arc and a veil that darkens towards the bottom.
namespace DhuhrSkyPainter {
void paint(QPainter& painter, const QSizeF& size);
}

// What one iOS-style preview shows.
struct IosPreviewState {
    QString kind;
    QColor accent;
    QString displayMode = QStringLiteral("both"); // "time", "both" or "countdown_only"
    bool large = true;
    bool showSunrise = true;
    bool dimPast = true;
    bool showLargeCountdown = true;
    int sampleIndex = 0;
};

// The sample rendering of one iOS-style widget, scaled down to fit and centred.
class IosWidgetPreview final : public QWidget {
    Q_OBJECT
public:
    IosWidgetPreview(IosPreviewState state, std::function<void(int step)> onStep, QWidget* parent = nullptr);

    void setState(const IosPreviewState& state);
    const IosPreviewState& state() const { return _state; }

    // 170 or 360 wide; 376 high for the large list and dua, else 170.
    static QSizeF frameSize(const IosPreviewState& state);
    // Paints the frame at its own size (no scaling); texts go to `inks` when given.
    static void paintFrame(QPainter& painter, const IosPreviewState& state, QList<PreviewInk>* inks = nullptr);
    // The names sample at `index` (any integer): Arabic, transliteration, meaning.
    static std::array<QString, 3> nameSample(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double _scale() const;
    void _placeArrows();

    IosPreviewState _state;
    std::function<void(int)> _onStep;
    QWidget* _previous;
    QWidget* _next;
};

// The gallery of the configuration screen: a Medium/Large choice where the
// kind has both, the preview on its panel, and the notes under it. It keeps
// the size choice and the names sample while the screen lives.
class IosWidgetPreviewGallery final : public QWidget {
    Q_OBJECT
public:
    IosWidgetPreviewGallery(const QString& kind, QWidget* parent = nullptr);

    // The screen's current choices.
    void setChoices(const QColor& accent, const QString& displayMode, bool showSunrise, bool dimPast,
        bool showLargeCountdown);
    bool isLarge() const { return _large; }
    int sampleIndex() const { return _sampleIndex; }
    void setLarge(bool large);
    void step(int step);
    IosWidgetPreview* preview() const { return _preview; }

    static QStringList captions(const QString& kind);
    static bool offersSizes(const QString& kind);

private:
    void _refresh();

    QString _kind;
    bool _large = true;
    int _sampleIndex = 0;
    IosPreviewState _state;
    IosWidgetPreview* _preview;
    QWidget* _sizeChips = nullptr;
};

// The chooser of the accent: "Match app theme" and the six colours as chips.
class IosWidgetAccentSelector final : public QWidget {
    Q_OBJECT
public:
    IosWidgetAccentSelector(const QString& selectedId, const QColor& appAccent,
        std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
};

// The one button of the iOS-style screen: "Done" for a content kind, else "Save Configuration".
namespace IosWidgetAccessAction {
AppButton* create(const QString& kind, std::function<void()> onSave, std::function<void()> onDone);
}

// A pill-shaped choice chip: an optional swatch and a label; the selected one is tinted.
class WidgetChoiceChip final : public QWidget {
    Q_OBJECT
public:
    WidgetChoiceChip(const QString& label, bool selected, std::function<void()> onChoose, QColor swatch = {},
        QWidget* parent = nullptr);
    bool isSelected() const { return _selected; }
    QString label() const { return _label; }
    QSize sizeHint() const override;
    void choose();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString _label;
    bool _selected;
    std::function<void()> _onChoose;
    QColor _swatch;
};
