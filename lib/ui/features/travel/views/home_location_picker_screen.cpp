/*
 * Lets the user choose a home by moving a map under a fixed pin, by searching or by asking for the
 * current position, and returns the point with a label. Map events and search results go through
 * _onMapEvent(), which records the point, marks it as chosen and starts a delayed address look-up;
 * _refresh() then brings the widgets in line with the flags. pick() pushes the screen and waits
 * for the values that _confirm() pops. Work that awaits checks a QPointer before it goes on,
 * because the screen can be closed meanwhile.
 */
#include "ui/features/travel/views/home_location_picker_screen.h"

#include "app/service_locator.h"
#include "data/repositories/travel_mode_repository.h"
#include "data/services/desktop_coordinate_resolver.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Callers ask for the colours at each paint or refresh and do not keep them, so a theme change
// needs no more than a repaint and a refresh.
AppThemeColors pickerColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// A raised 44 × 44 card with a centred glyph, or a spinner while busy.
class PickerFloatingButton final : public TapArea {
public:
    PickerFloatingButton(const QString& glyph, const QString& name, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _glyph(glyph)
    {
        setAccessibleName(name);
        setFixedSize(44, 44);
        _spinner = new DesktopSpinner(QColor(), this);
        // The same square in which paintEvent() draws the glyph, centred in 44 px: 12 + 20 + 12.
        _spinner->setGeometry(12, 12, 20, 20);
        _spinner->hide();
    }
    void setBusy(bool busy)
    {
        _busy = busy;
        _spinner->setVisible(busy);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors colors = pickerColors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn 2 px inside the widget on each side, because painting is clipped at the widget's
        // edge and the shadow needs some room. A 44 px button thus shows a 40 px card.
        Painting::boxShadow(p, QRectF(rect()).adjusted(2, 2, -2, -2), 12, {QColor(0, 0, 0, 40), QPointF(0, 2), 6, 0});
        Painting::roundedBox(p, QRectF(rect()).adjusted(2, 2, -2, -2), 12, colors.backgroundCard);
        if (!_busy)
            GlyphIcon::paint(p, QRectF(12, 12, 20, 20), Glyph::named(_glyph), GlyphStyle::regular, colors.textPrimary);
    }

private:
    QString _glyph;
    bool _busy = false;
    DesktopSpinner* _spinner;
};

// The pin: its tip marks the map centre; the pointer passes through it.
class PickerPin final : public QWidget {
public:
    PickerPin()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(52, 52);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A translucent black copy, slightly smaller and shifted down, goes first so that it shows
        // as a shadow behind the coloured pin.
        GlyphIcon::paint(p, QRectF(1, 3, 50, 50), Glyph::named(QStringLiteral("map-pin")), GlyphStyle::fill,
                         QColor(0, 0, 0, 60));
        GlyphIcon::paint(p, QRectF(0, 0, 52, 52), Glyph::named(QStringLiteral("map-pin")), GlyphStyle::fill,
                         pickerColors(this).primary);
    }
};

// The search field's raised card.
class PickerSearchCard final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        Painting::boxShadow(p, box, 12, {QColor(0, 0, 0, 40), QPointF(0, 2), 6, 0});
        Painting::roundedBox(p, box, 12, pickerColors(this).backgroundCard);
    }
};

// A panel on the card colour with rounded top corners and a shadow above it.
class PickerBottomBar final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        Painting::boxShadow(p, r.adjusted(0, 6, 0, 20), 22, {QColor(0, 0, 0, 45), QPointF(0, -2), 12, 0});
        QPainterPath panel;
        // The shape reaches 24 px below the widget, more than the corner radius of 22, so the
        // rounded bottom corners are clipped away and only the top ones show.
        panel.addRoundedRect(r.adjusted(0, 0, 0, 24), 22, 22);
        p.fillPath(panel, pickerColors(this).backgroundCard);
    }
};

} // namespace

HomeLocationPickerScreen::Platform HomeLocationPickerScreen::Platform::desktop()
{
    // The geocoder is made now, while the position service and the preferences are looked up when
    // their call runs. The coroutine lambdas capture nothing: captures live in the lambda object,
    // not in the coroutine's frame, and could be gone after a suspension.
    Platform platform{Geocoder::desktop(), []() -> QCoro::Task<std::optional<CityCoordinates>> {
                          std::optional<CityCoordinates> position = co_await sl.get<TravelModeRepository>()->getCurrentPosition();
                          co_return position;
                      }, {}, {}};
    platform.storedPlace = [] { return readStoredUserPlace(Preferences::instance()); };
    platform.findCity = [](QString city, QString country) -> QCoro::Task<std::optional<CityCoordinates>> {
        // Lives in the coroutine's frame, so it lasts until the awaited look-up has finished.
        DesktopCoordinateResolver resolver;
        std::optional<CityCoordinates> found = co_await resolver.coordinatesFor(city, country);
        co_return found;
    };
    return platform;
}

// Opens at one of three places: the given point, which counts as chosen; the stored city, which
// does not; or, with neither, the current position asked for when the screen is first shown. A
// latitude without a longitude, or the reverse, counts as no point.
HomeLocationPickerScreen::HomeLocationPickerScreen(std::optional<double> initialLatitude,
                                                   std::optional<double> initialLongitude,
                                                   std::optional<QString> initialLabel, Platform platform,
                                                   QWidget* parent)
    : QWidget(parent)
    , _platform(std::move(platform))
{
    setObjectName(QStringLiteral("HomeLocationPickerScreen"));
    const std::optional<StoredUserPlace> stored = _platform.storedPlace ? _platform.storedPlace() : std::nullopt;
    // Kept even when an initial point is given, since _search() uses the country for a city typed
    // without one.
    if (stored)
        _storedCountry = stored->country;
    if (initialLatitude && initialLongitude) {
        _pinLatitude = *initialLatitude;
        _pinLongitude = *initialLongitude;
        _label = initialLabel.value_or(QString());
        _chosen = true;
    } else if (stored) {
        // Near the user's own city rather than anywhere else; the point is not chosen yet.
        _pinLatitude = stored->coordinates.latitude;
        _pinLongitude = stored->coordinates.longitude;
    } else {
        _locateAtFirstFrame = true;
    }
    _map = new SlippyMapView(this);
    _map->setCamera(_pinLatitude, _pinLongitude, initialZoom);
    // Connected after the camera is set, so an event from that call cannot mark the opening point
    // as chosen.
    connect(_map, &SlippyMapView::mapEvent, this, &HomeLocationPickerScreen::_onMapEvent);

    _pin = new PickerPin;
    _pin->setParent(this);

    _topBar = new QWidget(this);
    auto* top = new QHBoxLayout(_topBar);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    // Pops without a result; pick() takes an answer with no entries as nothing chosen.
    top->addWidget(new PickerFloatingButton(QStringLiteral("arrow-left"), QStringLiteral("Back"), [this] {
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->canPop())
            navigator->pop();
    }));
    auto* field = new PickerSearchCard;
    field->setObjectName(QStringLiteral("pickerSearchField"));
    field->setFixedHeight(44);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(14, 0, 4, 0);
    _searchField = new QLineEdit;
    _searchField->setPlaceholderText(QStringLiteral("Search city or address…"));
    _searchField->setFrame(false);
    _searchField->setAccessibleName(QStringLiteral("Search city or address"));
    // Return and the search button start the same search. A signal handler cannot await, so the
    // task is handed to detached().
    connect(_searchField, &QLineEdit::returnPressed, this,
            [this] { detached(_search(_searchField->text()), QStringLiteral("home search")); });
    fieldRow->addWidget(_searchField, 1);
    _searchAction = new PickerFloatingButton(QStringLiteral("magnifying-glass"), QStringLiteral("Search"),
                                             [this] { detached(_search(_searchField->text()), QStringLiteral("home search")); });
    // Replaces the 44 px set by the button's constructor, leaving 2 px above and below inside the
    // 44 px field.
    _searchAction->setFixedSize(40, 40);
    fieldRow->addWidget(_searchAction);
    top->addWidget(field, 1);

    _locate = new PickerFloatingButton(QStringLiteral("gps-fix"), QStringLiteral("My location"),
                                       [this] { detached(_goToCurrentLocation(), QStringLiteral("my location")); });
    _locate->setParent(this);

    _attribution = new QLabel(QStringLiteral("© OpenStreetMap"), this);
    StyledText::apply(_attribution, AppTypography::_base(400, 10.5), QColor(0xFF333333));
    _attribution->setContentsMargins(6, 2, 6, 2);
    // A child widget does not fill its background by default; without this the Window colour set
    // below would not be seen over the map.
    _attribution->setAutoFillBackground(true);
    QPalette attributionPalette = _attribution->palette();
    attributionPalette.setColor(QPalette::Window, QColor(255, 255, 255, 200));
    _attribution->setPalette(attributionPalette);

    _bottomBar = new PickerBottomBar;
    _bottomBar->setParent(this);
    auto* bar = new QVBoxLayout(_bottomBar);
    bar->setContentsMargins(20, 18, 20, 20);
    bar->setSpacing(10);
    // This row and the resolving row stay empty here; the theme binding below fills them.
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(8);
    _resolvingRow = new QWidget;
    auto* resolvingLine = new QHBoxLayout(_resolvingRow);
    resolvingLine->setContentsMargins(0, 0, 0, 0);
    _labelText = new QLabel;
    // The text can come from the geocoder or the caller. With automatic detection QLabel could
    // read markup characters in it as rich text.
    _labelText->setTextFormat(Qt::PlainText);
    _labelText->setObjectName(QStringLiteral("pickerLabel"));
    _labelText->setWordWrap(true);
    bar->addLayout(headingRow);
    bar->addWidget(_resolvingRow);
    bar->addWidget(_labelText);
    auto* confirm = new AppButton(QStringLiteral("Confirm Location"), [this] { _confirm(); });
    confirm->setIcon(Glyph::named(QStringLiteral("check")));
    confirm->setFullWidth(true);
    bar->addWidget(confirm);
    _confirmButton = confirm;

    // Made after all the widgets, because the callback ends in _refresh(), which uses the buttons,
    // the label and, through _layoutOverlay(), the whole overlay.
    new ThemeBinding(this, [this, headingRow, resolvingLine, field] {
        const AppThemeColors colors = pickerColors(this);
        // Empties the row first, so that another run replaces the widgets and does not add a
        // second set. takeAt() hands over the layout item only; the widget still belongs to its
        // parent and has to be deleted separately.
        while (QLayoutItem* item = headingRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto* house = new GlyphIcon(Glyph::named(QStringLiteral("house")), 18);
        house->setColor(colors.primary);
        headingRow->addWidget(house);
        auto* heading = new QLabel(QStringLiteral("Set as home"));
        StyledText::apply(heading, AppTypography::_base(600, 12.5), colors.textSecondary);
        headingRow->addWidget(heading, 1);
        while (QLayoutItem* item = resolvingLine->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto* spinner = new DesktopSpinner(colors.primary);
        spinner->setFixedSize(16, 16);
        resolvingLine->addWidget(spinner);
        auto* finding = new QLabel(QStringLiteral("Finding address…"));
        StyledText::apply(finding, AppTypography::_base(400, 14), colors.textSecondary);
        resolvingLine->addWidget(finding, 1);
        QPalette fieldPalette = _searchField->palette();
        fieldPalette.setColor(QPalette::Text, colors.textPrimary);
        // Lets the card painted by PickerSearchCard show through the line edit.
        fieldPalette.setColor(QPalette::Base, Qt::transparent);
        fieldPalette.setColor(QPalette::PlaceholderText, colors.textTertiary);
        _searchField->setPalette(fieldPalette);
        _searchField->setFont(AppTypography::_base(400, 15).font());
        field->setAutoFillBackground(false);
        _refresh();
    });
    _refresh();
}

// An address look-up may still be waiting, and its callback uses this screen. The id is 0 when
// none is.
HomeLocationPickerScreen::~HomeLocationPickerScreen() { AppClock::cancel(_addressTimer); }

QCoro::Task<std::optional<HomeLocation>> HomeLocationPickerScreen::pick(QWidget* page, std::optional<HomeLocation> current)
{
    Navigator* navigator = Navigator::of(page);
    if (!navigator)
        co_return std::nullopt;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> label;
    if (current) {
        latitude = current->latitude;
        longitude = current->longitude;
        if (!current->label.isEmpty())
            label = current->label;
    }
    auto* picker = new HomeLocationPickerScreen(latitude, longitude, label);
    const QVariant answer = co_await navigator->push(Route::page(picker, {QStringLiteral("HomeLocationPickerScreen"), {}}));
    // An answer that holds no map converts to an empty one. The keys read below have to match
    // those written by _confirm(), as a missing one would silently give 0 or an empty label.
    const QVariantMap chosen = answer.toMap();
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return HomeLocation{chosen.value(QStringLiteral("lat")).toDouble(), chosen.value(QStringLiteral("lng")).toDouble(),
        chosen.value(QStringLiteral("label")).toString()};
}

void HomeLocationPickerScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _layoutOverlay();
    if (_locateAtFirstFrame) {
        // Cleared before the request starts, so showing the screen again does not ask for the
        // position a second time.
        _locateAtFirstFrame = false;
        detached(_getInitialLocation(), QStringLiteral("home picker location"));
    }
}

void HomeLocationPickerScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _layoutOverlay();
}


void HomeLocationPickerScreen::_layoutOverlay()
{
    _map->setGeometry(rect());
    const QSize pin = _pin->size();
    // The sum comes to height / 2 - 48, which puts the map centre 48 px down the 52 px square. At
    // a height of 600 the pin covers 252 to 304 and marks 300.
    _pin->move(width() / 2 - pin.width() / 2, height() / 2 - pin.height() / 2 - 44 + pin.height() / 2 - 4);
    _topBar->setGeometry(16, 16, width() - 32, 44);
    const int barHeight = _bottomBar->sizeHint().height();
    _bottomBar->setGeometry(0, height() - barHeight, width(), barHeight);
    // The button ends 42 px above the bar, which leaves room for the attribution just over it.
    // With a height of 600 and a bar of 150 it covers 364 to 408, and the bar begins at 450.
    _locate->move(width() - 16 - _locate->width(), height() - barHeight - 16 - _locate->height() - 26);
    _attribution->adjustSize();
    _attribution->move(width() - 8 - _attribution->width(), height() - barHeight - _attribution->height() - 4);
    // The widget raised last lies on top, so the bottom bar covers whatever overlaps it. The map
    // is not raised and stays beneath them all.
    _topBar->raise();
    _pin->raise();
    _locate->raise();
    _attribution->raise();
    _bottomBar->raise();
}

QString HomeLocationPickerScreen::shownLabel() const
{
    // The stored city moves the pin without choosing anything, so _chosen decides here and not the
    // coordinates.
    if (!_chosen)
        return QStringLiteral("Move the map or search to choose your home");
    return _label.isEmpty() ? QStringLiteral("Move the map to position the pin") : _label;
}

void HomeLocationPickerScreen::_refresh()
{
    const AppThemeColors colors = pickerColors(this);
    _resolvingRow->setVisible(_resolving);
    _labelText->setVisible(!_resolving);
    StyledText::apply(_labelText, AppTypography::_base(600, 15), _label.isEmpty() ? colors.textSecondary : colors.textPrimary);
    _labelText->setText(shownLabel());
    // Limits a long address to two lines, plus 2 px. It is measured after the style is applied,
    // because the line height comes from the label's own font; at 18 px a line the limit is 38.
    _labelText->setMaximumHeight(QFontMetrics(_labelText->font()).lineSpacing() * 2 + 2);
    // The casts hold because the constructor makes both widgets as PickerFloatingButton.
    static_cast<PickerFloatingButton*>(_locate)->setBusy(_locating);
    static_cast<PickerFloatingButton*>(_searchAction)->setBusy(_searching);
    _confirmButton->setEnabled(_chosen);
    _confirmButton->setToolTip(_chosen ? QString() : QStringLiteral("Choose a point first: move the map, search, or use your location"));
    // The bar's preferred height depends on the rows and the text just set, and the button and the
    // attribution are placed from that height.
    _layoutOverlay();
}

QCoro::Task<> HomeLocationPickerScreen::_getInitialLocation() { co_await _goToCurrentLocation(); }

QCoro::Task<> HomeLocationPickerScreen::_goToCurrentLocation()
{
    const QPointer<HomeLocationPickerScreen> self(this);
    _locating = true;
    _refresh();
    std::optional<CityCoordinates> position;
    try {
        const std::optional<CityCoordinates> read = co_await _platform.currentPosition();
        position = read;
    } catch (...) {
        // The busy state is cleared before the exception goes on to the caller; otherwise the
        // button would keep its spinner.
        if (self) {
            _locating = false;
            _refresh();
        }
        throw;
    }
    if (!self)
        co_return;
    // Without a position the map stays where it is and only the spinner goes.
    if (position)
        _map->moveTo(position->latitude, position->longitude, locatedZoom);
    _locating = false;
    _refresh();
}

// Delays the address look-up until the map rests. Each event stops the waiting timer, a move
// starts no new one, and an end of movement does, so a long drag leads to one look-up,
// addressDelayMs after its end. The confirm button is not updated here; that happens at the next
// _refresh(), which the look-up brings.
void HomeLocationPickerScreen::_onMapEvent(SlippyMapView::EventKind kind, double latitude, double longitude)
{
    if (kind == SlippyMapView::EventKind::other)
        return;
    _chosen = true;
    _pinLatitude = latitude;
    _pinLongitude = longitude;
    AppClock::cancel(_addressTimer);
    _addressTimer = 0;
    if (kind != SlippyMapView::EventKind::move) {
        _addressTimer = AppClock::singleShot(addressDelayMs, this, [this, latitude, longitude] {
            // The timer has fired, so its id is forgotten and not cancelled later.
            _addressTimer = 0;
            detached(_reverseGeocode(latitude, longitude), QStringLiteral("address look-up"));
        });
    }
}

// Replaces the label by the address of the point. A failed request gives the coordinates with five
// decimals; an answer without placemarks leaves the label empty, for which shownLabel() has its
// own text.
QCoro::Task<> HomeLocationPickerScreen::_reverseGeocode(double latitude, double longitude)
{
    const QPointer<HomeLocationPickerScreen> self(this);
    _resolving = true;
    _label.clear();
    _refresh();
    // A copy of its own, so the geocoder outlasts the await even if the screen and its _platform
    // are destroyed.
    const std::shared_ptr<Geocoder> geocoder = _platform.geocoder;
    QList<Placemark> placemarks;
    bool failed = false;
    try {
        QList<Placemark> answered = co_await geocoder->placemarkFromCoordinates(latitude, longitude);
        placemarks = std::move(answered);
    } catch (const std::exception&) {
        // Only noted here; the label is a member and may be set only after the check of self
        // below.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        _label = coordinatesLabel(latitude, longitude, 5);
    else if (!placemarks.isEmpty())
        _label = placemarkLabel(placemarks.first());
    _resolving = false;
    _refresh();
}

QCoro::Task<> HomeLocationPickerScreen::_search(QString query)
{
    // Blank input ends the search before any state or focus has changed.
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return;
    const QPointer<HomeLocationPickerScreen> self(this);
    _searchField->clearFocus();
    _searching = true;
    _refresh();
    // "City" (in the user's country) or "City, Country" is looked up in the app's catalogue first.
    std::optional<CityCoordinates> inCatalogue;
    if (_platform.findCity) {
        const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
        // Splits at the first comma. "Lyon" is paired with the stored country; in "Lyon, France"
        // the comma is at 4, which gives "Lyon" and, after trimming, "France". The geocoder later
        // gets the whole text, so longer addresses lose nothing.
        const QString city = comma < 0 ? trimmed : trimmed.left(comma).trimmed();
        const QString country = comma < 0 ? _storedCountry : trimmed.mid(comma + 1).trimmed();
        try {
            const std::optional<CityCoordinates> answered = co_await _platform.findCity(city, country);
            inCatalogue = answered;
        } catch (const std::exception&) {
            // An unreadable catalogue leaves the search to the geocoder.
        }
        if (!self)
            co_return;
    }
    QList<GeoLocation> found;
    bool failed = false;
    if (inCatalogue) {
        // Put in the same list the geocoder fills, so both sources share the handling below. A hit
        // here skips the geocoder altogether.
        found.append(GeoLocation{inCatalogue->latitude, inCatalogue->longitude});
    } else {
        const std::shared_ptr<Geocoder> geocoder = _platform.geocoder;
        try {
            QList<GeoLocation> answered = co_await geocoder->locationFromAddress(trimmed);
            found = std::move(answered);
        } catch (const std::exception&) {
            failed = true;
        }
        if (!self)
            co_return;
    }
    if (failed) {
        _showSnack(QStringLiteral("Could not find \"%1\". Try \"City, Country\".").arg(trimmed));
    } else if (found.isEmpty()) {
        _showSnack(QStringLiteral("No results for \"%1\"").arg(trimmed));
    } else {
        // The first location, at the opening zoom, then its address as for a map at rest.
        _map->moveTo(found.first().latitude, found.first().longitude, initialZoom);
        // Called directly so that the result counts as chosen and gets its address looked up. The
        // centre is read back from the map, so the stored point is the one under the pin.
        _onMapEvent(SlippyMapView::EventKind::moveEnd, _map->centreLatitude(), _map->centreLongitude());
    }
    _searching = false;
    _refresh();
}

void HomeLocationPickerScreen::_showSnack(const QString& message)
{
    SnackBar::show(this, message, pickerColors(this).error);
}

void HomeLocationPickerScreen::_confirm()
{
    if (!_chosen)
        return;
    // Falls back to four decimals while no address is known, so a confirmed home does not end up
    // without a label.
    const QString label = _label.isEmpty() ? coordinatesLabel(_pinLatitude, _pinLongitude, 4) : _label;
    const QVariantMap result{{QStringLiteral("lat"), _pinLatitude}, {QStringLiteral("lng"), _pinLongitude},
        {QStringLiteral("label"), label}};
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop(result);
}

// Keeps trailing zeros: 48.2 and -1.5 with four decimals give "48.2000, -1.5000".
QString HomeLocationPickerScreen::coordinatesLabel(double latitude, double longitude, int decimals)
{
    return QString::number(latitude, 'f', decimals) + QStringLiteral(", ") + QString::number(longitude, 'f', decimals);
}

QString HomeLocationPickerScreen::placemarkLabel(const Placemark& placemark)
{
    QStringList parts;
    for (const QString& part : {placemark.name, placemark.street, placemark.locality, placemark.administrativeArea,
             placemark.country}) {
        // Empty parts and exact repeats are dropped, as a name can equal the street. "Main Road",
        // "Main Road", "Lyon", "" and "France" become "Main Road, Lyon, France". If nothing is
        // left the result is empty, which the screen treats as having no label.
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty() && !parts.contains(trimmed))
            parts.append(trimmed);
    }
    return parts.join(QStringLiteral(", "));
}
