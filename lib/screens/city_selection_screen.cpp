/*
 * Lets the user pick a country, then a city or Sri Lanka district, and saves that place before
 * moving on to the next step. A country pick resets the lists and, outside Sri Lanka, starts a
 * catalogue load whose result is filtered into at most 100 rows; typing filters again after a
 * short delay. The rows, the message and the spinner are drawn by one refresh step from the stored
 * lists, so list changes are followed by a refresh. A row click passes an index into those lists
 * to the saving coroutine, which looks up coordinates and zone, writes them, and then closes or
 * navigates.
 */
#include "screens/city_selection_screen.h"

#include "app/service_locator.h"
#include "data/repositories/chosen_place.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/sri_lanka_timetable.h"
#include "data/services/crash_reporter.h"
#include "data/services/prayer_settings_signal.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/page_transitions.h"
#include "platform/preferences/preferences.h"
#include "screens/calculation_method_selection_screen.h"
#include "screens/place_screen_kit.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/toast_service.h"
#include "utils/sri_lanka_districts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shared by the drop-down view and the completer popup, so the country menu has the same height
// limit however it is opened.
constexpr int kCountryMenuHeight = 250;
constexpr int kOnboardingStepAfterPlace = 5;
constexpr int kCaretHoverMs = 100;

// The colour is baked into the pixels, so an icon does not follow a palette change by itself;
// _rebuild() gets fresh ones by running _build() again.
QIcon tintedGlyph(const QString& name, const QColor& color)
{
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(name), GlyphStyle::regular, 16, color, 2.0)));
}

QString fieldStyle(const DesktopPalette& p)
{
    // The inner editor of an editable combo box is a QLineEdit too and would take the first rule's
    // border and padding. The second, more specific rule removes them, otherwise a frame would
    // appear inside the frame.
    return QStringLiteral("QLineEdit, QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                          " padding: 8px 10px; font-family: Inter; font-size: 14px; }"
                          "QComboBox QLineEdit { border: none; padding: 0; background: transparent; }"
                          "QComboBox::drop-down { border: none; width: 24px; }")
        .arg(PlaceScreenKit::css(p.fill), PlaceScreenKit::css(p.text), PlaceScreenKit::css(p.line));
}

// The country menu: the card colour, one roomy line per country.
QString menuStyle(const DesktopPalette& p)
{
    // %2 stands in two places, the normal and the highlighted text, and both receive the same
    // colour, so a selected line differs by its background alone.
    return QStringLiteral("QListView { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                          " font-family: Inter; font-size: 14px; padding: 4px; outline: none; }"
                          "QListView::item { padding: 6px 8px; border-radius: 6px; }"
                          "QListView::item:selected, QListView::item:hover { background: %4; color: %2; }")
        .arg(PlaceScreenKit::css(p.raised), PlaceScreenKit::css(p.text), PlaceScreenKit::css(p.line),
             PlaceScreenKit::css(p.highlightSoft));
}

// One clickable row of the list: a title, an optional muted subtitle on the
// same line, and a caret that turns to the highlight while the pointer is over it.
class CityPlaceRow final : public QWidget {
public:
    // The tween needs a starting colour before the first paint, hence setImmediate() with the
    // resting caret colour. An empty subtitle counts as none here and in paintEvent(), so a screen
    // reader does not hear a trailing comma.
    CityPlaceRow(QString title, std::optional<QString> subtitle, const DesktopPalette& palette,
                 std::function<void()> onTap)
        : _title(std::move(title)), _subtitle(std::move(subtitle)), _palette(palette), _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        setAttribute(Qt::WA_Hover);
        _caret = new ColorTween(kCaretHoverMs, this, [this] { update(); });
        _caret->setImmediate(_palette.text3);
        const bool hasSubtitle = _subtitle && !_subtitle->isEmpty();
        setAccessibleName(hasSubtitle ? QStringLiteral("%1, %2").arg(_title, *_subtitle) : _title);
        setAccessibleDescription(QStringLiteral("button"));
    }

protected:
    void enterEvent(QEnterEvent*) override { _caret->animateTo(_palette.highlight); }
    void leaveEvent(QEvent*) override { _caret->animateTo(_palette.text3); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt delivers the release to the widget that was pressed, even when the pointer has left
        // it. The rect() test therefore lets the user cancel a click by dragging off the row
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(shape, _palette.fill);

        const QRectF caret(width() - 14 - 16, (height() - 16) / 2.0, 16, 16);
        GlyphIcon::paint(p, caret, Glyph::named(QStringLiteral("caret-right")), GlyphStyle::regular,
                         _caret->value());

        const double left = 14;
        // Text gets what is left of the caret minus a gap of 10. In a row 600 wide the caret
        // starts at 570, so the text may use 570 - 10 - 14 = 546.
        const double available = caret.left() - 10 - left;
        const QFont titleFont = DesktopType::sans(14, std::nullopt, 500).font();
        const QFontMetricsF titleMetrics(titleFont);
        const QString title = titleMetrics.elidedText(_title, Qt::ElideRight, available);
        const double titleWidth = titleMetrics.horizontalAdvance(title);
        p.setFont(titleFont);
        p.setPen(_palette.text);
        p.drawText(QRectF(left, 0, available, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        // A shortened title has used up the line, so the subtitle is drawn only when the title
        // fitted whole. It then shares the remaining width: with 546 available and a title of 120,
        // the subtitle is elided at 426, its leading gap included.
        if (_subtitle && !_subtitle->isEmpty() && title == _title) {
            const QFont subtitleFont = DesktopType::sans(12).font();
            const QString gap = QStringLiteral("   ");
            const double x = left + titleWidth;
            const QString subtitle =
                QFontMetricsF(subtitleFont).elidedText(gap + *_subtitle, Qt::ElideRight, available - titleWidth);
            p.setFont(subtitleFont);
            p.setPen(_palette.text3);
            p.drawText(QRectF(x, 0, available - titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, subtitle);
        }
    }

private:
    QString _title;
    std::optional<QString> _subtitle;
    // A copy taken when the row is built. Rows do not recolour themselves; a theme change replaces
    // them through _rebuild() and _refreshList().
    DesktopPalette _palette;
    std::function<void()> _onTap;
    ColorTween* _caret;
};

} // namespace

// A state code missing from stateNames gives no state rather than an error, and the row then shows
// the city name alone.
CitySuggestion CitySuggestion::fromCatalog(const CatalogueCity& city, const QString& countryName,
                                           const QHash<QString, QString>& stateNames)
{
    const auto state = stateNames.constFind(city.stateCode);
    return CitySuggestion{city.name, countryName, city.latitude, city.longitude,
                          state == stateNames.constEnd() ? std::nullopt : std::optional<QString>(*state)};
}

QStringList CitySelectionScreen::sortedDistricts()
{
    QStringList names;
    for (const SriLankaDistrictPoint& point : sriLankaDistrictPoints())
        names.append(QString::fromUtf8(point.name));
    std::sort(names.begin(), names.end());
    return names;
}

// _build() must come before _refreshList(), which dereferences the list widgets it creates. The
// district lists are filled first because they do not depend on a country and are reused for the
// life of the screen.
CitySelectionScreen::CitySelectionScreen(bool dialog, QWidget* parent, std::shared_ptr<CityCatalogue> catalogue)
    : QWidget(parent), _dialog(dialog), _catalogue(std::move(catalogue))
{
    setObjectName(QStringLiteral("citySelectionScreen"));
    _allDistricts = sortedDistricts();
    _shownDistricts = _allDistricts;
    _build();
    _refreshList();
    new ThemeBinding(this, [this] { _rebuild(); });
}

// Replaces the widgets but not the data: country, cities, filtered rows and the loading flag are
// members and survive, so the final refresh shows the same list in the new colours without loading
// or filtering again.
void CitySelectionScreen::_rebuild()
{
    // Read before the old field goes: after _build(), _search points to a new, empty one.
    const QString query = _search->text();
    PlaceScreenKit::clearChildren(this);
    _build();
    if (_country) {
        // Restoring the text would otherwise emit textChanged and start a needless filter run. A
        // run already pending from before the rebuild still works, since _runFilter() reads the
        // text from the current field when it fires.
        const QSignalBlocker quietCountry(_countryField);
        const QSignalBlocker quietSearch(_search);
        _countryField->setCurrentIndex(_countryField->findData(_country->code));
        _showSearchFor(*_country);
        _search->setText(query);
    }
    _refreshList();
}

// Used after a pick and after a rebuild, because _build() leaves the search row hidden until a
// country is known. The accessible name is copied from the placeholder, so the placeholder has to
// be set first.
void CitySelectionScreen::_showSearchFor(const DesktopCoordinateResolver::BuiltInCountry& country)
{
    const bool districts = country.code == QLatin1String("LK");
    _search->setPlaceholderText(districts ? QStringLiteral("Search districts") : QStringLiteral("Search cities"));
    _search->setAccessibleName(_search->placeholderText());
    _searchRow->setVisible(true);
}

CitySelectionScreen::~CitySelectionScreen()
{
    // The pending callback captures this and would touch _search and the lists, so it is withdrawn
    // before they are destroyed. Zero means no timer is pending.
    if (_debounceTimer)
        AppClock::cancel(_debounceTimer);
}

// False while no country is picked. It decides between the district list and the catalogue list,
// and does not depend on whether the hosted timetable is set up; _selectCity() makes that separate
// test.
bool CitySelectionScreen::_isSriLanka() const { return _country && _country->code == QLatin1String("LK"); }

CitySuggestion CitySelectionScreen::_suggest(const CatalogueCity& city) const
{
    return CitySuggestion::fromCatalog(city, _country ? _country->name : QString(), _stateNames);
}

// Runs at construction and again on each theme change, assigning every widget pointer anew. It
// leaves the screen in its no-country state, so the caller has to restore a selection and then
// call _refreshList().
void CitySelectionScreen::_build()
{
    const DesktopPalette p = DesktopPalette::of(this);
    QVBoxLayout* column = PlaceScreenKit::column(this, p, QStringLiteral("Find your place"), 34,
                                                 QStringLiteral("Close location selection"),
                                                 QStringLiteral("Prayer times, rooted in where you are."),
                                                 [this] { _finishWith(QVariant()); });

    _countryField = new QComboBox;
    _countryField->setObjectName(QStringLiteral("countryField"));
    _countryField->setEditable(true);
    _countryField->setInsertPolicy(QComboBox::NoInsert);
    _countryField->setStyleSheet(fieldStyle(p));
    for (const auto& country : DesktopCoordinateResolver::builtInCountries())
        _countryField->addItem(country.name, country.code);
    // Adding the first item to an empty combo box makes it current. Resetting to -1 leaves the
    // field blank, so the placeholder shows and no country looks chosen.
    _countryField->setCurrentIndex(-1);
    _countryField->lineEdit()->setPlaceholderText(QStringLiteral("Search for a country"));
    _countryField->lineEdit()->addAction(tintedGlyph(QStringLiteral("map-pin"), p.text3), QLineEdit::LeadingPosition);
    _countryField->setAccessibleName(QStringLiteral("Search for a country"));
    _countryField->view()->setMaximumHeight(kCountryMenuHeight);
    _countryField->view()->setStyleSheet(menuStyle(p));
    // Replaces the combo box's default completer, which matches from the start of the name. With
    // MatchContains, typing "lanka" finds "Sri Lanka".
    auto* completer = new QCompleter(_countryField->model(), _countryField);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->popup()->setMaximumHeight(kCountryMenuHeight);
    completer->popup()->setStyleSheet(menuStyle(p));
    _countryField->setCompleter(completer);
    // activated is emitted for a user's choice, not for setCurrentIndex(), so _onCountryPicked()
    // can set the index without calling itself again. The completer reports a name instead of a
    // row, which findText() turns into an index.
    connect(_countryField, &QComboBox::activated, this, [this](int index) { _onCountryPicked(index); });
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& name) { _onCountryPicked(_countryField->findText(name, Qt::MatchExactly)); });
    column->addWidget(_countryField);
    column->addSpacing(12);

    _searchRow = new QWidget;
    auto* searchLayout = new QVBoxLayout(_searchRow);
    // The lower gap belongs to the row itself, so it disappears together with the hidden row and
    // leaves no double space above the list.
    searchLayout->setContentsMargins(0, 0, 0, 12);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("citySearchField"));
    _search->setStyleSheet(fieldStyle(p));
    _search->addAction(tintedGlyph(QStringLiteral("magnifying-glass"), p.text3), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) { _onSearchChanged(text); });
    connect(_search, &QLineEdit::returnPressed, this, [this] {
        const int shown = _isSriLanka() ? int(_shownDistricts.size()) : int(_shownSuggestions.size());
        if (shown > 0)
            _pickDesktop(0);
    });
    searchLayout->addWidget(_search);
    _searchRow->setVisible(false);
    column->addWidget(_searchRow);

    // Three pages take turns here: spinner, message and rows. The first page added is current by
    // default, so the spinner would stay visible if _refreshList() did not choose a page after the
    // build.
    _listArea = new QStackedWidget;
    _loadingView = new QWidget;
    auto* loadingLayout = new QVBoxLayout(_loadingView);
    loadingLayout->addWidget(new DesktopSpinner(p.highlight), 0, Qt::AlignCenter);
    _listArea->addWidget(_loadingView);
    _message = PlaceScreenKit::label(QString(), DesktopType::sans(14), p.text2);
    _message->setObjectName(QStringLiteral("cityListMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _listArea->addWidget(_message);
    _rowsArea = new QScrollArea;
    _rowsArea->setObjectName(QStringLiteral("cityRows"));
    PlaceScreenKit::styleScrollArea(_rowsArea, p);
    _listArea->addWidget(_rowsArea);
    column->addWidget(_listArea, 1);
}

void CitySelectionScreen::selectCountry(const QString& name)
{
    // findText() returns -1 for a name it does not find, and _onCountryPicked() ignores negative
    // indexes.
    _onCountryPicked(_countryField->findText(name, Qt::MatchExactly));
}

// Goes from the row to the stored country code and from there to the built-in entry; nothing
// changes unless both are found. After that the previous country's search and results are dropped
// before the first refresh, so they cannot appear under the new one.
void CitySelectionScreen::_onCountryPicked(int index)
{
    if (index < 0)
        return;
    const auto& countries = DesktopCoordinateResolver::builtInCountries();
    const QString code = _countryField->itemData(index).toString();
    const auto it = std::find_if(countries.begin(), countries.end(),
                                 [&](const auto& country) { return country.code == code; });
    if (it == countries.end())
        return;
    _countryField->setCurrentIndex(index);
    _country = *it;
    // Clearing a non-empty field emits textChanged and schedules a filter run. That run is
    // harmless: with empty text it gives the unfiltered list, and during a load the spinner stays.
    _search->clear();
    _showSearchFor(*_country);
    _shownSuggestions.clear();
    _allCities.clear();
    _stateNames.clear();
    _totalMatches = 0;
    _shownDistricts = _allDistricts;
    // Makes a load still running for the previous country stale, also when the new one is Sri
    // Lanka and starts no load. Example: a first pick takes the counter to 1 and its load to 2;
    // picking Sri Lanka makes it 3, so the answer holding 2 is dropped.
    ++_loadGeneration;
    // A stale load returns without touching the flag, so it has to be reset here or the spinner
    // would stay over the district list.
    _loading = false;
    _refreshList();
    if (!_isSriLanka())
        detached(_loadCitiesForCountry(_country->code), QStringLiteral("City list"));
}

// Fetches cities and states, then hands over to _filterCitiesLocally(), which fills the rows. The
// screen may be destroyed at either co_await, so members are not touched afterwards until self has
// been checked.
QCoro::Task<> CitySelectionScreen::_loadCitiesForCountry(QString code)
{
    QPointer<CitySelectionScreen> self(this);
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _refreshList();
    // A local share keeps the catalogue alive across the awaits even if the screen, and with it
    // _catalogue, is gone.
    std::shared_ptr<CityCatalogue> catalogue = _catalogue;
    QList<CatalogueCity> cities;
    QList<CatalogueState> states;
    bool failed = false;
    try {
        // Both answers have to arrive before either is used. If the states fail after the cities
        // loaded, the whole load counts as failed and _allCities stays empty.
        QList<CatalogueCity> loadedCities = co_await catalogue->citiesOfCountry(code);
        QList<CatalogueState> loadedStates = co_await catalogue->statesOfCountry(code);
        cities = std::move(loadedCities);
        states = std::move(loadedStates);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Error loading cities:" << error.what();
        failed = true;
    }
    // A closed screen or a country picked meanwhile drops the answer.
    if (!self || generation != _loadGeneration)
        co_return;
    _loading = false;
    if (failed) {
        _refreshList();
        co_return;
    }
    // Must be filled before filtering, because _suggest() resolves state codes to names while the
    // rows are made.
    _stateNames.clear();
    for (const CatalogueState& state : states)
        _stateNames.insert(state.isoCode, state.name);
    _allCities = std::move(cities);
    // A search typed while the catalogue loaded is answered now.
    _filterCitiesLocally(_search->text());
}

// Keeps the first kShownLimit matches in catalogue order but counts all of them, so moreLine() can
// tell how many are hidden. With 250 matches, 100 are kept and _totalMatches is 250. An empty
// query skips the name test and takes the count from the list size.
void CitySelectionScreen::_filterCitiesLocally(const QString& query)
{
    if (!_country)
        return;
    QList<CitySuggestion> kept;
    if (query.isEmpty()) {
        _totalMatches = int(_allCities.size());
        for (qsizetype i = 0; i < _allCities.size() && i < kShownLimit; ++i)
            kept.append(_suggest(_allCities.at(i)));
    } else {
        int matches = 0;
        for (const CatalogueCity& city : _allCities) {
            if (!city.name.contains(query, Qt::CaseInsensitive))
                continue;
            if (++matches <= kShownLimit)
                kept.append(_suggest(city));
        }
        _totalMatches = matches;
    }
    _shownSuggestions = std::move(kept);
    _refreshList();
}

// Each keystroke cancels the previous timer, so filtering runs once typing has paused for
// kDebounceMs. The text argument is ignored because _runFilter() reads the field itself.
void CitySelectionScreen::_onSearchChanged(const QString&)
{
    if (_debounceTimer)
        AppClock::cancel(_debounceTimer);
    _debounceTimer = AppClock::singleShot(kDebounceMs, this, [this] {
        // Cleared first, so that neither the next keystroke nor the destructor cancels a timer
        // that has already fired.
        _debounceTimer = 0;
        _runFilter();
    });
}

void CitySelectionScreen::_runFilter()
{
    const QString text = _search->text();
    if (_isSriLanka()) {
        _shownDistricts.clear();
        for (const QString& district : _allDistricts) {
            // Every string contains the empty string, so clearing the search brings back all
            // districts without a special case.
            if (district.contains(text, Qt::CaseInsensitive))
                _shownDistricts.append(district);
        }
        _refreshList();
        return;
    }
    _filterCitiesLocally(text);
}

// The order is a contract: position i here, in shownSubtitles() and in _pickDesktop() means the
// same entry. Sorting or filtering in just one of them would make a click store a different place
// from the one shown.
QStringList CitySelectionScreen::shownTitles() const
{
    if (!_country || _loading)
        return {};
    if (_isSriLanka())
        return _shownDistricts;
    QStringList titles;
    for (const CitySuggestion& suggestion : _shownSuggestions)
        titles.append(suggestion.city);
    return titles;
}

QStringList CitySelectionScreen::shownSubtitles() const
{
    QStringList subtitles;
    if (!_country || _loading || _isSriLanka())
        return subtitles;
    // A missing state becomes an empty string instead of being skipped, which keeps the subtitles
    // aligned with the titles.
    for (const CitySuggestion& suggestion : _shownSuggestions)
        subtitles.append(suggestion.state.value_or(QString()));
    return subtitles;
}

QString CitySelectionScreen::moreLine() const
{
    if (!_country || _loading || _isSriLanka() || _shownSuggestions.isEmpty()
        || _totalMatches <= _shownSuggestions.size())
        return QString();
    // With 250 matches and 100 rows shown the line says 150 more. At exactly 100 matches the check
    // above returns an empty string.
    return QStringLiteral("%1 more. Type a few letters to narrow the list.").arg(_totalMatches - _shownSuggestions.size());
}

// Tested in order: loading has its own view and needs no text, then a missing country, then an
// empty result. The order matters because shownTitles() is also empty in the first two cases.
QString CitySelectionScreen::messageText() const
{
    if (_loading)
        return QString();
    if (!_country)
        return QStringLiteral("Choose a country to explore its cities.");
    if (shownTitles().isEmpty())
        return QStringLiteral("No matches. Try another spelling.");
    return QString();
}

// Chooses the page from the current state and builds new row widgets whenever there are titles.
// The loading and message branches leave the old rows in the hidden scroll area until the next
// list replaces them.
void CitySelectionScreen::_refreshList()
{
    if (_loading) {
        _listArea->setCurrentWidget(_loadingView);
        return;
    }
    const QStringList titles = shownTitles();
    if (titles.isEmpty()) {
        _message->setText(messageText());
        _listArea->setCurrentWidget(_message);
        return;
    }
    const DesktopPalette p = DesktopPalette::of(this);
    const QStringList subtitles = shownSubtitles();
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(6);
    for (int i = 0; i < titles.size(); ++i) {
        const std::optional<QString> subtitle = i < subtitles.size() && !subtitles.at(i).isEmpty()
            ? std::optional<QString>(subtitles.at(i))
            : std::nullopt;
        // The row captures its index, not the place. A click is resolved against the lists at that
        // moment, and _pickDesktop() checks the range again.
        layout->addWidget(new CityPlaceRow(titles.at(i), subtitle, p, [this, i] { _pickDesktop(i); }));
    }
    const QString more = moreLine();
    if (!more.isEmpty()) {
        auto* moreLabel = PlaceScreenKit::label(more, DesktopType::sans(12), p.text3);
        moreLabel->setObjectName(QStringLiteral("cityMoreLine"));
        layout->addSpacing(4);
        layout->addWidget(moreLabel, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height, so a short result stays at the top instead of spreading over the
    // area.
    layout->addStretch(1);
    // The old rows go later: the request may come from a click on one of them.
    if (QWidget* old = _rowsArea->takeWidget())
        old->deleteLater();
    list->setAutoFillBackground(false);
    _rowsArea->setWidget(list);
    _listArea->setCurrentWidget(_rowsArea);
}

// Common entry for row clicks and the Enter key. While _saving is set it does nothing, so a double
// click cannot start a second save.
void CitySelectionScreen::_pickDesktop(int index)
{
    if (!_country || _saving)
        return;
    if (_isSriLanka()) {
        if (index < 0 || index >= _shownDistricts.size())
            return;
        // Districts carry no coordinates here; passing none makes _selectCity() look them up.
        detached(_selectCity(_shownDistricts.at(index), _country->name, std::nullopt, std::nullopt),
                 QStringLiteral("City choice"));
        return;
    }
    if (index < 0 || index >= _shownSuggestions.size())
        return;
    const CitySuggestion& suggestion = _shownSuggestions.at(index);
    // _selectCity() takes its strings by value, so the reference into _shownSuggestions does not
    // have to outlive this call, even if the list is replaced while the coroutine waits.
    detached(_selectCity(suggestion.city, _country->name, suggestion.latitude, suggestion.longitude),
             QStringLiteral("City choice"));
}

// Runs in three stages: look-ups that may fail without stopping the save, one write that must
// succeed, and then signalling and navigation, which need a living screen. If the screen closes
// during a look-up, the place is still stored and the last stage is skipped.
QCoro::Task<> CitySelectionScreen::_selectCity(QString city, QString country, std::optional<double> latitude,
                                               std::optional<double> longitude)
{
    QPointer<CitySelectionScreen> self(this);
    // Read now: the screen may close during the look-ups, and the save still decides by it.
    const bool dialog = _dialog;
    _saving = true;
    ChosenPlace place;
    place.city = city;
    place.country = country;
    place.clearAllCachedDays = true;
    // Everything is looked up first and written last, in one transaction.
    if (latitude && longitude) {
        // Catalogue coordinates fill both fields, while coordinates found by the resolver below
        // fill cityCoordinates alone and leave placeCoordinates empty.
        place.placeCoordinates = CityCoordinates{*latitude, *longitude};
        place.cityCoordinates = place.placeCoordinates;
    } else {
        try {
            const auto repository = sl.get<PrayerTimesRepository>();
            const std::optional<CityCoordinates> found = co_await repository->resolveCoordinates(city, country);
            place.cityCoordinates = found;
        } catch (const std::exception& error) {
            // A failed look-up is logged and the save continues without coordinates. The zone
            // look-up below treats its errors the same way.
            qDebug().noquote() << QStringLiteral("Could not resolve coordinates for %1: %2").arg(city, QString::fromUtf8(error.what()));
        }
    }
    // Without the hosted timetable a Sri Lanka district is computed like any place, with a chosen method.
    const bool sriLanka = isSriLankaCountry(country) && sriLankaTimetableSetUp();
    if (sriLanka) {
        try {
            const std::optional<qint64> zone = co_await fetchPrayerZone(city);
            place.prayerZone = zone;
        } catch (const std::exception& error) {
            qDebug().noquote() << QStringLiteral("Error fetching prayer zone for %1: %2").arg(city, QString::fromUtf8(error.what()));
        }
    }
    try {
        Preferences& preferences = Preferences::instance();
        storeChosenPlace(preferences, place);
        // Onboarding progress is written after the place, so an exception from storeChosenPlace()
        // skips it and the step does not advance. The dialog form leaves it untouched.
        if (!dialog)
            preferences.setInt(QStringLiteral("onboarding_step"), kOnboardingStepAfterPlace);
    } catch (const std::exception& error) {
        // Nothing of the new place was stored; the previous one stands.
        detached(CrashReporter::recordNonFatal(error, QString(), QStringLiteral("City selection save failed")));
        if (self) {
            // Lets the user pick again after the error; without this, _pickDesktop() would ignore
            // further clicks.
            _saving = false;
            ToastService::show(this, QStringLiteral("Could not save this place. Please try again."),
                               DesktopPalette::of(this).negative);
        }
        co_return;
    }
    if (!self)
        co_return;
    // Raised after the write, so a listener that reads the preferences in response finds the new
    // place.
    PrayerSettingsSignal::raiseFrom(this);
    // With the hosted timetable there is no method to choose: the dialog closes with true, and
    // onboarding goes straight to the summary if a factory has been set.
    if (sriLanka) {
        if (_dialog)
            _finishWith(true);
        else if (Navigator* navigator = Navigator::of(this); navigator && CalculationMethodSelectionScreen::onboardingSummaryFactory())
            detached(navigator->push(PageTransitions::journeyStep(CalculationMethodSelectionScreen::onboardingSummaryFactory()())));
        _saving = false;
        co_return;
    }
    if (!_dialog) {
        if (Navigator* navigator = Navigator::of(this))
            detached(navigator->push(PageTransitions::journeyStep(new CalculationMethodSelectionScreen(city, country, false))));
        // Released as soon as the next step is pushed, so a user who comes back to this screen can
        // choose another place.
        _saving = false;
        co_return;
    }
    // _saving stays set while the method dialog is open, which blocks further picks underneath it.
    const std::optional<bool> chosen = co_await showCalculationMethodDialog(this, city, country);
    if (!self)
        co_return;
    _saving = false;
    // Closing the method dialog without a choice gives none, yet the place is already stored, so
    // the result falls back to true.
    _finishWith(chosen.value_or(true));
}

void CitySelectionScreen::_finishWith(const QVariant& result) { PlaceScreenKit::closeRoute(this, result); }

void CitySelectionScreen::paintEvent(QPaintEvent*) { PlaceScreenKit::paintBackground(this, _dialog); }

QCoro::Task<bool> showCitySelectionDialog(QWidget* context)
{
    auto* screen = new CitySelectionScreen(true);
    const QVariant result = co_await PlaceScreenKit::showDialog(context, screen, CitySelectionScreen::dialogSize);
    // The close button finishes with an invalid QVariant, whose type is not Bool, so the caller
    // gets false; QVariant(true) gives true. Testing the type first keeps other values from being
    // converted to a yes.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}
