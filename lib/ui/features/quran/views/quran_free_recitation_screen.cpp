/*
 * Shows one surah as a scrolling list of verse cards and lets the reader play it, mark today's
 * stop, bookmark, annotate and share ayahs. Small painted widgets make up each card. The screen
 * holds the verses, notes, reciter and highlight, and cards copy what they need when they are
 * built. Loading starts in the constructor while widgets wait for the first show, so every state
 * change goes through _sync or _refreshCards, which rebuild from the fields. Actions are
 * coroutines: they check a guarded pointer after waiting, and audio requests also compare counters
 * so that an outdated one gives way to a newer one.
 */
#include "ui/features/quran/views/quran_free_recitation_screen.h"

#include "app/service_locator.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/analytics_service.h"
#include "data/services/app_log.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_tafsir_service.h"
#include "data/services/share_sheet.h"
#include "engine/app_clock.h"
#include "engine/completer.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/haptics/haptics.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/arabic_ink_room.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/positioned_list.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/quran/view_models/quran_free_reading_view_model.h"
#include "ui/features/quran/views/quran_navigation.h"
#include "ui/features/quran/views/widgets/quran_ayah_tools.h"
#include "ui/features/quran/views/widgets/quran_browser.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_pause_marks.h"
#include "ui/features/quran/views/widgets/quran_tafsir_sheet.h"
#include "utils/day_key.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStackedLayout>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr char16_t listGlyph = 0xE242;
constexpr char16_t openBookGlyph = 0xE0E0;
constexpr char16_t playGlyph = 0xE037;
constexpr char16_t pauseGlyph = 0xE034;
constexpr char16_t checkGlyph = 0xE5CA;
const QColor darkHighlight(0xA4, 0xBE, 0xA9);
constexpr int followDurationMs = 320;
// Handed to the list's scrollTo by _follow, together with the duration above, when recitation
// passes to another verse.
constexpr double followAlignment = 0.12;
// Looking up, adding and removing a bookmark all pass this same type. If one of them used another
// string, a saved ayah would no longer be found here.
const QString bookmarkType = QStringLiteral("quran_ayah");

// One accent for the stop number and for the words of a highlighted verse, so both change together
// with the theme.
QColor highlightOf(const QuranPalette& palette) { return palette.isDark ? darkHighlight : palette.colors.primary; }

// Plain text is forced so that a name or message containing markup characters is shown literally.
// The colour goes into the label's own palette, which the caller need not touch again.
QLabel* readerLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// Builds the icon as two pixmaps, one in the full ink and one faded, because a font glyph drawn
// into a pixmap does not follow the button's palette. Enabling or disabling the button then
// switches the icon and the text colour together.
QToolButton* textButton(char16_t glyph, const QString& label, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(label);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Off, the glyph and words fade: the same ink would promise an action there is not.
    QColor faded = color;
    faded.setAlphaF(0.38);
    // The pixmap is 36 device pixels at ratio 2, so the painter works in an 18 by 18 logical
    // square. The font size, the text rectangle and the button's icon size must all stay at 18 to
    // match.
    auto glyphImage = [glyph](const QColor& ink) {
        QPixmap icon(36, 36);
        icon.setDevicePixelRatio(2);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        QFont font(AppFonts::materialIconsRound);
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, QString(QChar(glyph)));
        return icon;
    };
    QIcon icon;
    icon.addPixmap(glyphImage(color), QIcon::Normal);
    icon.addPixmap(glyphImage(faded), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize({ 18, 18 });
    button->setText(label);
    button->setFont(quranStyle(color, 13, std::nullopt, 600).font());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faded);
    button->setPalette(palette);
    return button;
}

// The verse number in a 48 circle: marks or removes today's stop.
class StopCircle final : public QAbstractButton {
public:
    // The button is made checkable so that assistive tools can read the state, but the checked
    // flag mirrors todaysStop and is not changed by a tap. It is set before the connection is
    // made, so the initial value does not run the handler.
    StopCircle(int ayah, bool todaysStop, QColor ink, QColor tint, QColor ring, QWidget* parent)
        : QAbstractButton(parent), _ayah(ayah), _todaysStop(todaysStop), _ink(ink), _tint(tint), _ring(ring)
    {
        setFixedSize(48, 48);
        setCursor(Qt::PointingHandCursor);
        const QString label = QuranFreeRecitationScreen::stopLabel(todaysStop, false, ayah);
        setToolTip(label);
        setAccessibleName(label);
        setCheckable(true);
        setChecked(todaysStop);
        // A tap asks; the stop changes only when it is saved.
        connect(this, &QAbstractButton::toggled, this, [this](bool) {
            // Without the blocker, setChecked would emit toggled again and re-enter this handler.
            // It is released when the handler returns, so the clicked signal that follows the
            // toggle still reaches the card's mark action.
            const QSignalBlocker quiet(this);
            setChecked(_todaysStop);
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawn circle is 40 pixels across, 4 in from each side, while the whole 48 pixel
        // square takes the tap.
        const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
        if (_todaysStop) {
            painter.setBrush(_tint);
            painter.setPen(QPen(_ring, 1.6));
            painter.drawEllipse(circle);
        }
        // Set after the circle is painted, so only the number fades while the button is disabled
        // and today's tint and ring stay at full strength.
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        painter.setFont(quranStyle(_ink, 14, std::nullopt, 600).font());
        painter.setPen(_ink);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(_ayah));
    }

private:
    int _ayah;
    bool _todaysStop;
    QColor _ink, _tint, _ring;
};

// The end-of-ayah marker: a second stop button drawn over its word run.
class EndMarkerButton final : public QAbstractButton {
public:
    // Behaves like StopCircle: a tap is put back at once and only clicked goes on to the card. The
    // state is captured by value, which holds because a new card, with a new button, is built when
    // the stop changes.
    EndMarkerButton(const QString& label, bool todaysStop, QWidget* parent) : QAbstractButton(parent)
    {
        setToolTip(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(todaysStop);
        connect(this, &QAbstractButton::toggled, this, [this, todaysStop](bool) {
            const QSignalBlocker quiet(this);
            setChecked(todaysStop);
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {} // the run below is the marker
};

// The words of one verse, right to left in wrapping runs. Each run is one text
// layout (the word, and its meaning under it), painted here: no widget per word.
class WordRuns final : public QWidget {
public:
    struct Run {
        QString text;
        QString meaning;
        bool isEnd = false;
    };

    // Shapes and measures every run once, so that resizing only has to place boxes and painting
    // only has to draw stored glyphs. A change of size, ink or meanings therefore needs a new
    // widget.
    WordRuns(QList<Run> runs, double size, QColor ink, QColor meaningInk, bool meanings, QWidget* parent)
        : QWidget(parent), _runs(std::move(runs)), _ink(ink), _meaningInk(meaningInk), _meanings(meanings)
    {
        setObjectName(QStringLiteral("quran-ayah-words"));
        _arabic = QFont(AppFonts::tanzilHafs);
        _arabic.setPixelSize(std::max(1, qRound(size)));
        _meaningFont = quranStyle(meaningInk, 9).font();
        // The starting height of a line, before the ink is measured: size 22 gives 31.9, rounded
        // to 32, and size 42 gives 60.9, rounded to 61.
        _lineHeight = qRound(size * 1.45);
        double inkTop = 0;
        double inkBottom = 0;
        for (Run& run : _runs) {
            auto layout = std::make_shared<QTextLayout>(run.text, _arabic);
            QTextOption option;
            option.setTextDirection(Qt::RightToLeft);
            layout->setTextOption(option);
            layout->beginLayout();
            QTextLine line = layout->createLine();
            line.setLineWidth(100000);
            // Laid out again at its own width, so the run starts at its box.
            const double natural = line.naturalTextWidth();
            line.setLineWidth(natural + 1);
            layout->endLayout();
            _layouts << layout;
            // Taken after endLayout, when the lines have their final positions. Painting uses
            // these glyph runs and not the layout itself.
            _inked << quranGlyphRuns(*layout);
            double width = natural;
            if (_meanings && !run.meaning.isEmpty())
                width = std::max(width, double(QFontMetrics(_meaningFont).horizontalAdvance(run.meaning)));
            // The box the strokes really cover, which can differ from the advance width. If ink
            // starts at -3 and ends 1.5 past the natural width, the larger overhang is 3 and _side
            // becomes 5 with the 2 pixel margin. The widest need among all runs is applied to both
            // sides.
            const QRectF ink = glyphInk(_inked.last());
            // A word's strokes may run past its advance: the lines keep that much off the widget's sides.
            if (!ink.isEmpty())
                _side = std::max(_side, std::ceil(std::max({ 0.0, -ink.left(), ink.right() - natural })) + 2);
            // The tappable marker is at least 48 wide, so its run reserves that much and the
            // neighbouring words do not end up under the button.
            if (run.isEnd)
                width = std::max(width, 48.0);
            _widths << std::ceil(width);
            // Both extremes start at 0 and only move outwards, so words whose ink stays inside the
            // line cause no shift. Runs without ink are skipped because an empty box says nothing
            // about the height.
            if (!ink.isEmpty()) {
                inkTop = std::min(inkTop, ink.top() - 2); // the antialiased edge
                inkBottom = std::max(inkBottom, ink.bottom() + 2);
            }
        }
        // Marks above the first letters and vowels under the last ones may reach past the
        // spacing the size gives a line: the line grows to hold them and the words move down.
        _inkShift = std::ceil(-inkTop);
        // The meaning is drawn directly below this height, so the line must cover the lowest ink
        // after the shift. With a height of 32, an ink top of -6 and a bottom of 30, the shift is
        // 6 and the line grows to 30 + 6 + 1 = 37.
        _lineHeight = std::max(_lineHeight, int(std::ceil(inkBottom + _inkShift)) + 1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Set by _card after construction and owned through its Qt parent, this widget. It may stay
    // null, in which case resizeEvent places nothing.
    EndMarkerButton* endMarker = nullptr;

    bool hasHeightForWidth() const override { return true; }
    // Sizing, button placement and painting all go through _place, so the height promised to the
    // layout is the height the words take up.
    int heightForWidth(int width) const override { return _place(width).second; }
    QSize sizeHint() const override { return { 300, heightForWidth(300) }; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const auto [rects, height] = _place(width());
        for (int i = 0; i < _runs.size(); ++i) {
            if (_runs[i].isEnd && endMarker) {
                // At least 48 by 48 around the marker, for a finger.
                const QRectF box = rects[i];
                // The button is centred across the run and starts at its top. An end run is at
                // least 48 high as well, so the button does not reach below its own row.
                const QSizeF size(std::max(48.0, box.width()), std::max(48.0, box.height()));
                endMarker->setGeometry(QRectF(QPointF(box.center().x() - size.width() / 2, box.top()), size).toRect());
            }
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const auto [rects, height] = _place(width());
        for (int i = 0; i < _runs.size(); ++i) {
            const QRectF& box = rects[i];
            const double textWidth = _layouts[i]->lineAt(0).naturalTextWidth();
            painter.setPen(_ink);
            // The box is as wide as the wider of word and meaning, so the word is centred in it:
            // 40 pixels of text in a 60 pixel box starts 10 in. Moving down by _inkShift keeps
            // marks above the first line inside the widget.
            drawQuranGlyphRuns(painter, QPointF(box.left() + (box.width() - textWidth) / 2, box.top() + _inkShift), _inked[i]);
            if (_meanings && !_runs[i].meaning.isEmpty()) {
                painter.setFont(_meaningFont);
                painter.setPen(_meaningInk);
                painter.drawText(QRectF(box.left(), box.top() + _lineHeight, box.width(), 14), Qt::AlignHCenter | Qt::AlignTop,
                    _runs[i].meaning);
            }
        }
    }

private:
    // Adds 14 pixels for a meaning when there is one to show, and gives the end marker at least
    // 48. A 32 pixel line becomes 46 with a meaning and 48 for the marker.
    int _runHeight(int index) const
    {
        int height = _lineHeight + (_meanings && !_runs[index].meaning.isEmpty() ? 14 : 0);
        return _runs[index].isEnd ? std::max(height, 48) : height;
    }
    // Fills lines from the right edge, with 12 pixels between runs and 14 between lines. At width
    // 300 with _side 2 and runs 100 wide, the first covers 198 to 298 and the second 86 to 186.
    // The third would start at -26, left of the margin, so it opens a new line.
    std::pair<QList<QRectF>, int> _place(int width) const
    {
        QList<QRectF> rects;
        const double right = width - _side;
        double x = right;
        int y = 0;
        int lineHeight = 0;
        for (int i = 0; i < _runs.size(); ++i) {
            // A run wider than the usable line is cut down to it, so its box stays between the two
            // side margins.
            const double w = std::min<double>(_widths[i], right - _side);
            // The second condition means a run that is first on its line does not wrap. Without
            // it, a run as wide as the line could leave an empty line above itself.
            if (x - w < _side && x < right) {
                y += lineHeight + 14;
                x = right;
                lineHeight = 0;
            }
            rects << QRectF(x - w, y, w, _runHeight(i));
            // Runs in one line may differ in height, since only some have a meaning or are the
            // marker. The tallest decides where the next line starts.
            lineHeight = std::max(lineHeight, _runHeight(i));
            x -= w + 12;
        }
        return { rects, _runs.isEmpty() ? 0 : y + lineHeight };
    }

    // Runs, layouts, glyph runs and widths are parallel lists: index i names the same word in
    // each. The constructor fills them together and nothing adds or removes entries later.
    QList<Run> _runs;
    QList<std::shared_ptr<QTextLayout>> _layouts;
    QList<QList<QGlyphRun>> _inked;
    QList<double> _widths;
    QFont _arabic;
    QFont _meaningFont;
    int _lineHeight = 0;
    double _inkShift = 0;
    double _side = 0;
    QColor _ink, _meaningInk;
    bool _meanings;
};

// Wrapped plain text in one colour, painted: a card's hint and translation.
class CardText final : public QWidget {
public:
    CardText(QString text, TextStyle style, QWidget* parent) : QWidget(parent), _text(std::move(text)), _style(std::move(style))
    {
        setAccessibleName(_text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    const QString& text() const { return _text; }
    bool hasHeightForWidth() const override { return true; }
    // Wraps with the same flags and font as paintEvent, so the lines are counted where the painter
    // breaks them. The width is kept at 1 or more because a layout may ask about a width of 0.
    int heightForWidth(int width) const override
    {
        const QRect bounds = QFontMetrics(_style.font()).boundingRect(QRect(0, 0, std::max(1, width), 100000),
            Qt::TextWordWrap | Qt::AlignLeft, _text);
        // Turns the measured height back into a line count, then gives each line the style's
        // height. Bounds of 54 with a spacing of 18 are 3 lines, which take 66 pixels at a line
        // height of 22. Empty text still counts as one line.
        const int lines = std::max(1, qRound(bounds.height() / double(QFontMetrics(_style.font()).lineSpacing())));
        return qRound(lines * _style.lineHeight());
    }
    QSize sizeHint() const override { return { 300, heightForWidth(300) }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(_style.font());
        painter.setPen(_style.color);
        painter.drawText(rect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _text);
    }

private:
    QString _text;
    TextStyle _style;
};

// A one-pixel rule.
class CardRule final : public QWidget {
public:
    CardRule(QColor color, QWidget* parent) : QWidget(parent), _color(color) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _color); }

private:
    QColor _color;
};

// One verse card: background and border by state, the rest in its layout.
class VerseCard final : public QWidget {
public:
    // Both colours are fixed for the card's lifetime; _card chooses them from the highlight and
    // today's stop and builds a new card when either changes.
    VerseCard(QColor fill, QColor border, QWidget* parent = nullptr) : QWidget(parent), _fill(fill), _border(border) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_border, 1));
        painter.setBrush(_fill);
        // The top 8 pixels stay unpainted and form the gap between cards; _card adds the same 8 to
        // its top margin. The remaining half pixel centres the one-pixel border on the pixel grid,
        // which keeps it sharp.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 8.5, -0.5, -0.5), 20, 20);
    }

private:
    QColor _fill, _border;
};

// The 7-point note dot at the upper right of "Ayah actions".
class NoteDot final : public QWidget {
public:
    NoteDot(QColor color, QWidget* parent) : QWidget(parent), _color(color)
    {
        // The dot lies on top of the actions button, so without this a press on the dot would not
        // reach the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Placed once, from the parent's width at this moment: the dot's right edge lies 4 pixels
        // inside it. It does not follow a later resize, so the parent must already have its size.
        setGeometry(parent->width() - 11, 4, 7, 7);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(rect());
    }

private:
    QColor _color;
};

} // namespace

// Everything comes from the service locator except the haptics. The screen disposes the player in
// its destructor, so whoever fills in Services gives the player up to the screen.
QuranFreeRecitationScreen::Services QuranFreeRecitationScreen::Services::fromRegistry()
{
    Services services;
    services.quran = sl.get<QuranRepository>();
    services.reading = sl.get<QuranReadingRepository>();
    services.bookmarks = sl.get<BookmarkRepository>();
    services.tafsir = sl.get<QuranTafsirService>();
    services.player = sl.get<QuranAudioPlayer>();
    services.haptics = Haptics::desktop();
    return services;
}

QuranFreeRecitationScreen::QuranFreeRecitationScreen(Surah surah, int ayah, QWidget* parent)
    : QuranFreeRecitationScreen(std::move(surah), ayah, Services::fromRegistry(), parent)
{
}

// Starts loading but creates no page widgets; showEvent does that. The data may arrive before or
// after the first show, and both orders are handled: _sync does nothing until the page is built,
// and load keeps the opening index for _build.
QuranFreeRecitationScreen::QuranFreeRecitationScreen(Surah surah, int ayah, Services services, QWidget* parent)
    : QWidget(parent)
    , _surah(std::move(surah))
    , _ayah(ayah)
    , _services(std::move(services))
    , _stops(new QuranFreeReadingViewModel(_services.reading, this))
{
    setObjectName(QStringLiteral("QuranFreeRecitationScreen"));
    if (!_services.haptics)
        _services.haptics = Haptics::desktop();
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);
    // Card and button colours are read when the widgets are made, so a theme change needs a full
    // rebuild. Before the first show there is nothing to rebuild.
    new ThemeBinding(this, [this] {
        if (_built)
            _build();
    });
    // Covers a change of stop and the saving state alike, since cards read both when they are
    // built: the ring, the day label and whether the stop buttons are enabled.
    connect(_stops, &ChangeNotifier::changed, this, &QuranFreeRecitationScreen::_refreshCards);
    detached(_stops->load(), QStringLiteral("free reading stops"));
    if (_services.player) {
        connect(_services.player.get(), &QuranAudioPlayer::positionChangedMs, this, &QuranFreeRecitationScreen::_follow);
        connect(_services.player.get(), &QuranAudioPlayer::playerStateChanged, this, [this](AudioPlayerState state) {
            // At the end of the chapter the player can still report playing together with
            // completed. Counting that as stopped lets the bar offer play again.
            const bool playing = state.playing && state.processingState != AudioProcessingState::completed;
            // State events can repeat without changing this flag, and _sync rebuilds the bar and
            // the cards, so it runs only on a real change.
            if (playing != _playing) {
                _playing = playing;
                _sync();
            }
        });
    }
    detached(load(), QStringLiteral("free recitation load"));
}

QuranFreeRecitationScreen::~QuranFreeRecitationScreen()
{
    // A pending timer would otherwise be left to fire for a screen that is being destroyed. The id
    // is 0 when none is running.
    if (_emphasisTimer)
        AppClock::cancel(_emphasisTimer);
    _stops->dispose();
    if (_services.player) {
        // Disconnected first, so that nothing the player emits while it is being disposed can call
        // back into a half-destroyed screen.
        _services.player->disconnect(this);
        _services.player->dispose();
    }
}

// ---- pure rules ----

QString QuranFreeRecitationScreen::shareText(const QuranVerse& verse, const QString& surahName)
{
    // Joins the words without the end marker, then adds the translation and the source, each after
    // a blank line. The last line reads like "— Name 2:5". A missing translation counts as empty
    // text, which leaves its place blank.
    QStringList words;
    for (const QuranWord& word : verse.words)
        if (word.isWord())
            words << word.textUthmani;
    return words.join(QLatin1Char(' ')) + QStringLiteral("\n\n") + verse.translation.value_or(QString())
        + QStringLiteral("\n\n— ") + surahName + QLatin1Char(' ') + verse.verseKey;
}

// Surrounding spaces are accepted, and the result lies within 1 to count. With a count of 7, " 7 "
// gives 7, while "0", "8", "abc" and an empty field all give nullopt.
std::optional<int> QuranFreeRecitationScreen::parseAyah(const QString& text, int count)
{
    bool ok = false;
    const int ayah = text.trimmed().toInt(&ok);
    if (!ok || ayah < 1 || ayah > count)
        return std::nullopt;
    return ayah;
}

QString QuranFreeRecitationScreen::ayahRangeError(int count) { return QStringLiteral("Enter an ayah from 1 to %1.").arg(count); }

// Gives the two stop buttons of a card different names for assistive tools, such as "Mark stop at
// ayah 5" and "Remove stop at end of ayah 5".
QString QuranFreeRecitationScreen::stopLabel(bool isTodaysStop, bool atEnd, int ayah)
{
    return (isTodaysStop ? QStringLiteral("Remove") : QStringLiteral("Mark"))
        + (atEnd ? QStringLiteral(" stop at end of ayah ") : QStringLiteral(" stop at ayah ")) + QString::number(ayah);
}

// One non-empty word translation anywhere in the surah is enough. The settings sheet uses this to
// decide whether the switch can be used; before the verses load the answer is false.
bool QuranFreeRecitationScreen::hasWordMeanings() const
{
    for (const QuranVerse& verse : _verses)
        for (const QuranWord& word : verse.words)
            if (word.translation && !word.translation->isEmpty())
                return true;
    return false;
}

// The guard in front of each use of the reciter's name or id below. It needs a chosen reciter as
// well as a repository with a recitation source, so it can turn true once the reciters arrive.
bool QuranFreeRecitationScreen::_canRecite() const
{
    return _reciter && _services.quran && _services.quran->settings().hasRecitationSource();
}

bool QuranFreeRecitationScreen::_isBookmarked(const QString& verseKey) const
{
    return _services.bookmarks && _services.bookmarks->isBookmarked(verseKey, bookmarkType);
}

// ---- loading ----

QCoro::Task<> QuranFreeRecitationScreen::load()
{
    // The screen can be closed while a request is running, so after each wait self is checked
    // before a member is touched. The copied services keep the repositories alive until the
    // coroutine ends.
    const QPointer<QuranFreeRecitationScreen> self(this);
    const Services services = _services;
    // The retry button runs this method again, so the old error is cleared and the spinner shown
    // before anything is requested.
    _loading = true;
    _error.reset();
    _sync();
    // Loaded on its own, so a failure to get reciters costs only the audio and the verses can
    // still be read.
    detached(_loadReciters(), QStringLiteral("free recitation reciters"));
    std::optional<QList<QuranVerse>> verses;
    QMap<QString, QString> notes;
    try {
        // Both tasks are started before either is awaited, so the requests overlap and the wait is
        // about as long as the slower one.
        auto versesLoading = services.quran->fetchSurahWithTranslation(_surah.id);
        auto notesLoading = services.reading->loadNotesForChapter(_surah.id);
        QList<QuranVerse> loaded = co_await versesLoading;
        notes = co_await notesLoading;
        if (loaded.isEmpty())
            throw std::runtime_error("Empty chapter");
        // Reached only when both requests succeeded and there is at least one verse. A failure of
        // the notes therefore also ends in the error view, and the code below can rely on a
        // non-empty list.
        verses = std::move(loaded);
    } catch (...) {
        consolePrint(QStringLiteral("Could not open surah: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    _loading = false;
    if (!verses) {
        _error = openError;
        _sync();
        co_return;
    }
    _verses = *verses;
    _notes = notes;
    _sync();
    // Turns a 1-based ayah into a list index and keeps it in range. In a surah of 7 verses, ayah 1
    // gives 0 and ayah 9 gives 8, which is cut to 6.
    const int index = std::clamp(_ayah - 1, 0, static_cast<int>(_verses.size()) - 1);
    // Before the first show there is no list yet: it opens there when built.
    if (_built)
        _list->jumpTo(index);
    else
        _openingIndex = index;
    // Opening at ayah 1 is the plain start of the surah, so nothing is pointed out. Any later ayah
    // was asked for and is highlighted briefly.
    if (_ayah > 1)
        _emphasize(_verses[index].verseKey);
}

QCoro::Task<> QuranFreeRecitationScreen::_loadReciters()
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    const Services services = _services;
    QList<Reciter> reciters;
    std::optional<int> saved;
    try {
        auto listing = services.quran->fetchReciters();
        auto choosing = services.reading->loadSelectedReciterId();
        reciters = co_await listing;
        saved = co_await choosing;
    } catch (...) {
        // No reciter: the bar shows the off state.
        consolePrint(QStringLiteral("Error loading reciters: ") + GuardedZone::describe(std::current_exception()));
        // The list may already have been assigned when reading the saved choice failed. Emptying
        // it makes both failures end the same way, with no reciter at all.
        reciters.clear();
    }
    if (!self)
        co_return;
    _reciters = reciters;
    _reciter.reset();
    // The saved reciter is preferred, or id 7 when none was saved. If the list does not contain
    // that id, its first entry is taken, so a non-empty list always yields a reciter.
    const int wanted = saved.value_or(7);
    for (const Reciter& reciter : reciters)
        if (reciter.id == wanted)
            _reciter = reciter;
    if (!_reciter && !reciters.isEmpty())
        _reciter = reciters.first();
    // The bar and the play button of each card depend on having a reciter, so both are rebuilt
    // even if the verses were shown first.
    _sync();
}

// ---- building ----

void QuranFreeRecitationScreen::showEvent(QShowEvent* event)
{
    // The screen can be shown many times, but it is built here only the first time. Later rebuilds
    // come from the theme binding.
    QWidget::showEvent(event);
    if (!_built)
        _build();
}

void QuranFreeRecitationScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QuranPalette::of(this).colors.background);
}

// Creates the whole page anew, on the first show and again on a theme change. It reads nothing
// from the repositories: the fields hold the state, and _sync puts it into the new widgets.
void QuranFreeRecitationScreen::_build()
{
    _built = true;
    // Must not destroy the old list at once, because _list still points to it and its first
    // visible index is read further down.
    retireLayoutItems(_outer);
    const QuranPalette palette = QuranPalette::of(this);
    const QPointer<QuranFreeRecitationScreen> self(this);
    // Turns a member coroutine into a plain callback for a button. The guarded pointer makes a
    // late call harmless once the screen is gone, and detached runs the task, since no caller
    // waits for it.
    auto run = [self](auto member) {
        return [self, member] {
            if (self)
                detached((self->*member)(), QStringLiteral("free recitation action"));
        };
    };

    auto* trailing = new QWidget(this);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(4);
    trailingRow->addWidget(new QuranIconButton(QStringLiteral("headphones"), QStringLiteral("Reciter"),
        run(&QuranFreeRecitationScreen::showReciters), trailing));
    trailingRow->addWidget(new QuranIconButton(QStringLiteral("settings"), QStringLiteral("Reading settings"),
        run(&QuranFreeRecitationScreen::showSettings), trailing));
    _outer->addWidget(new QuranHeader(_surah.nameSimple,
        [self] {
            if (Navigator* navigator = self ? Navigator::of(self) : nullptr)
                navigator->pop();
        },
        { .subtitle = _surah.nameMeaning() + QStringLiteral(" · %1 ayahs").arg(_surah.versesCount),
            .trailing = trailing,
            .titleTap = run(&QuranFreeRecitationScreen::browse) },
        this));

    _toolRow = new QWidget(this);
    auto* tools = new QHBoxLayout(_toolRow);
    tools->setContentsMargins(16, 0, 16, 4);
    auto* goTo = textButton(listGlyph, QStringLiteral("Go to ayah"), palette.accentInk(), _toolRow);
    connect(goTo, &QAbstractButton::clicked, this, run(&QuranFreeRecitationScreen::askForAyah));
    auto* mushaf = textButton(openBookGlyph, QStringLiteral("Mushaf"), palette.accentInk(), _toolRow);
    connect(mushaf, &QAbstractButton::clicked, this, [self] {
        if (self)
            detached(self->openMushaf(), QStringLiteral("free recitation mushaf"));
    });
    tools->addWidget(goTo);
    tools->addStretch(1);
    tools->addWidget(mushaf);
    _outer->addWidget(_toolRow);

    auto* bodyHost = new QWidget(this);
    // Holds the spinner, the retry button and the list in one place; _sync decides which of the
    // three is in front.
    _body = new QStackedLayout(bodyHost);
    _spinner = new QWidget(bodyHost);
    auto* spinnerLayout = new QVBoxLayout(_spinner);
    spinnerLayout->addWidget(new DesktopSpinner(palette.colors.primary, _spinner), 0, Qt::AlignCenter);
    _body->addWidget(_spinner);
    auto* retry = new QPushButton(openError, bodyHost);
    retry->setObjectName(QStringLiteral("quran-free-retry"));
    retry->setFlat(true);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFont(quranStyle(palette.colors.primary, 14).font());
    connect(retry, &QAbstractButton::clicked, this, run(&QuranFreeRecitationScreen::load));
    _retry = retry;
    _body->addWidget(_retry);
    // On a theme change this remembers the reader's place in the old list. It is -1 only on the
    // first build, when there is no earlier list, which leaves the choice to _openingIndex.
    const int keepIndex = _list ? std::max(0, _list->firstVisibleIndex()) : -1;
    // The row after the last verse is the footer with the surah buttons. The list starts with no
    // rows, and _sync sets the real count.
    _list = new PositionedList(0, [this](int index) { return index < _verses.size() ? _card(index) : _footer(); }, bodyHost);
    _list->setObjectName(QStringLiteral("quran-verse-list"));
    _list->setInsets(QMargins(20, 8, 20, 24));
    _body->addWidget(_list);
    _outer->addWidget(new QuranWidth(bodyHost, this), 1);

    _barSlot = new QWidget(this);
    auto* barLayout = new QVBoxLayout(_barSlot);
    barLayout->setContentsMargins(12, 4, 12, 12);
    _outer->addWidget(_barSlot);
    // Has to come before the jumps below, because until it runs the new list has no row to jump
    // to.
    _sync();
    if (keepIndex >= 0)
        _list->jumpTo(keepIndex);
    else if (_openingIndex)
        _list->jumpTo(*_openingIndex);
    // Used once: later rebuilds keep the reader's place and must not go back to the ayah the
    // screen was opened at.
    _openingIndex.reset();
}

// Brings the widgets in line with the loading, error, verse and player state. It may be called at
// any time, since before the first build it returns at once and _build calls it again at the end.
void QuranFreeRecitationScreen::_sync()
{
    if (!_built)
        return;
    _toolRow->setVisible(!_loading && !_error);
    // Loading is tested before the error, so the spinner has priority. The list is in front only
    // when neither applies.
    _body->setCurrentWidget(_loading ? _spinner : _error ? _retry : static_cast<QWidget*>(_list));
    // One row for each verse and one for the footer, so 7 verses give 8 rows. While loading or
    // after an error there are none, and _card is not asked for verses that do not exist.
    const int count = _loading || _error ? 0 : static_cast<int>(_verses.size()) + 1;
    if (_list->count() != count)
        _list->reset(count);
    else
        _refreshCards();
    // The bar copies its title, playing and loading state when it is made, so it is replaced on
    // each call. It stays visible with an error but is hidden while the verses load.
    retireLayoutItems(_barSlot->layout());
    _barSlot->setVisible(!_loading);
    if (!_loading)
        _barSlot->layout()->addWidget(_bottomBar());
}

// Cards copy their state when built, so a changed stop, note, bookmark, highlight or size appears
// only after this call. It does nothing before the list exists or while it has no rows.
void QuranFreeRecitationScreen::_refreshCards()
{
    // Cards are rebuilt in place; the list keeps its place.
    if (_list && _list->count() > 0)
        _list->reset(_list->count());
}

QWidget* QuranFreeRecitationScreen::_bottomBar()
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    // Past this check _reciter is set, which the title below relies on. The unavailable bar still
    // opens the reciter sheet.
    if (!_canRecite()) {
        // Nobody to recite on this computer: the bar says so instead of vanishing.
        return QuranMiniPlayer::unavailable([self] {
            if (self)
                detached(self->showReciters(), QStringLiteral("free recitation reciters"));
        });
    }
    QuranMiniPlayer::Options options;
    options.title = _reciter->name;
    options.subtitle = QStringLiteral("Streaming audio · Internet required");
    options.playing = _playing;
    options.loading = _preparing;
    options.playPause = [self] {
        if (self)
            detached(self->togglePlay(), QStringLiteral("free recitation play"));
    };
    options.chooseReciter = [self] {
        if (self)
            detached(self->showReciters(), QStringLiteral("free recitation reciters"));
    };
    auto* player = new QuranMiniPlayer(options);
    player->setMaximumWidth(QuranWidth::maxWidth);
    player->setMinimumHeight(76);
    return player;
}

// Builds the card for one verse from the current state; the list calls it for each index below the
// verse count. The buttons start the action coroutines through the guarded pointer and do not
// change the card themselves.
QWidget* QuranFreeRecitationScreen::_card(int index)
{
    const QuranPalette palette = QuranPalette::of(this);
    // A copy, because the callbacks below keep the verse, and a later load may replace _verses
    // while they still exist.
    const QuranVerse verse = _verses[index];
    const QString key = verse.verseKey;
    const std::optional<QString> today = _stops->todayStop();
    const bool isToday = today == key;
    // Two independent reasons to highlight: the verse being recited, and a short emphasis after a
    // jump. Either one may be set without the other.
    const bool highlighted = _activeVerse == key || _emphasized == key;
    const QColor ink = highlightOf(palette);
    // Made inside the list at once: its labels keep the colours set on them.
    auto* card = new VerseCard(highlighted ? palette.tint() : palette.colors.backgroundCard,
        highlighted || isToday ? palette.colors.primary : palette.border(), _list->viewport());
    card->setObjectName(QStringLiteral("quran-verse-") + key);
    auto* column = new QVBoxLayout(card);
    // The first 8 pixels match the unpainted strip that VerseCard leaves above its border, and the
    // other 12 are the padding inside it.
    column->setContentsMargins(16, 8 + 12, 16, 16);
    column->setSpacing(8);
    const QPointer<QuranFreeRecitationScreen> self(this);
    auto mark = [self, verse] {
        if (self)
            detached(self->markStop(verse), QStringLiteral("free recitation stop"));
    };

    auto* top = new QHBoxLayout;
    auto* circle = new StopCircle(verse.verseNumber, isToday, ink, palette.tint(), palette.colors.primary, card);
    // While a stop is being saved both stop buttons are off. markStop makes the same check, so a
    // tap arriving from an older card is also ignored.
    circle->setEnabled(!_stops->isSaving());
    // The card is the context object, so the connection ends when the card is destroyed.
    connect(circle, &QAbstractButton::clicked, card, mark);
    top->addWidget(circle);
    top->addStretch(1);
    auto* play = new QuranIconButton(QStringLiteral("play"), QStringLiteral("Play ayah"),
        _canRecite() ? std::function<void()>([self, verse] {
            if (self)
                detached(self->playVerse(verse), QStringLiteral("free recitation play ayah"));
        })
                     : std::function<void()>(),
        card);
    if (!_canRecite())
        play->setToolTip(QuranMiniPlayer::unavailableSubtitle);
    top->addWidget(play);
    const bool bookmarked = _isBookmarked(key);
    top->addWidget(new QuranIconButton(QStringLiteral("bookmark"),
        bookmarked ? QStringLiteral("Remove bookmark") : QStringLiteral("Bookmark ayah"),
        [self, verse] {
            if (self)
                detached(self->toggleBookmark(verse), QStringLiteral("free recitation bookmark"));
        },
        // Kept: a filled ribbon in the accent, not a change of colour alone.
        { .iconColor = bookmarked ? palette.accentInk() : palette.colors.textSecondary,
            .iconFile = bookmarked ? GlyphIcon::assetPath(Glyph::named(QStringLiteral("bookmark-simple")), GlyphStyle::fill) : QString() },
        card));
    auto* more = new QuranIconButton(QStringLiteral("more"), QStringLiteral("Ayah actions"),
        [self, verse] {
            if (self)
                detached(self->showAyahActions(verse), QStringLiteral("free recitation actions"));
        },
        card);
    if (!_notes.value(key).isEmpty())
        new NoteDot(palette.colors.primary, more);
    top->addWidget(more);
    column->addLayout(top);

    // A verse with a stored stop shows the label for its day. The hint takes that place only on
    // ayah 1 and only when it has no stop of its own, so the two are not shown together.
    if (const std::optional<QString> day = _stops->stopDayFor(key)) {
        const QString label = QuranFreeReadingViewModel::stopLabel(*day);
        auto* indicator = new QuranStopIndicator(label, card);
        indicator->setAccessibleName(label);
        column->addWidget(indicator);
    }
    else if (verse.verseNumber == 1)
        column->addWidget(new CardText(QStringLiteral("Tap an ayah number to mark where you stop."),
            quranStyle(palette.colors.textTertiary, 11), card));

    // One run for each word, in reading order. The end marker is put in ornate brackets and keeps
    // its own text, while the other words use the text made for the TanzilHafs font that WordRuns
    // draws with.
    QList<WordRuns::Run> runs;
    for (const QuranWord& word : verse.words) {
        WordRuns::Run run;
        run.isEnd = word.isEndMarker();
        run.text = run.isEnd ? QStringLiteral("﴿") + word.textUthmani + QStringLiteral("﴾") : word.tanzilHafsText();
        run.meaning = word.translation.value_or(QString());
        runs << run;
    }
    auto* words = new WordRuns(runs, _arabicSize, highlighted ? ink : palette.colors.textPrimary,
        palette.colors.textTertiary, _wordByWord, card);
    // Set before the layout gives the words their size, because resizeEvent is where the button is
    // put over its run.
    words->endMarker = new EndMarkerButton(stopLabel(isToday, true, verse.verseNumber), isToday, words);
    words->endMarker->setEnabled(!_stops->isSaving());
    connect(words->endMarker, &QAbstractButton::clicked, card, mark);
    column->addWidget(words);

    // Without a translation the rule is left out too, so the card does not end in a line with
    // nothing under it.
    if (verse.translation && !verse.translation->isEmpty()) {
        column->addWidget(new CardRule(palette.border(), card));
        column->addWidget(new CardText(*verse.translation, quranStyle(palette.colors.textSecondary, 13, 22), card));
    }
    return card;
}

// The list's last row. The buttons are disabled at the first and last chapter, so the step they
// pass on does not lead outside the range.
QWidget* QuranFreeRecitationScreen::_footer()
{
    const QuranPalette palette = QuranPalette::of(this);
    auto* footer = new QWidget(_list->viewport());
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 12, 0, 0);
    const QPointer<QuranFreeRecitationScreen> self(this);
    auto* previous = textButton(0xE5CB, QStringLiteral("Previous surah"), palette.accentInk(), footer);
    previous->setEnabled(_surah.id > 1);
    connect(previous, &QAbstractButton::clicked, footer, [self] {
        if (self)
            detached(self->adjacentSurah(-1), QStringLiteral("previous surah"));
    });
    auto* next = textButton(0xE5CC, QStringLiteral("Next surah"), palette.accentInk(), footer);
    // Right to left puts the icon on the other side of the text, so the two buttons mirror each
    // other.
    next->setLayoutDirection(Qt::RightToLeft);
    next->setEnabled(_surah.id < QuranReadingPosition::lastChapter);
    connect(next, &QAbstractButton::clicked, footer, [self] {
        if (self)
            detached(self->adjacentSurah(1), QStringLiteral("next surah"));
    });
    row->addWidget(previous);
    row->addStretch(1);
    row->addWidget(next);
    return footer;
}

// ---- actions ----

void QuranFreeRecitationScreen::_emphasize(const QString& verseKey)
{
    // The timer of an earlier jump must not end the new highlight early. After a jump to ayah 5
    // and soon another to ayah 9, only the second timer runs.
    if (_emphasisTimer)
        AppClock::cancel(_emphasisTimer);
    _emphasized = verseKey;
    _refreshCards();
    _emphasisTimer = AppClock::singleShot(emphasisMs, this, [this] {
        // The timer has fired, so its id is dropped; otherwise the next call or the destructor
        // would try to cancel an id that is no longer in use.
        _emphasisTimer = 0;
        _emphasized.reset();
        _refreshCards();
    });
}

// Gives the verse at the top of the view, which openMushaf uses as its starting place. Before the
// list has a visible row it falls back to the first verse, and without verses there is no answer.
std::optional<QuranVerse> QuranFreeRecitationScreen::visibleVerse() const
{
    if (_verses.isEmpty())
        return std::nullopt;
    const int index = _list ? _list->firstVisibleIndex() : -1;
    if (index < 0)
        return _verses.first();
    // The footer is a row too, so the list can report an index one past the last verse: with 7
    // verses, 7 is cut to 6.
    return _verses[std::clamp(index, 0, static_cast<int>(_verses.size()) - 1)];
}

// Searches by verse number and does not compute the index. A number that is not in the surah
// changes nothing, neither the position nor the highlight.
void QuranFreeRecitationScreen::jumpToAyah(int ayah, bool emphasize)
{
    for (int index = 0; index < _verses.size(); ++index) {
        if (_verses[index].verseNumber != ayah)
            continue;
        if (_list)
            _list->jumpTo(index);
        if (emphasize)
            _emphasize(_verses[index].verseKey);
        return;
    }
}

// The verse is taken by value, so it lives in the coroutine even if the card that started it is
// rebuilt during the save. The same holds for the other actions that take a verse.
QCoro::Task<> QuranFreeRecitationScreen::markStop(QuranVerse verse)
{
    if (_stops->isSaving())
        co_return;
    const QPointer<QuranFreeRecitationScreen> self(this);
    // Read before the toggle, since afterwards the stop may already have changed and the message
    // could not tell saving from removing.
    const bool wasToday = _stops->todayStop() == verse.verseKey;
    auto toggling = _stops->toggleStop(verse.verseKey);
    const bool saved = co_await toggling;
    if (self)
        _showStopResult(saved, wasToday, verse);
}

void QuranFreeRecitationScreen::_showStopResult(bool saved, bool wasTodaysStop, QuranVerse verse)
{
    // The previous message is removed first, so its Undo or Retry does not stay on screen next to
    // a newer result.
    SnackBar::dismiss();
    const QPointer<QuranFreeRecitationScreen> self(this);
    if (saved)
        SnackBar::showWithAction(this,
            wasTodaysStop ? QStringLiteral("Stopping point removed") : QStringLiteral("Stopping point saved"),
            QStringLiteral("Undo"), [self] {
                if (self)
                    detached(self->undoStop(), QStringLiteral("undo stopping point"));
            },
            {}, SnackBar::displayMs);
    else
        SnackBar::showWithAction(this, _stops->error().value_or(QuranFreeReadingViewModel::saveError),
            QStringLiteral("Retry"), [self, verse] {
                if (self)
                    detached(self->markStop(verse), QStringLiteral("stopping point retry"));
            });
}

QCoro::Task<> QuranFreeRecitationScreen::undoStop()
{
    // Success shows no message of its own; only a failed undo is reported.
    const QPointer<QuranFreeRecitationScreen> self(this);
    const bool undone = co_await _stops->undoStop();
    if (self && !undone)
        SnackBar::show(this, _stops->error().value_or(QuranFreeReadingViewModel::saveError));
}

QCoro::Task<> QuranFreeRecitationScreen::toggleBookmark(QuranVerse verse)
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    const std::shared_ptr<BookmarkRepository> bookmarks = _services.bookmarks;
    try {
        // The repository's current state decides between removing and adding, not what the card
        // showed when it was tapped.
        if (bookmarks->isBookmarked(verse.verseKey, bookmarkType)) {
            auto removing = bookmarks->removeBookmark(verse.verseKey, bookmarkType);
            co_await removing;
        } else {
            auto adding = bookmarks->addBookmark(QStringLiteral("favorites"), _surah.nameSimple, verse.verseKey,
                _surah.nameSimple + QLatin1Char(' ') + QString::number(verse.verseNumber), bookmarkType);
            co_await adding;
        }
    } catch (...) {
        // A failure is only logged. The refresh below runs in both cases, so the ribbon goes back
        // to what the repository reports.
        consolePrint(QStringLiteral("Could not change the bookmark: ") + GuardedZone::describe(std::current_exception()));
    }
    if (self)
        _refreshCards();
}

// Static, with everything it needs passed by value, so a write that has begun can finish after the
// screen is closed. No text means delete. An exception is not caught here: it goes to the code
// that awaits the commit, and the notes shown stay as they were.
QCoro::Task<> QuranFreeRecitationScreen::_storeNote(QPointer<QuranFreeRecitationScreen> self,
    std::shared_ptr<QuranReadingRepository> reading, QString verseKey, std::optional<QString> text)
{
    if (text) {
        auto writing = reading->saveNote(verseKey, *text);
        co_await writing;
    } else {
        auto deleting = reading->deleteNote(verseKey);
        co_await deleting;
    }
    if (!self)
        co_return;
    // Only a write that succeeded changes what the screen shows.
    if (text)
        self->_notes.insert(verseKey, text->trimmed());
    else
        self->_notes.remove(verseKey);
    self->_refreshCards();
}

QCoro::Task<> QuranFreeRecitationScreen::editNote(QuranVerse verse)
{
    QuranNoteEditorOptions options;
    // The editor calls this when the reader saves or deletes. A delete request becomes nullopt,
    // which _storeNote tells apart from a text that is merely empty.
    options.commit = [self = QPointer<QuranFreeRecitationScreen>(this), reading = _services.reading,
                         key = verse.verseKey](QuranNoteEdit edit) {
        return _storeNote(self, reading, key, edit.deleteRequested ? std::nullopt : std::optional<QString>(edit.text));
    };
    auto editing = showQuranNoteEditor(this, _notes.value(verse.verseKey), QuranPalette::of(this), verse.verseKey,
        std::move(options));
    co_await editing;
}

QCoro::Task<> QuranFreeRecitationScreen::showAyahActions(QuranVerse verse)
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    const QuranPalette palette = QuranPalette::of(this);
    auto asking = showQuranAyahToolsMenu(this, _isBookmarked(verse.verseKey), !_notes.value(verse.verseKey).isEmpty(),
        palette, _stops->todayStop() == verse.verseKey);
    const std::optional<QuranAyahToolAction> action = co_await asking;
    // The menu can close without a choice, and the screen can be gone by then; both end here. Past
    // this point the actions may use the members again.
    if (!self || !action)
        co_return;
    switch (*action) {
    case QuranAyahToolAction::stop:
        co_await markStop(verse);
        break;
    case QuranAyahToolAction::bookmark:
        co_await toggleBookmark(verse);
        break;
    case QuranAyahToolAction::share:
        if (ShareSheet::instance().share(shareText(verse, _surah.nameSimple)))
            SnackBar::show(this, QStringLiteral("Ayah copied"));
        break;
    case QuranAyahToolAction::copy:
        ShareSheet::instance().share(shareText(verse, _surah.nameSimple));
        SnackBar::show(this, QStringLiteral("Ayah copied"));
        break;
    case QuranAyahToolAction::note:
        co_await editNote(verse);
        break;
    case QuranAyahToolAction::tafsir: {
        detached(AnalyticsService::logQuranTafsirNotesViewed(), QStringLiteral("tafsir analytics"));
        // The sheet looks notes up in this copy, so its lookup does not depend on the screen still
        // being there.
        const QMap<QString, QString> notes = _notes;
        co_await showQuranTafsirSheet(this, [notes](const QString& key) { return notes.value(key); }, palette,
            _services.tafsir, verse, _verses);
        break;
    }
    }
}

// Fetches and loads the chapter audio of the current reciter. Success is visible only in
// _loadedAudio, which callers must test afterwards: a failure, a missing reciter and a change of
// reciter all return normally without setting it.
QCoro::Task<> QuranFreeRecitationScreen::prepareAudio()
{
    if (!_canRecite())
        co_return;
    if (_preparation) {
        // One fetch at a time: a second request waits for the running one.
        Completer<void> running = *_preparation;
        co_await running.future();
        co_return;
    }
    const QPointer<QuranFreeRecitationScreen> self(this);
    const Services services = _services;
    // The reciter, chapter and epoch are fixed before the first wait. changeReciter raises the
    // epoch, so comparing it afterwards shows whether the result still belongs to the chosen
    // reciter.
    const quint64 reciterEpoch = _reciterEpoch;
    const int reciterId = _reciter->id;
    const int chapter = _surah.id;
    Completer<void> done;
    // Stored before anything is awaited, so a second call during the fetch finds it and waits. The
    // stored copy and the local one share their state, which is why completing done also releases
    // whoever waits on the copy.
    _preparation = done;
    _preparing = true;
    _sync();
    try {
        auto fetching = services.quran->fetchAudioTimings(reciterId, chapter);
        // The repository's request carries the 20-second limit.
        const ChapterAudioFile file = co_await fetching;
        // Another reciter was chosen meanwhile: this audio is not theirs.
        if (self && reciterEpoch == _reciterEpoch) {
            // Loading waits a second time, so the screen and the epoch are checked again before
            // the audio is recorded as ready.
            auto loading = services.player->loadChapterAudio(file, chapter);
            co_await loading;
            if (self && reciterEpoch == _reciterEpoch)
                _loadedAudio = file;
        }
    } catch (...) {
        consolePrint(QStringLiteral("Recitation unavailable: ") + GuardedZone::describe(std::current_exception()));
        if (self)
            SnackBar::show(this, audioError);
    }
    // Comes before the check of self and after the catch, so waiting calls are released on
    // success, on failure and when the screen is gone. By now _loadedAudio has its final value for
    // them to test.
    done.complete();
    if (!self)
        co_return;
    _preparation.reset();
    _preparing = false;
    _sync();
}

QCoro::Task<> QuranFreeRecitationScreen::togglePlay()
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    // Each play request takes a new number and acts only if it is still the latest. If this one is
    // 4 and a tap on an ayah makes it 5 during preparation, this one leaves the playback to that
    // tap.
    const quint64 generation = ++_audioGeneration;
    if (!_loadedAudio) {
        auto preparing = prepareAudio();
        co_await preparing;
    }
    if (self && generation == _audioGeneration && _loadedAudio)
        _services.player->togglePlayPause();
}

QCoro::Task<> QuranFreeRecitationScreen::playVerse(QuranVerse verse)
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    _services.haptics->lightImpact();
    const quint64 generation = ++_audioGeneration;
    if (!_loadedAudio) {
        auto preparing = prepareAudio();
        co_await preparing;
    }
    // A newer tap took over while the audio was prepared.
    if (!self || generation != _audioGeneration || !_loadedAudio)
        co_return;
    // The seek comes before play, so the sound does not start at the old position.
    _services.player->seekToVerse(verse.verseKey);
    // Highlights the card at once, without waiting for a position from the player. It also makes
    // _follow treat the verse as already active, so the tapped card is not scrolled away.
    _activeVerse = verse.verseKey;
    _services.player->play();
    _refreshCards();
}

// Stops the old recitation and forgets its audio, without starting the new one; the next play
// request prepares it. The first counter cancels taps still waiting for audio, and the second
// discards a fetch made for the old reciter.
void QuranFreeRecitationScreen::changeReciter(const Reciter& reciter)
{
    ++_audioGeneration;
    ++_reciterEpoch;
    if (_services.player)
        _services.player->pause();
    _reciter = reciter;
    _loadedAudio.reset();
    _activeVerse.reset();
    // Not awaited: the choice applies on screen right away, whether or not it has been stored yet.
    detached(_services.reading->saveSelectedReciterId(reciter.id), QStringLiteral("save reciter"));
    _sync();
}

// Runs for each position the player reports, so it returns early unless the verse has changed.
// That keeps the cards from being rebuilt several times within one ayah. A position without an
// active word leaves the last verse highlighted.
void QuranFreeRecitationScreen::_follow(qint64 positionMs)
{
    const std::optional<ActiveWordInfo> word = _services.player->getActiveWordInfo(positionMs);
    if (!word || word->verseKey == _activeVerse)
        return;
    _activeVerse = word->verseKey;
    _refreshCards();
    for (int index = 0; index < _verses.size(); ++index) {
        if (_verses[index].verseKey == word->verseKey && _list) {
            _list->scrollTo(index, followAlignment, followDurationMs, QEasingCurve::OutCubic);
            break;
        }
    }
}

void QuranFreeRecitationScreen::setWordByWord(bool on)
{
    _wordByWord = on;
    _refreshCards();
}

void QuranFreeRecitationScreen::setArabicSize(double size)
{
    // The same range as the slider in the settings sheet. It is enforced here as well, so other
    // callers cannot set a size the slider is unable to show.
    _arabicSize = std::clamp(size, 22.0, 42.0);
    _refreshCards();
}

// ---- sheets and dialogs ----

QCoro::Task<> QuranFreeRecitationScreen::askForAyah()
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    const int count = static_cast<int>(_verses.size());
    const QuranPalette palette = QuranPalette::of(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(readerLabel(QStringLiteral("Ayah (1–%1)").arg(count), quranStyle(palette.colors.textSecondary, 12), content));
    auto* field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("quran-go-to-ayah"));
    field->setAccessibleName(QStringLiteral("Ayah (1–%1)").arg(count));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(field);
    auto* problem = readerLabel(QString(), quranStyle(palette.colors.error, 12), content);
    problem->setObjectName(QStringLiteral("quran-go-to-ayah-error"));
    problem->hide();
    column->addWidget(problem);
    auto* cancel = new AppButton(QStringLiteral("Cancel"));
    cancel->setVariant(AppButtonVariant::text);
    auto* go = new AppButton(QStringLiteral("Go"));
    QPointer<AppDialog> dialog = new AppDialog(QStringLiteral("Go to ayah"), content, { cancel, go }, this);
    // Shared between this coroutine and the accept handler, so it stays valid whichever of the two
    // is destroyed first.
    auto chosen = std::make_shared<std::optional<int>>();
    cancel->setOnPressed([dialog] {
        if (dialog)
            dialog->finish(false);
    });
    // Used by the Go button and by the Enter key. Invalid input keeps the dialog open and shows
    // the allowed range; only a valid number finishes it with true.
    auto accept = [dialog, field, problem, count, chosen] {
        *chosen = parseAyah(field->text(), count);
        if (!*chosen) {
            problem->setText(ayahRangeError(count));
            problem->show();
            return;
        }
        if (dialog)
            dialog->finish(true);
    };
    go->setOnPressed(accept);
    connect(field, &QLineEdit::returnPressed, content, accept);
    dialog->show();
    dialog->raise();
    field->setFocus();
    // Waits for the finished signal and takes its flag: true from accept, false from Cancel.
    const bool confirmed = co_await qCoro(dialog.data(), &AppDialog::finished);
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return;
    if (confirmed && *chosen)
        jumpToAyah(**chosen, true);
    // The keys go back to the list: the dialog's field that held them is gone.
    if (_list)
        _list->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> QuranFreeRecitationScreen::showReciters()
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    const QuranPalette palette = QuranPalette::of(this);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("quran-reciter-sheet"));
    Navigator* navigator = Navigator::of(this);
    // The sheet takes 0.72 of the navigator's height, the same share that is passed as the cap
    // below. Without a navigator it falls back to 500 pixels.
    sheet->setFixedHeight(navigator ? static_cast<int>(navigator->height() * 0.72) : 500);
    sheet->setAutoFillBackground(true);
    QPalette sheetPalette = sheet->palette();
    sheetPalette.setColor(QPalette::Window, palette.colors.backgroundCard);
    sheet->setPalette(sheetPalette);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SheetDragHandle({ 42, 4 }, palette.border(), 12, sheet));
    auto* title = readerLabel(QStringLiteral("Select reciter"), quranStyle(palette.colors.textPrimary, 18, 27, 600), sheet);
    title->setContentsMargins(20, 4, 20, 4);
    outer->addWidget(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 20);
    if (_reciters.isEmpty()) {
        auto* none = readerLabel(QuranMiniPlayer::unavailableSubtitle, quranStyle(palette.colors.textSecondary, 14), content);
        none->setObjectName(QStringLiteral("reciter-sheet-empty"));
        none->setWordWrap(true);
        column->addWidget(none);
    }
    // Walks the modes in this fixed order and picks out the reciters of each, so the list's own
    // order is kept inside a group. With no reciters the titles are left out, and only the message
    // above is shown.
    for (const ReciterPlaybackMode mode : { ReciterPlaybackMode::wordByWord, ReciterPlaybackMode::ayahByAyah, ReciterPlaybackMode::continuous }) {
        if (_reciters.isEmpty())
            break;
        column->addWidget(readerLabel(playbackModeTitle(mode), quranStyle(palette.accentInk(), 12, std::nullopt, 600), content));
        for (const Reciter& reciter : _reciters) {
            if (playbackModeOf(reciter) != mode)
                continue;
            const bool selected = _reciter && _reciter->id == reciter.id;
            auto* row = new QPushButton(content);
            row->setFlat(true);
            row->setCheckable(true);
            row->setChecked(selected);
            row->setAccessibleName(reciter.name);
            row->setCursor(Qt::PointingHandCursor);
            row->setMinimumHeight(52);
            auto* rowLayout = new QHBoxLayout(row);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(readerLabel(reciter.name, quranStyle(palette.colors.textPrimary, 14, std::nullopt, 600), row));
            texts->addWidget(readerLabel(reciter.style, quranStyle(palette.colors.textSecondary, 11), row));
            rowLayout->addLayout(texts, 1);
            if (selected) {
                auto* check = readerLabel(QString(QChar(checkGlyph)), quranStyle(palette.colors.primary, 20), row);
                QFont glyphs(AppFonts::materialIconsRound);
                glyphs.setPixelSize(20);
                check->setFont(glyphs);
                rowLayout->addWidget(check);
            }
            // Only the id travels through the sheet's result; a row keeps no reference to a
            // reciter in the list.
            const int id = reciter.id;
            connect(row, &QAbstractButton::clicked, sheet, [sheet, id] {
                if (Navigator* nav = Navigator::of(sheet))
                    nav->pop(id);
            });
            column->addWidget(row);
        }
    }
    column->addStretch(1);
    outer->addWidget(transparentScrollArea(content), 1);
    const QVariant answer = co_await showCappedSheet(this, sheet, 0.72);
    // An invalid answer means that the sheet was closed without a choice, and the current reciter
    // then keeps playing.
    if (!self || !answer.isValid())
        co_return;
    // The id is looked up in the list as it is now, which may have been reloaded while the sheet
    // was open. An id that is no longer there changes nothing.
    for (const Reciter& reciter : _reciters)
        if (reciter.id == answer.toInt())
            changeReciter(reciter);
}

QCoro::Task<> QuranFreeRecitationScreen::showSettings()
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    const QuranPalette palette = QuranPalette::of(this);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("quran-reading-settings"));
    sheet->setAutoFillBackground(true);
    QPalette sheetPalette = sheet->palette();
    sheetPalette.setColor(QPalette::Window, palette.colors.backgroundCard);
    sheet->setPalette(sheetPalette);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 0, 20, 24);
    column->addWidget(new SheetDragHandle({ 42, 4 }, palette.border(), 12, sheet));
    auto* meaningRow = new QHBoxLayout;
    auto* meaningTexts = new QVBoxLayout;
    meaningTexts->addWidget(readerLabel(QStringLiteral("Word-by-word meaning"), quranStyle(palette.colors.textPrimary, 14), sheet));
    const bool meanings = hasWordMeanings();
    if (!meanings)
        meaningTexts->addWidget(readerLabel(noMeanings, quranStyle(palette.colors.textSecondary, 11), sheet));
    meaningRow->addLayout(meaningTexts, 1);
    // Without meanings the switch shows off and cannot be moved, but _wordByWord itself keeps its
    // value.
    auto* toggle = new AppSwitch(_wordByWord && meanings, meanings ? std::function<void(bool)>([self](bool on) {
        if (self)
            self->setWordByWord(on);
    })
                                                                     : std::function<void(bool)>(),
        sheet);
    toggle->setAccessibleName(QStringLiteral("Word-by-word meaning"));
    toggle->setEnabled(meanings);
    meaningRow->addWidget(toggle);
    column->addLayout(meaningRow);
    column->addWidget(readerLabel(QStringLiteral("Arabic size"), quranStyle(palette.colors.textPrimary, 14), sheet));
    auto* slider = new QSlider(Qt::Horizontal, sheet);
    slider->setAccessibleName(QStringLiteral("Arabic size"));
    // 22 to 42 in ten steps.
    slider->setRange(0, 10);
    // The reverse of the handler below: size 30 is step 4, and step 4 gives 22 + 4 × 2 = 30. The
    // value is set before connecting, so opening the sheet does not rebuild the cards.
    slider->setValue(qRound((_arabicSize - 22.0) / 2.0));
    connect(slider, &QSlider::valueChanged, sheet, [self](int step) {
        if (self)
            self->setArabicSize(22.0 + step * 2.0);
    });
    column->addWidget(slider);
    co_await showCappedSheet(this, sheet, 0.9);
}

QCoro::Task<> QuranFreeRecitationScreen::browse()
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    auto asking = showQuranBrowser(this);
    const std::optional<QuranBrowserChoice> choice = co_await asking;
    if (!self || !choice)
        co_return;
    // Reached only after a real choice, so closing the browser without one leaves the recitation
    // running.
    if (_services.player)
        _services.player->pause();
    // An ayah of the surah already open is reached by scrolling here. A choice for the mushaf goes
    // there even when it is in this surah, and another surah opens its own reader.
    if (!choice->mushaf && choice->position.chapter == _surah.id)
        jumpToAyah(choice->position.ayah, true);
    else if (choice->mushaf)
        co_await openMushaf(choice->position);
    else
        co_await openQuranReader(this, choice->position, QuranReadingMode::free, false, true);
}

QCoro::Task<> QuranFreeRecitationScreen::openMushaf(std::optional<QuranReadingPosition> position)
{
    if (_verses.isEmpty())
        co_return;
    const QPointer<QuranFreeRecitationScreen> self(this);
    if (_services.player)
        _services.player->pause();
    // Without a given position the mushaf opens at the verse now at the top of the list.
    // Dereferencing visibleVerse is valid because the verses were checked for being empty above.
    if (!position) {
        const QuranVerse verse = *visibleVerse();
        position = QuranReadingPosition { _surah.id, verse.verseNumber, verse.pageNumber, _surah.nameSimple };
    }
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QuranReaderRequest request;
    request.reader = QuranReaderRequest::Reader::mushaf;
    request.mode = QuranReadingMode::free;
    request.position = *position;
    request.surah = _surah;
    request.fromVerseReader = true;
    auto pushing = navigator->push(
        Route::page(QuranReaders::build(request), { QuranReaders::screenName(request.reader), {} }));
    const QVariant answer = co_await pushing;
    // The mushaf hands back where the reader was: {"destination": {chapter, ayah, page, surahName}}.
    const QVariantMap destination = answer.toMap().value(QStringLiteral("destination")).toMap();
    // An answer without a destination becomes an empty map, and the list then stays where it was.
    if (!self || destination.isEmpty())
        co_return;
    const QuranReadingPosition target { destination.value(QStringLiteral("chapter")).toInt(),
        destination.value(QStringLiteral("ayah")).toInt(), destination.value(QStringLiteral("page")).toInt(),
        destination.value(QStringLiteral("surahName")).toString() };
    // Coming back within the same surah only moves this list; a reader who went on to another
    // surah gets a reader opened there.
    if (target.chapter == _surah.id)
        jumpToAyah(target.ayah, true);
    else
        co_await openQuranReader(this, target, QuranReadingMode::free, false, true);
}

QCoro::Task<> QuranFreeRecitationScreen::adjacentSurah(int delta)
{
    const QPointer<QuranFreeRecitationScreen> self(this);
    const std::shared_ptr<QuranRepository> quran = _services.quran;
    // The neighbour is found by id in the surah list. An id outside the list and a failed request
    // both leave target empty, and both end in the same message.
    const int wanted = _surah.id + delta;
    std::optional<Surah> target;
    try {
        auto listing = quran->fetchSurahList();
        const QList<Surah> surahs = co_await listing;
        for (const Surah& surah : surahs)
            if (surah.id == wanted)
                target = surah;
    } catch (...) {
        consolePrint(QStringLiteral("Could not open the surah: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    if (!target) {
        SnackBar::show(this, openError);
        co_return;
    }
    // Paused only once the neighbour is known, so a failed lookup does not interrupt the
    // recitation.
    if (_services.player)
        _services.player->pause();
    // Named before the co_await (GCC 12 destroys a temporary record inside it twice).
    QuranReadingPosition start(target->id, 1, target->startPage(), target->nameSimple);
    co_await openQuranReader(this, std::move(start), QuranReadingMode::free, false, true);
}
