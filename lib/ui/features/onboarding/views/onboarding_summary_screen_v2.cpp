/*
 * Closes the onboarding with a summary of the stored choices and, when one can be found, the time
 * of the next Fajr. load() gathers everything into locals, copies it to the fields in one go and
 * calls _build(), which recreates the whole column from those fields. _build() also records which
 * blocks fade in and when, and _applyReveal() sets their opacity from the shared tween. begin()
 * stores the final step, clears the first-launch flag and replaces the routes with the splash
 * screen.
 */
#include "ui/features/onboarding/views/onboarding_summary_screen_v2.h"

#include "app/phone_routes.h"
#include "app/service_locator.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/services/user_profile_service.h"
#include "engine/app_clock.h"
#include "engine/curve.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/onboarding/views/widgets/onboarding_sky.h"
#include "utils/app_formatters.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QColor summaryWhite(double alpha) { return ColorUtils::withAlpha(ColorUtils::white, alpha); }

QLabel* summaryText(const QString& text, const TextStyle& style, const QColor& colour, Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(align);
    StyledText::apply(label, style, colour);
    return label;
}

// The accessible name joins both texts, for example "Location: Cairo, Egypt", in the same form
// that rows() returns.
QWidget* summaryRow(const QString& glyph, const QString& label, const QString& value)
{
    auto* row = new GlassBox(OnbGlass::card());
    row->setAccessibleName(label + QStringLiteral(": ") + value);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(OnbGlass::iconBox(Glyph::named(glyph), 36), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(summaryText(label, AppTypography::_base(400, 12), summaryWhite(0.7)));
    texts->addWidget(summaryText(value, AppTypography::_base(600, 15), Qt::white));
    layout->addLayout(texts, 1);
    auto* check = new GlyphIcon(Glyph::named(QStringLiteral("check-circle")), 20);
    check->setColor(summaryWhite(0.9));
    layout->addWidget(check, 0, Qt::AlignVCenter);
    return row;
}

// `widget`'s opacity at `value` of the reveal, over its share from `begin` to `end`.
void revealOver(QWidget* widget, double begin, double end, double value)
{
    const double opacity = Curve::easeOut().interval(begin, end).transform(value);
    if (opacity >= 1.0) {
        // Fully in: no effect left to paint through.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // The effect made on the first step is reused on later ones, so a running fade only changes
    // its opacity. The widget owns the effect, and clearing it above deletes it.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// The default source for the Fajr lookup. City and country are taken by value, so the coroutine
// holds its own copies while it waits.
QCoro::Task<std::optional<QDateTime>> repositoryFajr(QString city, QString country, QDate date)
{
    const PrayerDayRecord day = co_await sl.get<PrayerTimesRepository>()->fetchDay(city, country, date);
    co_return day.localTime("fajr");
}

} // namespace

// The date is taken in the app's zone before a day is added. With a zone of UTC+3, 22:30 UTC on 3
// May is already 01:30 on 4 May, so the result is 5 May.
QDate OnboardingSummaryScreenV2::tomorrowOf(const QDateTime& now)
{
    return now.toTimeZone(AppClock::zone()).date().addDays(1);
}

OnboardingSummaryScreenV2::OnboardingSummaryScreenV2(QWidget* parent)
    : OnboardingSummaryScreenV2(repositoryFajr, parent)
{
}

// Takes the Fajr lookup as a function, so another source can stand in for the repository. The
// tween runs linearly because revealOver() applies the easing to each block's own share.
OnboardingSummaryScreenV2::OnboardingSummaryScreenV2(FetchFajr fetchFajr, QWidget* parent)
    : QWidget(parent)
    , _fetchFajr(std::move(fetchFajr))
    , _sky(new OnboardingSky(1.0, this))
    , _content(new QWidget(this))
    , _column(new QVBoxLayout(_content))
    , _reveal(new Tween(1100, QEasingCurve::Linear, this, [this] { _applyReveal(); }))
{
    setObjectName(QStringLiteral("OnboardingSummaryScreenV2"));
    _column->setContentsMargins(24, 8, 24, 24);
    _column->setSpacing(12);
    // Builds the column once from the initial fields; load() builds it again when its answers are
    // in.
    _build();
    detached(load(), QStringLiteral("onboarding summary"));
}

// Only a stored "female" sets _isFemale, so a profile without a gender gets the second text.
QString OnboardingSummaryScreenV2::greeting() const
{
    return _isFemale ? QStringLiteral("Welcome, sister. Everything is ready.")
                     : QStringLiteral("Welcome, brother. Everything is ready.");
}

// Repeats as text what _build() shows as cards, under the same conditions; a change to one belongs
// in the other too.
QStringList OnboardingSummaryScreenV2::rows() const
{
    QStringList rows;
    rows << QStringLiteral("Location: ") + (_city && _country ? *_city + QStringLiteral(", ") + *_country : QStringLiteral("Not set"));
    if (_methodName)
        rows << QStringLiteral("Calculation method: ") + *_methodName;
    if (_isFemale)
        rows << QStringLiteral("Cycle tracking: ") + (_cycleTracking ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    return rows;
}

// Fields are written only after the last wait, so a rebuild in the meantime never shows half of
// the new values.
QCoro::Task<> OnboardingSummaryScreenV2::load()
{
    QPointer<OnboardingSummaryScreenV2> self(this);
    const std::optional<QString> gender = co_await UserProfileService::getGender();
    const bool cycle = co_await UserProfileService::isCycleTrackingEnabled();
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<qint64> method;
    try {
        // A failed read keeps what was read before it: if the country fails, the city is still
        // set, but country and method stay empty and the location reads "Not set".
        const Preferences& store = Preferences::instance();
        city = store.getString(QStringLiteral("user_city"));
        country = store.getString(QStringLiteral("user_country"));
        method = store.getInt(QStringLiteral("prayer_calculation_method"));
    } catch (const PreferenceError&) {
    }
    // An empty string counts as not set; otherwise an empty city with the country Egypt would be
    // shown as ", Egypt".
    if (city && city->isEmpty())
        city.reset();
    if (country && country->isEmpty())
        country.reset();
    std::optional<QString> fajr;
    QString fajrDay = QStringLiteral("Tomorrow");
    if (city && country && _fetchFajr) {
        try {
            // Read once, so the checks on both sides of the waits compare with the same instant.
            const QDateTime now = AppClock::now();
            const QDate tomorrow = tomorrowOf(now);
            std::optional<QDateTime> time = co_await _fetchFajr(*city, *country, tomorrow);
            // A place east of the clock's zone may have begun that day before midnight
            // here, and its Fajr may be past already: the first Fajr to come is the next one.
            if (!self)
                co_return;
            // Say it is 20:00 UTC on 3 May, the app's zone is UTC and the city is at UTC+13. Fajr
            // at 05:00 there on 4 May was 16:00 UTC on 3 May, already past, so 5 May is fetched
            // and gives 16:00 UTC on 4 May.
            if (time && time->isValid() && !(now < *time)) {
                const QDate dayAfter = tomorrow.addDays(1);
                time = co_await _fetchFajr(*city, *country, dayAfter);
            }
            // The second answer is tested as well: a time that is missing, invalid or not ahead of
            // now leaves fajr empty, and no card is built.
            if (time && time->isValid() && now < *time) {
                const QDateTime local = time->toTimeZone(AppClock::zone());
                // The day is named by the app's zone, not the city's. In the same example at 10:00
                // UTC, the Fajr of 4 May falls at 16:00 UTC on 3 May and is labelled "Today".
                const QString day = local.date() == now.toTimeZone(AppClock::zone()).date() ? QStringLiteral("Today")
                                                                                            : QStringLiteral("Tomorrow");
                fajrDay = day;
                fajr = AppFormatters::pattern(local, QStringLiteral("h:mm a"));
            }
        } catch (...) {
            // Tomorrow's Fajr is a courtesy: without it the card is simply left out.
        }
    }
    // The screen may have been destroyed during a wait, so this test comes before the fields are
    // written.
    if (!self)
        co_return;
    _city = city;
    _country = country;
    // Without a stored method the name stays empty, and both rows() and _build() leave the row
    // out.
    _methodName = method ? std::optional<QString>(PrayerTimesRepository::getCalculationMethodName(static_cast<int>(*method)))
                         : std::nullopt;
    _isFemale = gender == QStringLiteral("female");
    _cycleTracking = cycle;
    _fajrText = fajr;
    _fajrDay = fajrDay;
    _loading = false;
    // The tween is set before _build(), whose last step applies its value: new blocks start hidden
    // at 0, or, with motion off, appear at once at 1.
    if (Motion::enabled()) {
        _reveal->setImmediate(0);
        _reveal->animateTo(1);
    } else {
        _reveal->setImmediate(1);
    }
    _build();
}

QCoro::Task<> OnboardingSummaryScreenV2::begin()
{
    // The flag is not cleared again, so the button works once per screen; the rebuild below puts a
    // spinner in its place.
    if (_starting)
        co_return;
    _starting = true;
    _build();
    QPointer<OnboardingSummaryScreenV2> self(this);
    co_await UserProfileService::setOnboardingStep(6);
    // Needs nothing from the screen, so it runs even if the screen is gone by now; only the
    // navigation after it depends on self.
    Preferences::instance().setBool(QStringLiteral("is_first_launch"), false);
    if (self)
        PhoneRoutes::replaceAll(this, AccountScreens::splash);
}

// Can be called at any time, since it clears the column and starts again from the fields. Widgets
// taken from an earlier build, _begin included, must not be kept across a call.
void OnboardingSummaryScreenV2::_build()
{
    // takeAt() hands over the layout item but not its widget, so the two are deleted separately;
    // stretches have no widget.
    while (QLayoutItem* item = _column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // begin() runs from the Begin button's callback and rebuilds at once, so the button
            // must outlive this call. Hiding it covers the time until the event loop deletes it.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    _begin = nullptr;
    if (_loading) {
        auto* spinner = new DesktopSpinner(Qt::white);
        spinner->setFixedSize(28, 28);
        spinner->setAccessibleName(QStringLiteral("Loading"));
        _column->addStretch();
        _column->addWidget(spinner, 0, Qt::AlignCenter);
        _column->addStretch();
        return;
    }
    // Drops the blocks of the previous build, so the reveal works only on the widgets created
    // below.
    _staged.clear();
    // This lambda hides the free function of the same name inside _build(): it only notes the
    // widget and its share, and ignores the last argument. The fading itself happens in
    // _applyReveal(), which calls the free function.
    const auto revealOver = [this](QWidget* widget, double from, double to, double) {
        _staged.append({widget, from, to});
    };
    const double v = 0;
    Navigator* navigator = Navigator::of(this);
    // The arrow appears only when there is a route to go back to. The tap looks the navigator up
    // again instead of keeping this pointer.
    if (navigator && navigator->canPop()) {
        auto* back = OnbGlass::dialogDismiss(QStringLiteral("←"), [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->maybePop();
        });
        back->setAccessibleName(QStringLiteral("Back"));
        _column->addWidget(back, 0, Qt::AlignLeft);
    }
    auto* heading = new QWidget;
    auto* headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 12, 0, 8);
    headingColumn->setSpacing(6);
    headingColumn->addWidget(summaryText(QStringLiteral("The day is set."), TextStyle::of(AppFonts::instrumentSerif, 36, 400), Qt::white));
    headingColumn->addWidget(summaryText(greeting(), AppTypography::_base(400, 15), summaryWhite(0.8)));
    revealOver(heading, 0, 0.4, v);
    _column->addWidget(heading);

    auto* rowsBox = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rowsBox);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(10);
    rowsColumn->addWidget(summaryRow(QStringLiteral("map-pin"), QStringLiteral("Location"),
        _city && _country ? *_city + QStringLiteral(", ") + *_country : QStringLiteral("Not set")));
    if (_methodName)
        rowsColumn->addWidget(summaryRow(QStringLiteral("gear"), QStringLiteral("Calculation method"), *_methodName));
    if (_isFemale)
        rowsColumn->addWidget(summaryRow(QStringLiteral("heart"), QStringLiteral("Cycle tracking"),
            _cycleTracking ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
    // The shares overlap on purpose of the fade order: the rows start at 0.25, while the heading
    // is still fading until 0.4, and the card follows at 0.5.
    revealOver(rowsBox, 0.25, 0.7, v);
    _column->addWidget(rowsBox);

    if (_fajrText) {
        auto* card = new GlassBox(OnbGlass::card(true));
        card->setObjectName(QStringLiteral("fajrCard"));
        auto* cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(18, 16, 18, 16);
        auto* texts = new QVBoxLayout;
        auto* caption = summaryText(QStringLiteral("YOUR FIRST FAJR WITH US"), AppTypography::_base(600, 11), summaryWhite(0.7));
        QFont spaced = caption->font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        caption->setFont(spaced);
        texts->addWidget(caption);
        texts->addWidget(summaryText(_fajrDay + QStringLiteral(" · ") + *_fajrText, AppTypography::_base(600, 20), Qt::white));
        cardRow->addLayout(texts, 1);
        cardRow->addWidget(summaryText(QStringLiteral("الفجر"), TextStyle::of(AppFonts::amiri, 28, 700), summaryWhite(0.85)));
        revealOver(card, 0.5, 1.0, v);
        _column->addWidget(card);
    }
    _column->addStretch();
    auto* basmala = summaryText(QStringLiteral("بِسْمِ اللَّهِ الرَّحْمَٰنِ الرَّحِيمِ"), TextStyle::of(AppFonts::amiri, 18, 400),
        summaryWhite(0.45), Qt::AlignCenter);
    revealOver(basmala, 0.6, 1.0, v);
    _column->addWidget(basmala);
    // While starting, _begin stays null and the spinner takes the button's place.
    if (_starting) {
        auto* spinner = new DesktopSpinner(Qt::white);
        spinner->setFixedSize(22, 22);
        spinner->setAccessibleName(QStringLiteral("Starting"));
        _column->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
        _begin = OnbGlass::primaryButton(QStringLiteral("Begin"), [this] { detached(begin(), QStringLiteral("summary begin")); });
        _column->addWidget(_begin);
    }
    // New widgets carry no opacity effect yet, so they are brought to the tween's current value
    // here. After the reveal has ended that value is 1, and a rebuild shows them fully without a
    // second fade.
    _applyReveal();
}

// Runs on the tween's steps and at the end of a full build; the heading, rows, card and basmala
// all read the same value and differ only in their shares.
void OnboardingSummaryScreenV2::_applyReveal()
{
    for (const Staged& staged : _staged) {
        if (staged.widget)
            revealOver(staged.widget, staged.begin, staged.end, _reveal->value());
    }
}

void OnboardingSummaryScreenV2::resizeEvent(QResizeEvent*)
{
    // Sky and content are placed by hand because the screen itself has no layout.
    _sky->setGeometry(rect());
    _content->setGeometry(rect());
}

void OnboardingSummaryScreenV2::showEvent(QShowEvent* event)
{
    // During loading no rebuild is needed here, as load() builds the column when it finishes.
    QWidget::showEvent(event);
    // The back arrow depends on the navigator, known only now.
    if (!_loading)
        _build();
}
