/*
 * Shows a pager of months under a header band, with a draggable sheet below that describes the
 * selected day. Turning a page goes through _onPageChanged, which moves the focused month, fills
 * the header from the converter at once and replaces the grid; when that grid has loaded its days
 * it sends its own header texts, which overwrite the first ones. Tapping a day goes through
 * _selectDate, which starts an asynchronous look-up whose answer rebuilds the sheet. Page and
 * selection are separate state, so paging leaves the sheet on the selected day. The header's
 * height feeds the grid's height, so a title that wraps can lead to a rebuilt grid.
 */
#include "screens/hijri_calendar_screen.h"

#include "data/services/refresh_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "screens/place_screen_kit.h"
#include "screens/hijri_month_grid.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_keys.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"
#include "utils/app_formatters.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A floor, not a fixed height: _headerHeight returns more when the header's layout needs it.
constexpr double hijriHeaderHeight = 128;
// Shares of the screen's height that the sheet may cover. The minimum also sizes the pager and the
// grid, so dragging the sheet never resizes them. The starting value of _sheetFraction repeats
// this number and has to follow it.
constexpr double sheetMinFraction = 0.35;
constexpr double sheetMaxFraction = 0.85;
// Counted in QString units, not in wrapped lines, so the width of the widget has no influence on
// whether the toggle label shows.
constexpr int expandableLimit = 80;
const QColor nightBlueTop(0xFF0B1736);
const QColor nightBlueBottom(0xFF1D2F63);
const QColor sunnahGreen(0xFF2E7D32);

// One loader shared by all screens, created on first use. While it is empty, look-ups go to
// HijriCacheService.
phone::HijriCalendarScreen::DayLoader& screenDayLoader()
{
    static phone::HijriCalendarScreen::DayLoader loader;
    return loader;
}

// Plain text keeps markup in an event's title from being interpreted. The accessible name is a
// copy of the first text and does not follow a later setText, which is why _showHeader renews it.
QLabel* calendarLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PlaceScreenKit::css(color)));
    label->setAccessibleName(text);
    return label;
}

QLabel* calendarPill(const QString& text, const QColor& color, const QColor& fill)
{
    auto* pill = calendarLabel(text, AppTypography::_base(700, 11).font(), color);
    // Replaces the whole style sheet set by calendarLabel, so the text colour has to be given
    // again.
    pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 4px 10px;")
                            .arg(PlaceScreenKit::css(color), PlaceScreenKit::css(fill)));
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

// The back arrow, the decorative word and the gradient of the header band.
class HijriHeaderBand final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, nightBlueTop);
        gradient.setColorAt(1, nightBlueBottom);
        QPainterPath band;
        // The shape starts 32 above the widget, so its upper rounded corners are clipped away and
        // only the lower two show.
        band.addRoundedRect(QRectF(0, -32, width(), height() + 32), 32, 32);
        p.fillPath(band, gradient);
        QFont word(AppFonts::reemKufi);
        word.setPixelSize(42);
        p.setFont(word);
        p.setPen(ColorUtils::withAlpha(Qt::white, 0.07));
        p.drawText(QRectF(width() - 150, -6, 140, 60), Qt::AlignRight | Qt::AlignTop, QStringLiteral("هجري"));
    }
};

// Only paints the grip. Dragging is handled by the screen, which watches this widget through its
// eventFilter.
class SheetHandle final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor grey = ThemeProvider::of(this)->colors().textTertiary;
        Painting::roundedBox(p, QRectF(width() / 2.0 - 20, 10, 40, 4), 2, ColorUtils::withAlpha(grey, 0.5));
    }
};

class SheetSurface final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Reaches 28 below the bottom edge, so only the top corners of the sheet look round.
        path.addRoundedRect(QRectF(0, 0, width(), height() + 28), 28, 28);
        p.fillPath(path, ThemeProvider::of(this)->colors().backgroundCard);
    }
};

// The bordered card of the selected day's event.
class EventCard final : public QWidget {
public:
    EventCard(QColor color, QWidget* parent = nullptr) : QWidget(parent), _color(std::move(color)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 16, ColorUtils::withAlpha(_color, 0.05), ColorUtils::withAlpha(_color, 0.25), 1);
    }

private:
    QColor _color;
};

// Empties the layout for a rebuild, going into nested layouts so that their widgets are removed
// too; deleting only the inner layout would leave those widgets on the parent.
void clearCalendarLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of sight at once; deleted when the event loop comes round.
            widget->hide();
            widget->deleteLater();
        }
        else if (QLayout* inner = item->layout())
            clearCalendarLayout(inner);
        // For a nested layout the item is the layout itself, emptied just above. For a widget it
        // is only the wrapper, and the widget goes by deleteLater.
        delete item;
    }
}

} // namespace

// ---- ExpandableText ----

ExpandableText::ExpandableText(const QString& text, const QColor& textColor, const QColor& toggleColor, QWidget* parent)
    : QWidget(parent), _text(text), _textColor(textColor), _toggleColor(toggleColor)
{
    // Holds the full text, so assistive tools can read it even while the painted text is cut.
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how the text wraps, so parent layouts are told to ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString ExpandableText::toggleText() const
{
    if (_text.size() <= expandableLimit)
        return {};
    return _expanded ? QStringLiteral("Show Less") : QStringLiteral("Read More");
}

// updateGeometry makes the parent layout ask for the new height; update alone would repaint inside
// the old one.
void ExpandableText::toggle()
{
    _expanded = !_expanded;
    updateGeometry();
    update();
}

// Measures and draws with the same loop, so the height given to the layout matches what is
// painted. The painter is used only when drawing is true and may be null otherwise. Each line
// takes 21 pixels (14 * 1.5), so a collapsed text of three or more lines returns 63.
int ExpandableText::_textHeight(int width, bool drawing, QPainter* painter) const
{
    const QFont font = AppTypography::_base(400, 14).font();
    const double lineHeight = 14 * 1.5;
    QTextLayout layout(_text, font);
    layout.beginLayout();
    int lines = 0;
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line breaks, so it must be set before textStart and
        // textLength are used.
        line.setLineWidth(width);
        // Lines are counted from 0, so 2 is the third line, the last one drawn while collapsed.
        const bool last = !_expanded && lines == 2;
        if (drawing) {
            // Text remains beyond the third line, so everything from this line on is joined into
            // one string and elided to the width. simplified() turns line breaks into spaces,
            // which keeps that string on one line.
            if (last && line.textStart() + line.textLength() < _text.size()) {
                const QString rest = _text.mid(line.textStart()).simplified();
                painter->drawText(QPointF(0, y + QFontMetricsF(font).ascent() + 3),
                                  QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            } else {
                // Drawing at a point places the baseline there, hence the ascent added to the top
                // of the line.
                painter->drawText(QPointF(0, y + QFontMetricsF(font).ascent() + 3),
                                  _text.mid(line.textStart(), line.textLength()));
            }
        }
        y += lineHeight;
        ++lines;
        if (last)
            break;
    }
    layout.endLayout();
    return static_cast<int>(y);
}

// The extra 24 is the room paintEvent uses for the toggle label: a gap of 4 and a box of 20. A
// long collapsed text thus needs 63 + 24 = 87.
int ExpandableText::heightForWidth(int width) const
{
    return _textHeight(width, false, nullptr) + (toggleText().isEmpty() ? 0 : 24);
}

QSize ExpandableText::sizeHint() const { return QSize(300, heightForWidth(300)); }

void ExpandableText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(AppTypography::_base(400, 14).font());
    p.setPen(_textColor);
    // The height returned by the drawing pass places the toggle label right under the last painted
    // line.
    const int textHeight = _textHeight(width(), true, &p);
    if (!toggleText().isEmpty()) {
        p.setPen(_toggleColor);
        p.setFont(AppTypography::_base(600, 13).font());
        p.drawText(QRectF(0, textHeight + 4, width(), 20), Qt::AlignLeft | Qt::AlignVCenter, toggleText());
    }
}

// The whole widget is the click target, not just the label.
void ExpandableText::mouseReleaseEvent(QMouseEvent*) { toggle(); }

// ---- HijriCalendarScreen ----

namespace phone {

// Affects screens that already exist as well, from their next look-up on. An empty function brings
// the service back.
void HijriCalendarScreen::setDayLoaderForTesting(DayLoader loader) { screenDayLoader() = std::move(loader); }

HijriCalendarScreen::HijriCalendarScreen(QWidget* parent)
    : QWidget(parent)
    , _today(AppClock::today())
    , _focusedMonth(_today)
    , _selectedDate(_today)
{
    setFocusPolicy(Qt::StrongFocus);
    // The labels in the sheet carry colours fixed when they were made, so a theme change has to
    // rebuild them.
    new ThemeBinding(this, [this] { _buildSelectedDayDetails(); });
    (*new PageKeys(this))
        .on(Qt::Key_Left, [this] { _onPageChanged(_page - 1); })
        .on(Qt::Key_PageUp, [this] { _onPageChanged(_page - 1); })
        .on(Qt::Key_Right, [this] { _onPageChanged(_page + 1); })
        .on(Qt::Key_PageDown, [this] { _onPageChanged(_page + 1); });

    _header = new HijriHeaderBand(this);
    auto* headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(12, 8, 16, 20);
    auto* back = new QPushButton(_header);
    back->setAccessibleName(QStringLiteral("Back"));
    back->setIcon(QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(QStringLiteral("arrow-left")), GlyphStyle::regular, 22, Qt::white))));
    back->setIconSize(QSize(22, 22));
    back->setFixedSize(44, 44);
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    // Without a navigator around the screen the button does nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    headerRow->addWidget(back, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The three header labels start empty; _showHeader fills them when _updateHeaderInfo runs
    // further down.
    _titleLabel = calendarLabel({}, AppTypography::_base(700, 17).font(), Qt::white);
    // Two month names and two years may not fit one line beside the controls.
    _titleLabel->setWordWrap(true);
    QFont arabic(AppFonts::amiriQuran);
    arabic.setPixelSize(18);
    _arabicLabel = calendarLabel({}, arabic, ColorUtils::withAlpha(Qt::white, 0.85));
    _gregorianLabel = calendarLabel({}, AppTypography::_base(500, 13).font(), ColorUtils::withAlpha(Qt::white, 0.7));
    for (QLabel* label : {_titleLabel, _arabicLabel, _gregorianLabel}) {
        label->setAlignment(Qt::AlignCenter);
        titles->addWidget(label);
    }
    headerRow->addLayout(titles, 1);
    _todayPill = new QPushButton(QStringLiteral("Today"), _header);
    _todayPill->setAccessibleName(QStringLiteral("Today"));
    _todayPill->setFont(AppTypography::_base(700, 12).font());
    _todayPill->setMinimumWidth(64);
    _todayPill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _todayPill->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255, 255, 255, 0.16); "
                                             "border-radius: 14px; padding: 6px 10px; }"));
    connect(_todayPill, &QPushButton::clicked, this, [this] { _jumpToToday(); });
    headerRow->addWidget(_todayPill, 0, Qt::AlignVCenter);

    _pager = new QWidget(this);
    _pager->setAccessibleName(QStringLiteral("Months"));

    _sheet = new SheetSurface(this);
    auto* sheetColumn = new QVBoxLayout(_sheet);
    sheetColumn->setContentsMargins(0, 0, 0, 0);
    sheetColumn->setSpacing(0);
    _sheetHandle = new SheetHandle(_sheet);
    // The grip is painted at 10 with a height of 4, so 24 leaves 10 free on both sides.
    _sheetHandle->setFixedHeight(24);
    _sheetHandle->setCursor(Qt::SizeVerCursor);
    _sheetHandle->installEventFilter(this);
    sheetColumn->addWidget(_sheetHandle);
    auto* scroll = new QScrollArea(_sheet);
    PlaceScreenKit::styleScrollArea(scroll, DesktopPalette::of(this));
    _details = new QWidget;
    _details->setAccessibleName(QStringLiteral("Selected day"));
    _detailsLayout = new QVBoxLayout(_details);
    _detailsLayout->setContentsMargins(24, 0, 24, 24);
    _detailsLayout->setSpacing(12);
    // The scroll area takes ownership of _details, which was created without a parent.
    scroll->setWidget(_details);
    sheetColumn->addWidget(scroll, 1);

    // In the order of the page's creation: place, header, first look-up, refreshes.
    detached(_initUserLocation(), QStringLiteral("Hijri calendar location"));
    // QCoro tasks run at once up to their first suspension, so the call above has already stored
    // the country and the grid built next starts with it rather than with "Loading...". The
    // header, pager and sheet must exist by now, because showing the titles can trigger a layout.
    // The titles also come before the grid, whose height depends on the header's.
    _updateHeaderInfo(_focusedMonth);
    _buildGrid();
    // Takes a newer generation than the look-up begun by _initUserLocation, so an answer still
    // pending there is dropped.
    detached(_loadSelectedDayInfo(), QStringLiteral("Hijri calendar day"));
    connect(RefreshService::instance().getRefreshStream(QString::fromLatin1(RefreshTopics::hijriCalendar)),
            &RefreshStream::refreshRequested, this,
            [this] { detached(_loadSelectedDayInfo(), QStringLiteral("Hijri calendar day")); });
    _buildSelectedDayDetails();
}

HijriCalendarScreen::~HijriCalendarScreen() = default;

// Follows the selection, not the page: with today selected, paging to another month does not bring
// the pill up. The clock is asked afresh here, while _today keeps the date of creation because
// page numbers are counted from it.
bool HijriCalendarScreen::showsTodayPill() const { return _selectedDate != AppClock::today(); }

std::optional<IslamicEvent> HijriCalendarScreen::_detectEvent(const HijriDateInfo& info, QDate date) const
{
    return PhoneCalendar::dayEvent(info, date);
}

QCoro::Task<> HijriCalendarScreen::_initUserLocation()
{
    QPointer<HijriCalendarScreen> self(this);
    // Without a saved country the screen works as for Sri Lanka.
    const QString country =
        Preferences::instance().getString(QStringLiteral("user_country")).value_or(QStringLiteral("Sri Lanka"));
    if (!self)
        co_return;
    self->_country = country;
    // There is no grid yet when the constructor calls this; _buildGrid then reads _country itself.
    if (self->_grid)
        self->_grid->setParameters(country, self->_selectedDate);
    co_await self->_loadSelectedDayInfo();
}

QCoro::Task<> HijriCalendarScreen::_loadSelectedDayInfo()
{
    QPointer<HijriCalendarScreen> self(this);
    // Only the newest look-up lands: a slow answer for a day the user has
    // since left never shows under the day now selected.
    const quint64 generation = ++_selectionGeneration;
    // Copied before the wait, since the selection and the country can change while the look-up is
    // suspended.
    const QDate date = _selectedDate;
    const QString country = _country;
    // Stays empty when the look-up throws, which makes the check below leave the sheet as it is.
    std::optional<HijriDateInfo> info;
    try {
        if (screenDayLoader()) {
            auto task = screenDayLoader()(date, country);
            const HijriDateInfo answer = co_await task;
            info = answer;
        } else {
            auto task = HijriCacheService::getHijriForDate(date, country);
            const HijriDateInfo answer = co_await task;
            info = answer;
        }
    } catch (const std::exception&) {
        // The sheet keeps what it showed.
    }
    // The pointer is tested first, because the members may not be read once the screen is gone. If
    // day 5 was asked as generation 8 and day 6 as generation 9, the answer for day 5 finds 9 here
    // and is dropped.
    if (!self || !info || self->_selectionGeneration != generation)
        co_return;
    self->_selectedInfo = info;
    self->_buildSelectedDayDetails();
}

// Gives the header its texts without waiting for the month's data. The Gregorian line is taken
// from _focusedMonth rather than from the argument, so callers set that member first.
void HijriCalendarScreen::_updateHeaderInfo(QDate month)
{
    const PhoneCalendar::HeaderTexts texts = PhoneCalendar::headerFromConverter(month);
    _hijriMonthTitle = texts.monthNames;
    _hijriYearTitle = texts.years;
    _arabicMonthTitle = texts.arabicNames;
    _showHeader();
}

// Takes the texts a grid derived from its loaded days. The page travels with them because a
// replaced grid can still report before it is deleted: texts for page 7 are dropped once page 8 is
// open.
void HijriCalendarScreen::_applyHeader(int page, const PhoneCalendar::HeaderTexts& texts)
{
    if (page != _page)
        return;
    // After the frame being drawn, and only while the page is still open.
    QPointer<HijriCalendarScreen> self(this);
    QTimer::singleShot(0, this, [self, page, texts] {
        if (!self || page != self->_page)
            return;
        self->_hijriMonthTitle = texts.monthNames;
        self->_arabicMonthTitle = texts.arabicNames;
        self->_hijriYearTitle = texts.years;
        self->_showHeader();
    });
}

void HijriCalendarScreen::_showHeader()
{
    _titleLabel->setText(_hijriMonthTitle + QLatin1Char(' ') + _hijriYearTitle);
    _titleLabel->setAccessibleName(_titleLabel->text());
    _arabicLabel->setText(_arabicMonthTitle);
    // A hidden label takes no room in the layout, so a missing Arabic name leaves no gap.
    _arabicLabel->setVisible(!_arabicMonthTitle.isEmpty());
    // Noon stays clear of midnight, which some time zones skip when their clocks change.
    _gregorianLabel->setText(AppFormatters::pattern(QDateTime(_focusedMonth, QTime(12, 0)), QStringLiteral("MMMM yyyy")));
    _gregorianLabel->setAccessibleName(_gregorianLabel->text());
    // Set before the height is compared below, since a visible pill narrows the title and can make
    // it wrap.
    _todayPill->setVisible(showsTodayPill());
    // A title that now takes another line changes the band's height and the grid's room.
    if (_header->height() != static_cast<int>(std::ceil(_headerHeight())))
        resizeEvent(nullptr);
}

double HijriCalendarScreen::_headerHeight() const
{
    // A larger text size or a wrapped title makes the band taller, never cuts it.
    const QLayout* rows = _header->layout();
    // The wrapping title makes the needed height depend on the screen's width, so the size hint
    // serves only when the layout has no such dependence.
    const int needed = rows && rows->hasHeightForWidth() ? rows->totalHeightForWidth(width()) : _header->sizeHint().height();
    return std::max(hijriHeaderHeight, static_cast<double>(needed));
}

// The room left for the grid with the sheet at its lowest. At a height of 800 with a header of 128
// this is 800 - 128 - 280 - 40 = 352. The floor of 120 keeps the rows from collapsing or turning
// negative in a very low window.
double HijriCalendarScreen::_gridHeight() const
{
    return std::max(120.0, (height() - _headerHeight() - sheetMinFraction * height()) - 40);
}

void HijriCalendarScreen::_buildGrid()
{
    // A swipe gets here while the old grid's own mouse event is still being handled, so the grid
    // is only hidden now and deleted later from the event loop.
    if (_grid) {
        _grid->hide();
        _grid->deleteLater();
    }
    // Copied so that the callback reports the page this grid was made for, not the one open when
    // its data arrives.
    const int page = _page;
    QPointer<HijriCalendarScreen> self(this);
    _grid = new HijriMonthGrid(
        PhoneCalendar::monthOfPage(_today, page), _country, _selectedDate,
        [self](QDate date) {
            if (self)
                self->_selectDate(date);
        },
        [self, page](const PhoneCalendar::HeaderTexts& texts) {
            if (self)
                self->_applyHeader(page, texts);
        },
        _gridHeight(), _pager);
    // Lets eventFilter see presses and releases before the grid does, which is how swipes are told
    // from taps.
    _grid->installEventFilter(this);
    _grid->setGeometry(_pager->rect());
    // A child added to a parent already on screen stays hidden until it is shown.
    _grid->show();
}

// _page and _focusedMonth change before anything is shown, because the header and the new grid
// both read them. The selected day is left alone.
void HijriCalendarScreen::_onPageChanged(int index)
{
    // Asking for the open page again would throw the grid away and load the same month once more.
    if (index < 0 || index == _page)
        return;
    _page = index;
    _focusedMonth = PhoneCalendar::monthOfPage(_today, index);
    _updateHeaderInfo(_focusedMonth);
    _buildGrid();
}

void HijriCalendarScreen::_selectDate(QDate date)
{
    _selectedDate = date;
    // The grid is updated in place; with the same country it only repaints and loads nothing.
    if (_grid)
        _grid->setParameters(_country, date);
    // The titles stay as they are; this call is for the Today pill, which depends on the
    // selection.
    _showHeader();
    detached(_loadSelectedDayInfo(), QStringLiteral("Hijri calendar day"));
}

// Selects first, so that a grid built by the page change starts with today marked. If today's page
// is already open, _onPageChanged returns early and the selection alone takes effect.
void HijriCalendarScreen::_jumpToToday()
{
    _selectDate(AppClock::today());
    _onPageChanged(PhoneCalendar::todayPage);
}

// Clamps the share, so 0.1 becomes 0.35 and 0.9 becomes 0.85. Laying out is enough, since the
// grid's height does not depend on the current fraction.
void HijriCalendarScreen::setSheetFraction(double fraction)
{
    _sheetFraction = std::clamp(fraction, sheetMinFraction, sheetMaxFraction);
    _layoutParts();
}

// Rebuilds the sheet's content from _selectedInfo and _selectedDate instead of editing it in
// place. Until a first look-up has succeeded, the sheet stays empty.
void HijriCalendarScreen::_buildSelectedDayDetails()
{
    clearCalendarLayout(_detailsLayout);
    if (!_selectedInfo)
        return;
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    const std::optional<IslamicEvent> event = _detectEvent(*_selectedInfo, _selectedDate);

    auto* row = new QHBoxLayout;
    auto* dates = new QVBoxLayout;
    dates->setSpacing(4);
    dates->addWidget(calendarLabel(AppFormatters::pattern(QDateTime(_selectedDate, QTime(12, 0)), QStringLiteral("EEEE, d MMMM")),
                                   AppTypography::_base(700, 20).font(), colors.textPrimary));
    dates->addWidget(calendarLabel(QStringLiteral("%1 %2 %3 AH").arg(_selectedInfo->day).arg(_selectedInfo->monthName).arg(_selectedInfo->year),
                                   AppTypography::_base(500, 14).font(), colors.primary));
    row->addLayout(dates, 1);
    if (event)
        row->addWidget(calendarPill(QStringLiteral("Special Day"), event->color, ColorUtils::withAlpha(event->color, 0.1)), 0, Qt::AlignTop);
    _detailsLayout->addLayout(row);

    if (!event) {
        auto* none = new QWidget;
        auto* column = new QVBoxLayout(none);
        column->setContentsMargins(0, 16, 0, 0);
        auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("calendar-dots")), 32);
        icon->setColor(colors.textTertiary);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* text = calendarLabel(QStringLiteral("No special events for this day"), AppTypography::_base(500, 14).font(), colors.textTertiary);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        _detailsLayout->addWidget(none);
    } else {
        auto* card = new EventCard(event->color);
        card->setAccessibleName(event->title);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(10);
        auto* titleRow = new QHBoxLayout;
        auto* star = new GlyphIcon(Glyph::named(QStringLiteral("star")), 20);
        star->setColor(event->color);
        star->setFill(true);
        titleRow->addWidget(star);
        auto* title = calendarLabel(event->title, AppTypography::_base(700, 16).font(), colors.textPrimary);
        title->setWordWrap(true);
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);
        // The green is the same in every theme, while the other tag takes its colour from the
        // current one.
        const QColor tagColor = event->isSunnah ? sunnahGreen : colors.textTertiary;
        column->addWidget(calendarPill(event->isSunnah ? QStringLiteral("AUTHENTIC SUNNAH") : QStringLiteral("CULTURALLY OBSERVED"),
                                       tagColor, ColorUtils::withAlpha(tagColor, 0.1)),
                          0, Qt::AlignLeft);
        // A rebuild makes a new widget, so a description that was open is collapsed again.
        column->addWidget(new ExpandableText(event->description, colors.textSecondary, colors.primary));
        _detailsLayout->addWidget(card);
    }
    _detailsLayout->addSpacing(50);
    // Takes up the leftover height, so short content stays at the top of the sheet.
    _detailsLayout->addStretch(1);
}

// Places the three parts by hand. With a height of 800, a header of 128 and the sheet at 0.35, the
// pager runs from 140 to 520 and the sheet from 520 to 800.
void HijriCalendarScreen::_layoutParts()
{
    const int w = width();
    const int h = height();
    const int headerHeight = static_cast<int>(std::ceil(_headerHeight()));
    _header->setGeometry(0, 0, w, headerHeight);
    const int sheetTop = static_cast<int>(h * (1 - _sheetFraction));
    const int pagerTop = headerHeight + 12;
    // Ends where the lowest sheet begins, whatever the current fraction, so the sheet slides over
    // a pager that does not move. In a very low window the height stops at 0.
    _pager->setGeometry(0, pagerTop, w, std::max(0, static_cast<int>(h * (1 - sheetMinFraction)) - pagerTop));
    if (_grid)
        _grid->setGeometry(_pager->rect());
    _sheet->setGeometry(0, sheetTop, w, h - sheetTop);
    // A raised sheet overlaps its siblings: at 0.85 of 800 its top is at 120, above the pager's
    // top at 140.
    _sheet->raise();
}

// _showHeader calls this directly with a null event, so the argument must not be read.
void HijriCalendarScreen::resizeEvent(QResizeEvent*)
{
    _layoutParts();
    // The grid's rows share the height left between the header and the sheet.
    if (_grid && std::abs(_grid->minimumHeight() - _gridHeight()) > 1)
        _buildGrid();
}

void HijriCalendarScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

bool HijriCalendarScreen::eventFilter(QObject* watched, QEvent* event)
{
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    if (watched == _sheetHandle) {
        if (event->type() == QEvent::MouseButtonPress) {
            _draggingSheet = true;
        } else if (event->type() == QEvent::MouseMove && _draggingSheet) {
            // The handle moves with the sheet during the drag, so the position is taken from the
            // global point and mapped to the screen widget. A y of 400 in a height of 800 gives a
            // fraction of 0.5.
            const double y = mapFromGlobal(mouse->globalPosition()).y();
            setSheetFraction(1 - y / std::max(1, height()));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            _draggingSheet = false;
        }
        return true;
    }
    if (watched == _grid) {
        // A horizontal swipe turns the page; anything shorter is a tap for the grid.
        if (event->type() == QEvent::MouseButtonPress) {
            // Only remembered, not consumed, so the press still reaches the grid.
            _pressAt = mouse->globalPosition();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const QPointF delta = mouse->globalPosition() - _pressAt;
            // The move must exceed 60 pixels and be more horizontal than vertical: (-80, 20) opens
            // the next page, while (50, 0) stays a tap.
            if (std::abs(delta.x()) > 60 && std::abs(delta.x()) > std::abs(delta.y())) {
                _onPageChanged(_page + (delta.x() < 0 ? 1 : -1));
                // Consuming the release keeps the replaced grid from also selecting the day under
                // the pointer.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}


} // namespace phone
