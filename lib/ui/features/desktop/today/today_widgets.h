#pragma once

#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/block_accessibility.h"
#include "ui/features/desktop/today/today_page_model.h"
#include "ui/features/desktop/widgets/living_sky.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DesktopCard;
class DesktopChip;
class GlyphIcon;
class QBoxLayout;
class QToolButton;
class SkySwatch;
class MoonPhase;
struct DesktopPalette;

// One line of text in one or more runs on a common baseline. Setting the text
// it already shows does nothing, so a steady second repaints nothing here.
class TodayText final : public QWidget {
    Q_OBJECT
public:
    enum class Fit { none, elide, scaleDown };
    struct Run {
        QString text;
        TextStyle style;
        QColor color;
        double lift = 0; // drawn this far above the common baseline
    };

    TodayText(const QString& text, const TextStyle& style, const QColor& color, Fit fit = Fit::elide,
              QWidget* parent = nullptr);
    TodayText(QList<Run> runs, double runGap, Fit fit, QWidget* parent = nullptr);

    void setText(const QString& text, int run = 0);
    void setRunStyle(int run, const TextStyle& style);
    void setAlignment(Qt::Alignment alignment) { _alignment = alignment; }
    // The runs' texts, joined by a space where both are present.
    QString text() const;
    QString runText(int run) const { return _runs.value(run).text; }
    const TextStyle& runStyle(int run) const { return _runs.at(run).style; }
    Fit fit() const { return _fit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _changed();
    void _measure();

    QList<Run> _runs;
    double _runGap = 0;
    Fit _fit;
    Qt::Alignment _alignment = Qt::AlignLeft;
    // Measured once per change of text or style: layouts ask for the size
    // hint many times, and each measure shapes every run again.
    double _natural = 0;
    QSize _hint;
};

// A frosted surface over a living sky: the sky behind it, blurred, under a
// translucent white fill. The blurred backdrop is kept until the sky or the
// surface's place changes.
class TodayFrost {
public:
    TodayFrost(QWidget* surface, const LivingSky* sky, double blur);
    void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border);

private:
    QWidget* _surface;
    QPointer<const LivingSky> _sky;
    double _blur;
    struct Key {
        QRect rect;
        QSize skySize;
        SkyScene scene;
        qreal rightInset;
        QList<QRectF> keepClear;
        bool operator==(const Key&) const = default;
    };
    QRect _source; // the backdrop's area, in the surface's coordinates
    std::optional<Key> _key;
    QImage _backdrop;
};

// The hero's fully rounded frosted pill with an optional glowing dot.
class TodayGlassPill final : public QWidget {
    Q_OBJECT
public:
    TodayGlassPill(const LivingSky* sky, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setDot(bool dot);
    QString text() const { return _text; }
    bool hasDot() const { return _dot; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    bool _dot = false;
    TodayFrost _frost;
};

// The window's progress: a 4-high rounded bar; repaints only when the filled
// length moves by a pixel.
class TodayProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit TodayProgressBar(QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return _fraction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _filled(double fraction) const;
    double _fraction = 0;
};

// The frosted countdown card of the hero; speaks as one label.
class TodayCountdown final : public QWidget, public AccessibleBlock {
    Q_OBJECT
public:
    TodayCountdown(const LivingSky* sky, bool withProgress, QWidget* parent = nullptr);
    void apply(const TodayPage::Countdown& countdown);

    TodayText* hms() const { return _hms; }
    TodayText* until() const { return _until; }
    TodayProgressBar* progressBar() const { return _bar; }
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TodayFrost _frost;
    TodayText* _hms;
    TodayText* _until;
    TodayProgressBar* _bar = nullptr;
    TodayText* _start = nullptr;
    TodayText* _middle = nullptr;
    TodayText* _end = nullptr;
};

// The large card under the living sky.
class TodayHero final : public QWidget {
    Q_OBJECT
public:
    TodayHero(const TodayPage::Snapshot& snapshot, QWidget* parent = nullptr);
    void apply(const TodayPage::Snapshot& snapshot);

    LivingSky* sky() const { return _sky; }
    TodayGlassPill* pill() const { return _pill; }
    TodayText* eyebrow() const { return _eyebrow; }
    TodayText* nameLine() const { return _name; }
    TodayText* begins() const { return _begins; }
    TodayCountdown* countdown() const { return _countdown; }
    QList<TodayText*> facts() const { return _facts; }
    double titleSize() const { return _titleSize; }
    bool showsArabic() const { return _showArabic; }

    static double titleSizeFor(double height);
    static int countdownWidthFor(double width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _applyArabic();
    // Tells the sky where its texts are, so the sun or moon is never drawn behind one.
    void _keepOrbClear();
    QList<QWidget*> textWidgets() const;

    LivingSky* _sky;
    QBoxLayout* _row;
    QWidget* _countdownColumn;
    TodayGlassPill* _pill;
    TodayText* _eyebrow;
    TodayText* _name;
    TodayText* _begins;
    TodayCountdown* _countdown;
    QList<TodayText*> _facts;
    QString _arabic;
    double _titleSize = 0;
    bool _showArabic = true;
};

// One prayer of the day.
class TodayPrayerCard final : public QWidget {
    Q_OBJECT
public:
    TodayPrayerCard(const TodayPage::Card& card, const DesktopPalette& palette, QWidget* parent = nullptr);
    void apply(const TodayPage::Card& card);

    TodayPage::CardState state() const { return _state; }
    DesktopChip* chip() const { return _chip; }
    DesktopCard* frame() const { return _frame; }
    SkySwatch* swatch() const { return _swatch; }
    TodayText* name() const { return _name; }
    TodayText* arabic() const { return _arabic; }
    TodayText* time() const { return _time; }
    bool isCompact() const;

    static constexpr int kCompactBelow = 124;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TodayPage::CardState _state;
    DesktopCard* _frame;
    QBoxLayout* _top;
    SkySwatch* _swatch;
    DesktopChip* _chip;
    TodayText* _name;
    TodayText* _arabic;
    TodayText* _time;
};

// The information cards below the prayers; the sunrise card only on a wide row.
class TodayInfoRow final : public QWidget {
    Q_OBJECT
public:
    TodayInfoRow(const TodayPage::Snapshot& snapshot, const DesktopPalette& palette, QWidget* parent = nullptr);
    void apply(const TodayPage::Snapshot& snapshot);
    // Whether any card applies at this row width.
    bool hasCardsAt(int width) const;

    QWidget* sunriseCard() const { return _sunrise; }
    QWidget* moonCard() const { return _moon; }
    QWidget* comingUpCard() const { return _comingUp; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _sunrise = nullptr;
    QWidget* _moon = nullptr;
    QWidget* _comingUp = nullptr;
    QList<TodayText*> _statValues;
    QList<TodayText*> _statLabels;
    MoonPhase* _moonPhase = nullptr;
    TodayText* _phaseName = nullptr;
    TodayText* _moonDetail = nullptr;
    QList<TodayText*> _eventTitles;
    QList<TodayText*> _eventDates;
    QList<DesktopChip*> _eventChips;
};

// The schedule: top line, hero, prayers and information, centred and at most
// 1200 wide; scrolls within a 600-high page on short windows.
class TodaySchedule final : public QWidget {
    Q_OBJECT
public:
    TodaySchedule(const TodayPage::Snapshot& snapshot, std::function<void()> refresh, QWidget* parent = nullptr);
    void apply(const TodayPage::Snapshot& snapshot);

    QWidget* page() const { return _page; }
    QWidget* column() const { return _column; }
    TodayHero* hero() const { return _hero; }
    QWidget* prayerRow() const { return _prayerRow; }
    QList<TodayPrayerCard*> cards() const { return _cards; }
    TodayInfoRow* infoRow() const { return _infoRow; }
    QToolButton* refreshButton() const { return _refresh; }
    TodayText* dateLine() const { return _date; }
    TodayText* place() const { return _place; }
    class QScrollArea* scrollArea() const { return _scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _placeColumn();

    class QScrollArea* _scroll;
    QWidget* _page;
    QWidget* _column;
    TodayText* _date;
    TodayText* _place;
    QToolButton* _refresh;
    TodayHero* _hero;
    QWidget* _prayerRow;
    QList<TodayPrayerCard*> _cards;
    TodayInfoRow* _infoRow = nullptr;
};
