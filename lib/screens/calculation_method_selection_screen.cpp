/*
 * Shows one day's prayer times under several calculation methods and lets the user choose one. The
 * constructor builds the frame and starts loadComparison(), which shows a spinner and then swaps
 * the body for cards or an error view with a retry. Clicking a card only marks it and gives the
 * button its handler. The button stores the method with the place, raises the settings signal, and
 * then closes the dialog or goes on to the onboarding summary. The selection and the records
 * belong to the screen, so they outlast a rebuild of its widgets.
 */
#include "screens/calculation_method_selection_screen.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "utils/sri_lanka_districts.h"

#include "app/service_locator.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/services/prayer_settings_signal.h"
#include "domain/models/prayer_names.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/page_transitions.h"
#include "platform/preferences/preferences.h"
#include "screens/place_screen_kit.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "utils/iso_time.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kMethodKey = QStringLiteral("prayer_calculation_method");
constexpr int kCalculationMethodCardGap = 10;

// The function is empty until a factory is set, and _selectMethod() tests for that before it
// navigates.
CalculationMethodSelectionScreen::SummaryFactory& summaryFactory()
{
    static CalculationMethodSelectionScreen::SummaryFactory factory;
    return factory;
}

} // namespace

// One method's card: its name, the five times and a selection mark. A click
// anywhere on it selects the method.
class CalculationMethodCard final : public QWidget {
public:
    // The palette is copied and not updated later; _build() makes new cards when the theme
    // changes.
    CalculationMethodCard(const PrayerDayRecord& record, int methodId, const DesktopPalette& p, std::function<void(int)> onSelect)
        : _methodId(methodId), _palette(p), _onSelect(std::move(onSelect))
    {
        setCursor(Qt::PointingHandCursor);
        const QString name = record.text("method_name");
        setAccessibleName(name);
        setObjectName(QStringLiteral("methodCard%1").arg(methodId));

        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        // A long name wraps, so that the card (border and mark) fits a phone-wide window.
        QLabel* title = PlaceScreenKit::label(name, DesktopType::sans(15, std::nullopt, 600), p.text);
        title->setObjectName(QStringLiteral("methodName"));
        title->setWordWrap(true);
        column->addWidget(title);
        auto* times = new WrapLayout(nullptr, 18, 4);
        for (const char* prayer : PrayerNames::daily) {
            // The lowercased name is the record's field: for a prayer named "Fajr" the time is
            // read from "fajr" and the label is called "time_fajr".
            const QString key = QString::fromLatin1(prayer).toLower();
            const QString entry = QStringLiteral("%1  %2")
                                      .arg(QString::fromLatin1(prayer),
                                           CalculationMethodSelectionScreen::timeText(record.text(key.toStdString())));
            auto* label = PlaceScreenKit::label(entry, DesktopType::numeral(13, 400), p.text2);
            label->setObjectName(QStringLiteral("time_%1").arg(key));
            times->addWidget(label);
        }
        column->addLayout(times);
        row->addLayout(column, 1);
        _mark = new GlyphIcon(Glyph::named(QStringLiteral("circle")), 22);
        row->addWidget(_mark, 0, Qt::AlignVCenter);

        _card = new DesktopCard(content);
        _card->setPadding(QMargins(18, 14, 18, 14));
        _card->setRadius(14);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_card);
        // Comes last because it styles both _mark and _card, which must exist by then.
        setSelected(false);
    }

    int methodId() const { return _methodId; }
    bool isSelected() const { return _selected; }

    // Changes only the flag and the look. It does not call _onSelect, so the screen can mark cards
    // without starting another selection.
    void setSelected(bool selected)
    {
        _selected = selected;
        _mark->setGlyph(Glyph::named(selected ? QStringLiteral("check-circle") : QStringLiteral("circle")));
        _mark->setFill(selected);
        _mark->setColor(selected ? _palette.highlight : _palette.text3);
        _card->setColor(selected ? std::optional<QColor>(_palette.highlightSoft) : std::nullopt);
        _card->setBorderColor(selected ? std::optional<QColor>(_palette.highlight) : std::nullopt);
        _card->setBorderWidth(selected ? 1.5 : 1);
        _card->update();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the card, so a press can be abandoned by dragging off it
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onSelect)
            _onSelect(_methodId);
    }

private:
    int _methodId;
    DesktopPalette _palette;
    std::function<void(int)> _onSelect;
    GlyphIcon* _mark;
    DesktopCard* _card;
    bool _selected = false;
};

void CalculationMethodSelectionScreen::setOnboardingSummaryFactory(SummaryFactory factory)
{
    summaryFactory() = std::move(factory);
}

const CalculationMethodSelectionScreen::SummaryFactory& CalculationMethodSelectionScreen::onboardingSummaryFactory()
{
    return summaryFactory();
}

CalculationMethodSelectionScreen::CalculationMethodSelectionScreen(QString city, QString country, bool dialog,
                                                                   QWidget* parent)
    : QWidget(parent), _city(std::move(city)), _country(std::move(country)), _dialog(dialog)
{
    setObjectName(QStringLiteral("calculationMethodSelectionScreen"));
    if (_dialog) {
        // Only a stored choice is preselected, and only in the dialog.
        try {
            // Set before _build(), so the button has its handler from the start and the matching
            // card is marked when the list arrives.
            if (const auto stored = Preferences::instance().getInt(kMethodKey))
                _selected = int(*stored);
        } catch (const std::exception& error) {
            qDebug().noquote() << "[MethodSelection] Could not read the stored method:" << error.what();
        }
    }
    _build();
    // Colours are copied into the widgets, so a theme change rebuilds them all. The load state,
    // records and selection are kept, and no new fetch is needed.
    new ThemeBinding(this, [this] { _build(); });
    // Must follow _build(): loading begins with _rebuildBody(), which needs the body layout and
    // the button.
    detached(loadComparison(), QStringLiteral("Calculation method comparison"));
}

std::optional<int> CalculationMethodSelectionScreen::methodOf(const PrayerDayRecord& record)
{
    // Accepts only a JSON integer. A missing field, or a text such as "3", gives none, and
    // _listView() then leaves the record out.
    const auto it = record.toJson().find("method");
    if (it == record.toJson().end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int>();
}

QString CalculationMethodSelectionScreen::timeText(const QString& isoTime)
{
    if (const auto parsed = parseIsoDateTime(isoTime))
        return DesktopClock::time(parsed->time);
    // Reached when the ISO parser gives nothing: the part after the T is read as a 24-hour time. A
    // text ending in "T17:05" gives "5:05 PM", while one ending in "T24:10" is no valid time and
    // comes back as "24:10". Without a T the text is returned whole.
    const qsizetype t = isoTime.indexOf(QLatin1Char('T'));
    if (t < 0)
        return isoTime;
    const QString clock = isoTime.mid(t + 1).trimmed();
    const QTime time = QTime::fromString(clock, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return clock;
    // The locale is fixed to English so that the AM or PM text does not follow the system
    // language.
    return QLocale(QLocale::English).toString(time, QStringLiteral("h:mm AP"));
}

void CalculationMethodSelectionScreen::_build()
{
    const DesktopPalette p = DesktopPalette::of(this);
    PlaceScreenKit::clearChildren(this);
    // The old body belonged to the widgets just cleared. Without this reset _rebuildBody() would
    // still treat it as the body on show.
    _body = nullptr;

    QVBoxLayout* column = PlaceScreenKit::column(
        this, p, QStringLiteral("A rhythm for your city"), 32, QStringLiteral("Close calculation methods"),
        QStringLiteral("Choose the calculation method recommended in %1.").arg(_city),
        [this] { PlaceScreenKit::closeRoute(this); });

    if (isSriLankaCountry(_country)) {
        // Only reached without the hosted timetable: say why a method is asked for.
        QLabel* note = PlaceScreenKit::label(
            NotSetUp::sentence(QStringLiteral("The official Sri Lanka timetable"))
                + QStringLiteral(" Prayer times are calculated here with the method you choose."),
            DesktopType::sans(13), p.text2);
        note->setObjectName(QStringLiteral("sriLankaTimetableNote"));
        note->setWordWrap(true);
        column->addWidget(note);
        column->addSpacing(8);
    }
    // Only the content of this layout changes between spinner, error view and list; the heading
    // and the button stay in place.
    _bodyHost = new QVBoxLayout;
    _bodyHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bodyHost, 1);
    column->addSpacing(16);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    _useButton = new DesktopButton(QStringLiteral("Use this method"));
    _useButton->setAccessibleName(QStringLiteral("Use this method"));
    actions->addWidget(_useButton);
    column->addLayout(actions);
    _rebuildBody();
}

void CalculationMethodSelectionScreen::_rebuildBody()
{
    // These cards sit inside the body being replaced; _listView() fills the list again when there
    // are records to show.
    _cards.clear();
    if (_body) {
        // Later: the request may come from a button inside the old body.
        _body->hide();
        // The deletion waits for the event loop, and hiding the body first keeps the old and new
        // ones from showing together until then.
        _body->deleteLater();
    }
    // Loading is tested first, so the spinner replaces whatever the previous load left. An answer
    // without records is treated like a failure and gets the retry view.
    if (_loading) {
        auto* view = new QWidget;
        auto* layout = new QVBoxLayout(view);
        layout->addWidget(new DesktopSpinner(DesktopPalette::of(this).highlight), 0, Qt::AlignCenter);
        _body = view;
    } else if (_error || _records.isEmpty()) {
        _body = _errorView();
    } else {
        _body = _listView();
    }
    _bodyHost->addWidget(_body);
    // The handler depends on the selection, not on the load: a preselected method can be used
    // while the comparison is still loading or after it failed.
    if (_selected)
        _useButton->setOnPressed([this] { _useSelected(); });
    else
        _useButton->setOnPressed(nullptr);
}

QWidget* CalculationMethodSelectionScreen::_errorView()
{
    const DesktopPalette p = DesktopPalette::of(this);
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("methodErrorView"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("warning-circle")), 32);
    icon->setColor(p.text3);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto* message = PlaceScreenKit::label(QStringLiteral("We couldn’t work out times for %1.").arg(_city),
                                DesktopType::sans(16, std::nullopt, 600), p.text);
    message->setAlignment(Qt::AlignHCenter);
    message->setWordWrap(true);
    layout->addWidget(message);
    layout->addSpacing(6);
    auto* hint = PlaceScreenKit::label(QStringLiteral("Try again, or go back and choose a nearby city."), DesktopType::sans(14),
                             p.text2);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addSpacing(16);
    auto* retry = new DesktopButton(QStringLiteral("Try again"), [this] {
        detached(loadComparison(), QStringLiteral("Calculation method comparison"));
    });
    retry->setAccessibleName(QStringLiteral("Try again"));
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

QWidget* CalculationMethodSelectionScreen::_listView()
{
    const DesktopPalette p = DesktopPalette::of(this);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("methodList"));
    PlaceScreenKit::styleScrollArea(scroll, p);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(list);
    _cards.clear();
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(kCalculationMethodCardGap);
    for (const PrayerDayRecord& record : _records) {
        // A record without a method id gets no card, since choosing it would give nothing to
        // store.
        const std::optional<int> id = methodOf(record);
        if (!id)
            continue;
        auto* card = new CalculationMethodCard(record, *id, p, [this](int chosen) { selectMethod(chosen); });
        // Compares two optionals. With nothing selected, _selected is empty and differs from an id
        // that holds a value, so the card stays unmarked.
        card->setSelected(_selected == id);
        _cards.append(card);
        layout->addWidget(card);
    }
    layout->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}

QCoro::Task<> CalculationMethodSelectionScreen::loadComparison()
{
    // The screen may be destroyed while the fetch is waiting. After the co_await no member is
    // touched until this pointer has been tested.
    QPointer<CalculationMethodSelectionScreen> self(this);
    // Numbers each load. If load 2 starts while load 1 is waiting, load 1 finds 1 against 2 on its
    // return and leaves without changing the newer load's state.
    const quint64 generation = ++_generation;
    _loading = true;
    _error.reset();
    _rebuildBody();
    std::optional<QString> failure;
    QList<PrayerDayRecord> records;
    try {
        const auto repository = sl.get<PrayerTimesRepository>();
        QList<PrayerDayRecord> loaded = co_await repository->fetchPrayerTimesComparison(_city, _country, AppClock::today());
        records = std::move(loaded);
    } catch (const std::exception& error) {
        // The text only marks the load as failed; the error view shows its own wording.
        failure = QString::fromUtf8(error.what());
    }
    if (!self || generation != _generation)
        co_return;
    // All three fields are set before the rebuild because _rebuildBody() picks the view from them
    // together.
    _records = std::move(records);
    _error = failure;
    _loading = false;
    _rebuildBody();
}

// Marks the existing cards instead of rebuilding the body. That keeps the scroll position, and the
// clicked card is not replaced while its own mouse handler is running.
void CalculationMethodSelectionScreen::selectMethod(int methodId)
{
    _selected = methodId;
    if (_body) {
        for (const QPointer<CalculationMethodCard>& card : _cards) {
            if (card)
                card->setSelected(card->methodId() == methodId);
        }
    }
    // With no earlier selection the button had no handler, so the first click on a card must add
    // it.
    _useButton->setOnPressed([this] { _useSelected(); });
}

void CalculationMethodSelectionScreen::_useSelected()
{
    // The selection is read when the button is pressed, not when the handler was set, so the last
    // card clicked is the one stored.
    if (_selected)
        detached(_selectMethod(*_selected), QStringLiteral("Calculation method choice"));
}

QCoro::Task<> CalculationMethodSelectionScreen::_selectMethod(int methodId)
{
    QPointer<CalculationMethodSelectionScreen> self(this);
    Preferences& preferences = Preferences::instance();
    const QString city = _city;
    const QString country = _country;
    // The method and the place it was chosen for land together, with the
    // place's old days gone so they are computed again with the new method.
    preferences.transaction([&] {
        preferences.setInt(kMethodKey, methodId);
        preferences.setString(QStringLiteral("user_city"), city);
        preferences.setString(QStringLiteral("user_country"), country);
        PrayerTimesRepository::removeCachedDays(preferences, city);
    });
    if (!self)
        co_return;
    // Raised after the transaction, so a listener that reads the store finds the new method and
    // place, and before the route closes, while the screen is still there to be passed.
    PrayerSettingsSignal::raiseFrom(this);
    if (_dialog) {
        // The true becomes the dialog's result, which showCalculationMethodDialog() awaits as the
        // sign that a method was stored.
        PlaceScreenKit::closeRoute(this, true);
        co_return;
    }
    // Outside the dialog, the choice is stored even without a summary factory; the screen then
    // simply stays where it is.
    if (!summaryFactory())
        co_return;
    if (Navigator* navigator = Navigator::of(this))
        detached(navigator->push(PageTransitions::journeyStep(summaryFactory()())), QStringLiteral("Onboarding summary"));
}

void CalculationMethodSelectionScreen::paintEvent(QPaintEvent*) { PlaceScreenKit::paintBackground(this, _dialog); }

QCoro::Task<std::optional<bool>> showCalculationMethodDialog(QWidget* context, QString city, QString country)
{
    // The last argument selects dialog behaviour: the stored method is preselected, and the screen
    // closes itself after a choice.
    auto* screen = new CalculationMethodSelectionScreen(std::move(city), std::move(country), true);
    const QVariant result =
        co_await PlaceScreenKit::showDialog(context, screen, CalculationMethodSelectionScreen::dialogSize);
    // The type is tested as well because toBool() also turns other values, such as the number 1,
    // into true. Callers get true or none, never false.
    if (result.typeId() == QMetaType::Bool && result.toBool())
        co_return true;
    co_return std::nullopt;
}

// Gives the ids in the order shown. The list is empty during a load and after a failed one, since
// _rebuildBody() clears the cards.
QList<int> CalculationMethodSelectionScreen::cardMethods() const
{
    QList<int> ids;
    for (const QPointer<CalculationMethodCard>& card : _cards) {
        if (card)
            ids.append(card->methodId());
    }
    return ids;
}

// Asks the cards and not _selected, so a stored method that has no card in the list gives none
// here although it is selected.
std::optional<int> CalculationMethodSelectionScreen::highlightedCard() const
{
    for (const QPointer<CalculationMethodCard>& card : _cards) {
        if (card && card->isSelected())
            return card->methodId();
    }
    return std::nullopt;
}
