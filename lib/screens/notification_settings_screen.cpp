/*
 * Shows a page on which the user picks how each prayer is announced, which azan voice is used, and
 * a bulk choice for all prayers. The constructor lays out the fixed header and an empty body, then
 * starts a load that copies the stored values into the members from which the cards are built. A
 * click starts a coroutine that writes to the repository, refreshes those members, has the alerts
 * planned again and reports the result in a toast. Cards are recreated from the members rather
 * than edited in place, so state has to be updated before a rebuild. The coroutines hold a guarded
 * pointer, because the screen can be destroyed while they wait.
 */
#include "screens/notification_settings_screen.h"

#include "data/repositories/notification_settings_repository.h"
#include "data/services/app_log.h"
#include "data/services/phone_prayer_notification_scheduler.h"
#include "data/services/prayer_settings_signal.h"
#include "domain/models/prayer_names.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/file_picker/file_picker.h"
#include "providers/theme_provider.h"
#include "screens/place_screen_kit.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/alerts_off_note.h"
#include "ui/core/widgets/app_card.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/prayer_icons.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/toast_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <array>

namespace {

// One override shared by all instances of the screen. It is returned by reference so that the
// setter can assign to it, and it starts out empty, which makes _runScheduler use the phone
// scheduler.
NotificationSettingsScreen::SchedulerRun& settingsSchedulerRun()
{
    static NotificationSettingsScreen::SchedulerRun run;
    return run;
}

// Turns a storage key into its display form: "fajr" becomes "Fajr", and an empty key stays empty.
// The result also goes into accessible names and the icon lookup, so a change here reaches further
// than the visible text.
QString settingsTitle(const QString& prayer) { return prayer.left(1).toUpper() + prayer.mid(1); }

QString settingsSubtitle(const QString& prayer)
{
    static const QMap<QString, QString> subtitles{{QStringLiteral("fajr"), QStringLiteral("Dawn Prayer")},
                                                  {QStringLiteral("dhuhr"), QStringLiteral("Noon Prayer")},
                                                  {QStringLiteral("asr"), QStringLiteral("Afternoon Prayer")},
                                                  {QStringLiteral("maghrib"), QStringLiteral("Sunset Prayer")},
                                                  {QStringLiteral("isha"), QStringLiteral("Night Prayer")}};
    // A key outside the map gives an empty string, so its card would have a blank second line
    // instead of failing.
    return subtitles.value(prayer);
}

QLabel* settingsLabel(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text);
    // Plain text keeps Qt from interpreting markup. This matters for the custom sound's file name,
    // which comes from outside the program and may contain characters such as "<".
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PlaceScreenKit::css(color)));
    label->setAccessibleName(text);
    return label;
}

// A glyph of the set, with a slash across it for "off".
QIcon settingsIcon(const QString& glyph, const QColor& color, bool crossed, int size = 16)
{
    QImage image = GlyphIcon::tinted(Glyph::named(glyph), GlyphStyle::regular, size, color, 2);
    // Painting on a null image would do nothing, so a missing glyph is replaced by a transparent
    // canvas on which the slash can still appear. At size 16 the canvas is 32 pixels wide, to fit
    // the pixel ratio of 2 set at the end.
    if (image.isNull()) {
        image = QImage(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    // The slash scales with the image: on the 32-pixel canvas the pen is 3.2 pixels wide and the
    // line runs from 4.8 to 27.2 on both axes. The painter lives in this block so that it has
    // finished before the image is converted.
    if (crossed) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, image.width() / 10.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(image.width() * 0.15, image.height() * 0.15), QPointF(image.width() * 0.85, image.height() * 0.85));
    }
    // Set after the slash is drawn, because a pixel ratio scales painter coordinates while width()
    // still counts pixels. Afterwards 32 pixels are shown as 16 logical ones.
    image.setDevicePixelRatio(2);
    return QIcon(QPixmap::fromImage(image));
}

// The visible text and the accessible name are separate because several cards repeat the same
// short text: a button reading "Off" is announced as "Fajr Off". The colours come from the caller
// and the style has no rule for the checked state, so a click alone flips the state without
// recolouring; the new look comes with the next rebuild.
QPushButton* settingsChoice(const QString& text, const QString& name, bool selected, const QColor& fill,
                            const QColor& textColor, const QColor& border)
{
    auto* button = new QPushButton(text);
    button->setAccessibleName(name);
    button->setCheckable(true);
    button->setChecked(selected);
    button->setFont(AppTypography::_base(selected ? 700 : 500, 13).font());
    button->setMinimumHeight(36);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 6px 10px; }")
                              .arg(PlaceScreenKit::css(textColor), PlaceScreenKit::css(fill), PlaceScreenKit::css(border)));
    return button;
}

} // namespace

// The function is looked up at each scheduler run, so it also affects screens that already exist.
// Passing an empty function brings back the phone scheduler.
void NotificationSettingsScreen::setSchedulerRunForTesting(SchedulerRun run) { settingsSchedulerRun() = std::move(run); }

// Maps a stored value to the text on the status button and in the toast. The comparison is exact
// and case-sensitive; anything but the three known values, the empty string included, gives
// "Unknown".
QString NotificationSettingsScreen::labelFor(const QString& value)
{
    if (value == QLatin1String("azan"))
        return QStringLiteral("Azan");
    if (value == QLatin1String("default"))
        return QStringLiteral("Default Ringtone");
    if (value == QLatin1String("off"))
        return QStringLiteral("Off");
    return QStringLiteral("Unknown");
}

NotificationSettingsScreen::NotificationSettingsScreen(QWidget* parent) : QWidget(parent)
{
    // Widgets here are created without a parent and get one when they are added to a layout or set
    // on the scroll area, which then settles who deletes them.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("settingsHeader"));
    header->setFixedHeight(120);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 20, 16);
    auto* back = new QPushButton;
    back->setAccessibleName(QStringLiteral("Back"));
    back->setFlat(true);
    back->setFixedSize(44, 44);
    back->setIcon(settingsIcon(QStringLiteral("arrow-left"), Qt::white, false, 22));
    back->setIconSize(QSize(22, 22));
    back->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(back, &QPushButton::clicked, this, [this] {
        // The navigator is looked up at click time; without one around the screen, the button does
        // nothing.
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    headerRow->addWidget(back, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->addWidget(settingsLabel(QStringLiteral("Notifications"), AppTypography::_base(700, 24).font(), Qt::white));
    titles->addWidget(settingsLabel(QStringLiteral("How each prayer should reach you"), AppTypography::_base(500, 14).font(),
                                    ColorUtils::withAlpha(Qt::white, 0.8)));
    headerRow->addLayout(titles, 1);
    column->addWidget(header);

    auto* bodyHolder = new QWidget;
    _body = new QStackedLayout(bodyHolder);
    _spinner = new QWidget;
    _spinner->setAccessibleName(QStringLiteral("Loading"));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The screen paints its own background, so the scroll area and its content must be transparent
    // to let it show through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _listContent = new QWidget;
    _list = new QVBoxLayout(_listContent);
    _list->setContentsMargins(16, 16, 16, 32);
    _list->setSpacing(12);
    scroll->setWidget(_listContent);
    // The order of these two calls fixes the page numbers _rebuild uses: 0 is the loading page, 1
    // the scrolling list. The loading page is an empty widget with an accessible name; paintEvent
    // draws the spinner itself.
    _body->addWidget(_spinner);
    _body->addWidget(scroll);
    column->addWidget(bodyHolder, 1);

    // The cards write theme colours into their style sheets when they are created, so new colours
    // need new cards. The callback uses _body and _list, which is why both are set up before this
    // point.
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
    _handle(_load(), QStringLiteral("notification settings load"));
}

// Starts a coroutine that nobody waits for and logs a std::exception it throws, naming the action
// in the message. The task and the name are parameters of the inner lambda, not captures:
// parameters are kept in the coroutine frame, while captures would be lost with the temporary
// lambda after the first suspension.
void NotificationSettingsScreen::_handle(QCoro::Task<> task, const QString& what)
{
    detached([](QCoro::Task<> inner, QString name) -> QCoro::Task<> {
        try {
            co_await inner;
        } catch (const std::exception& error) {
            consolePrint(QStringLiteral("⚠️ %1 failed: %2").arg(name, QString::fromUtf8(error.what())));
        }
    }(std::move(task), what), what);
}

// Reads everything into locals first and assigns the members together without suspending in
// between, so a rebuild can't see a mix of old and new values. If a read throws, the members keep
// their values, _loading included.
QCoro::Task<> NotificationSettingsScreen::_load()
{
    QPointer<NotificationSettingsScreen> self(this);
    NotificationSettingsRepository repository;
    const QList<QPair<QString, QString>> all = co_await repository.getAllSettings();
    const QString voice = co_await repository.getAzanVoice();
    const std::optional<QString> custom = co_await repository.getCustomAzanFilename();
    // The guarded pointer becomes null when the screen is destroyed during a wait. Members may be
    // touched only after this check.
    if (!self)
        co_return;
    self->_settings.clear();
    for (const auto& [prayer, value] : all)
        self->_settings.insert(prayer, value);
    self->_voice = voice;
    self->_customFile = custom;
    self->_loading = false;
    self->_rebuild();
}

QCoro::Task<> NotificationSettingsScreen::_runScheduler()
{
    // Runs once per saved change; the desktop scheduler, which owns this computer's alerts, plans again.
    PrayerSettingsSignal::instance().raise();
    // The override stands in for the phone scheduler alone; the signal above is raised in either
    // case.
    if (settingsSchedulerRun()) {
        auto task = settingsSchedulerRun()();
        co_await task;
        co_return;
    }
    auto task = PhonePrayerNotificationScheduler::schedulePrayers(true);
    co_await task;
}

// The warning flag chooses the background colour and the crossed flag draws the slash. They are
// independent: a refused sound file is a warning without a slash.
void NotificationSettingsScreen::_toast(const QString& message, bool warning, const QString& glyph, bool crossed)
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    ToastService::show(this, message, warning ? colors.warning : colors.primary, settingsIcon(glyph, Qt::white, crossed));
}

// The strings are taken by value because the coroutine can outlive the clicked button, and with it
// the lambda that holds the originals.
QCoro::Task<> NotificationSettingsScreen::_updateSetting(QString prayer, QString value)
{
    QPointer<NotificationSettingsScreen> self(this);
    NotificationSettingsRepository repository;
    co_await repository.setSoundSetting(prayer, value);
    // The member changes after the write has succeeded, so a write that throws leaves the old
    // value in _settings. The card is refreshed before the scheduler runs, and the toast waits
    // until it has finished.
    if (self) {
        self->_settings.insert(prayer, value);
        self->_rebuild();
    }
    co_await _runScheduler();
    if (!self)
        co_return;
    const bool off = value == QLatin1String("off");
    // For "fajr" and "off" this reads "Fajr: Off", in the warning colour with a crossed bell;
    // "azan" gives "Fajr: Azan" in the primary colour with a plain bell.
    self->_toast(QStringLiteral("%1: %2").arg(settingsTitle(prayer), labelFor(value)), off, QStringLiteral("bell"), off);
}

QCoro::Task<> NotificationSettingsScreen::_setAll(QString value)
{
    QPointer<NotificationSettingsScreen> self(this);
    NotificationSettingsRepository repository;
    // The values are written one after another, not as a unit. If one write throws, the earlier
    // prayers keep the new value in the store and the reload, the scheduler run and the toast are
    // skipped. Otherwise the scheduler runs once for the whole batch.
    for (const char* prayer : PrayerNames::dailyKeys)
        co_await repository.setSoundSetting(QString::fromLatin1(prayer), value);
    if (self)
        co_await self->_load();
    co_await _runScheduler();
    if (!self)
        co_return;
    if (value == QLatin1String("azan"))
        self->_toast(QStringLiteral("All prayers set to Azan"), false, QStringLiteral("bell"));
    else if (value == QLatin1String("default"))
        self->_toast(QStringLiteral("All prayers set to Default Ringtone"), false, QStringLiteral("bell"));
    else
        self->_toast(QStringLiteral("All notifications turned off"), true, QStringLiteral("bell"), true);
}

QCoro::Task<> NotificationSettingsScreen::_turnAllOff()
{
    QPointer<NotificationSettingsScreen> self(this);
    const bool confirmed = co_await AppDialog::confirm(
        this, QStringLiteral("Turn off all notifications?"),
        QStringLiteral("You won't receive any prayer notifications. You can turn them back on anytime."),
        QStringLiteral("Turn Off"), QStringLiteral("Cancel"), true);
    // A declined dialog and a screen destroyed while it was open end the same way, with nothing
    // written.
    if (!confirmed || !self)
        co_return;
    co_await self->_setAll(QStringLiteral("off"));
}

QCoro::Task<> NotificationSettingsScreen::_resetToDefaultAzan()
{
    // With no custom sound in use there is nothing to undo, so a click on "Default" then causes no
    // write, no scheduler run and no toast.
    if (_voice != QLatin1String("custom"))
        co_return;
    QPointer<NotificationSettingsScreen> self(this);
    NotificationSettingsRepository repository;
    co_await repository.resetToDefaultAzan();
    co_await _runScheduler();
    if (!self)
        co_return;
    co_await self->_load();
    if (self)
        self->_toast(QStringLiteral("Default azan restored"), false, QStringLiteral("check-circle"));
}

QCoro::Task<> NotificationSettingsScreen::_pickCustomAzan()
{
    // Ignores further clicks while a pick is in progress. The flag is set before the first wait,
    // so a second dialog can't open in between.
    if (_picking)
        co_return;
    QPointer<NotificationSettingsScreen> self(this);
    _picking = true;
    try {
        const QStringList extensions{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("aiff"),
                                     QStringLiteral("aif"), QStringLiteral("m4a"), QStringLiteral("caf"),
                                     QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus"),
                                     QStringLiteral("flac"), QStringLiteral("aac")};
        auto pickTask = FilePicker::instance()->pickFile(QStringLiteral("Azan sound"), extensions);
        const std::optional<QString> file = co_await pickTask;
        // No file or an empty path counts as a cancelled dialog: the current sound stays and no
        // message appears.
        if (file && !file->isEmpty()) {
            NotificationSettingsRepository repository;
            auto setTask = repository.setCustomAzanFile(*file);
            // A returned warning doesn't mean failure: the scheduler run and the reload follow as
            // usual, and the warning text takes the place of the success message.
            const std::optional<QString> warning = co_await setTask;
            co_await _runScheduler();
            if (self)
                co_await self->_load();
            if (self) {
                if (warning)
                    self->_toast(*warning, true, QStringLiteral("warning-circle"));
                else
                    self->_toast(QStringLiteral("Custom azan sound set"), false, QStringLiteral("check-circle"));
            }
        }
    } catch (const AzanFileNotPlayable& refused) {
        // Handled ahead of the general case so that the exception's own text reaches the user as
        // the reason for the refusal.
        if (self)
            self->_toast(QString::fromUtf8(refused.what()), true, QStringLiteral("warning-circle"));
    } catch (const std::exception&) {
        if (self)
            self->_toast(QStringLiteral("Could not set that file as your azan sound. Please try again."), true,
                         QStringLiteral("warning-circle"));
    }
    // Placed after the handlers, so that success, cancelling and a caught error all make the
    // button usable again. Errors caught above don't reach the log in _handle.
    if (self)
        self->_picking = false;
}

void NotificationSettingsScreen::paintEvent(QPaintEvent*)
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), colors.background);
    QLinearGradient band(0, 0, width(), 120);
    band.setColorAt(0, colors.gradient[0]);
    band.setColorAt(1, colors.gradient[1]);
    QPainterPath path;
    // The shape starts 28 above the widget and is 148 high, so it ends at 120, the fixed height of
    // the header. Its upper rounded corners fall outside the screen and the lower ones alone are
    // visible.
    path.addRoundedRect(QRectF(0, -28, width(), 148), 28, 28);
    p.fillPath(path, band);
    QFont watermark(AppFonts::amiri);
    watermark.setPixelSize(64);
    p.setFont(watermark);
    p.setPen(ColorUtils::withAlpha(Qt::white, 0.08));
    // The box ends 10 pixels from the right edge: at a width of 400 it spans 180 to 390.
    p.drawText(QRectF(width() - 220, 8, 210, 110), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("تَنْبِيه"));
    if (_loading) {
        // Centred horizontally: at a width of 400 the 28-pixel square runs from 186 to 214. It is
        // visible because the loading page on top of it paints nothing.
        const QRectF spin(width() / 2.0 - 14, 180, 28, 28);
        Painting::spinner(p, spin, colors.primary, 3, 0.1);
    }
}

// Throws away all cards and builds them again from the current members. While loading it just
// selects the loading page and repaints, so no card is shown with values that haven't been read
// yet.
void NotificationSettingsScreen::_rebuild()
{
    _body->setCurrentIndex(_loading ? 0 : 1);
    update();
    if (_loading)
        return;
    // A rebuild can run inside the click handler of one of these buttons, so deletion is postponed
    // until control returns to the event loop. Until then the old widgets still exist, and hiding
    // them stops them from showing among the new cards. The layout item belongs to the caller
    // after takeAt and is deleted here; the stretch at the end has no widget.
    while (QLayoutItem* item = _list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    auto* info = settingsLabel(QStringLiteral("Choose how you want to be notified for each prayer. The Azan option plays the full call to prayer."),
                               AppTypography::_base(500, 14).font(), colors.textSecondary);
    auto* infoCard = new AppCard(info, AppCardVariant::tinted);
    infoCard->setPadding(QMargins(16, 14, 16, 14));
    _list->addWidget(infoCard);
    // The note is optional: a null result adds nothing to the list.
    if (QWidget* off = AlertsOffNote::make(colors))
        _list->addWidget(off);
    _list->addWidget(_voiceCard());
    for (const char* prayer : PrayerNames::dailyKeys)
        _list->addWidget(_prayerCard(QString::fromLatin1(prayer)));
    _list->addWidget(_quickActions());
    // Takes up the spare height, so that the cards stay at the top when the window is taller than
    // the list.
    _list->addStretch(1);
}

QWidget* NotificationSettingsScreen::_voiceCard()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    // Any voice other than "custom" counts as the default one and highlights the "Default" button.
    const bool custom = _voice == QLatin1String("custom");
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(settingsLabel(QStringLiteral("Azan Voice"), AppTypography::_base(700, 16).font(), colors.textPrimary));
    // The optional is dereferenced after both conditions hold; a custom voice without a stored
    // file name shows the default text.
    column->addWidget(settingsLabel(custom && _customFile ? *_customFile : QStringLiteral("Default recitation"),
                                    AppTypography::_base(500, 13).font(), colors.textSecondary));
    auto* row = new QHBoxLayout;
    const auto choice = [&](const QString& text, bool selected) {
        return settingsChoice(text, text, selected, selected ? colors.primary : colors.backgroundCard,
                              selected ? QColor(Qt::white) : colors.textPrimary,
                              selected ? colors.primary : ColorUtils::withAlpha(colors.textTertiary, 0.4));
    };
    auto* defaultChoice = choice(QStringLiteral("Default"), !custom);
    // The click has already flipped the button's checked state, while _voice may stay as it is,
    // for instance when the default was already active. The immediate rebuild brings the buttons
    // back in line with _voice; a later change arrives through the reload.
    connect(defaultChoice, &QPushButton::clicked, this, [this] { _handle(_resetToDefaultAzan(), QStringLiteral("default azan")); _rebuild(); });
    auto* upload = choice(custom ? QStringLiteral("Change") : QStringLiteral("Upload"), custom);
    connect(upload, &QPushButton::clicked, this, [this] { _handle(_pickCustomAzan(), QStringLiteral("custom azan")); _rebuild(); });
    row->addWidget(defaultChoice);
    row->addWidget(upload);
    column->addLayout(row);
    auto* notice = new QHBoxLayout;
    auto* warning = new GlyphIcon(Glyph::named(QStringLiteral("warning-circle")), 16);
    warning->setColor(colors.warning);
    notice->addWidget(warning, 0, Qt::AlignTop);
    notice->addWidget(settingsLabel(QStringLiteral("Custom sounds should be .mp3, .wav, or .ogg, kept short (around 30 seconds or less) - very long files may not play reliably as a notification sound."),
                                    AppTypography::_base(400, 12).font(), colors.textTertiary), 1);
    column->addLayout(notice);
    auto* card = new AppCard(body);
    card->setAccessibleName(QStringLiteral("Azan Voice"));
    card->setPadding(QMargins(16, 16, 16, 16));
    return card;
}

QWidget* NotificationSettingsScreen::_prayerCard(const QString& prayer)
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    const QString value = soundFor(prayer);
    const bool off = value == QLatin1String("off");
    const QString title = settingsTitle(prayer);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->addWidget(PrayerIcons::getIconForPrayer(title, off ? colors.textTertiary : colors.primary));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(settingsLabel(title, AppTypography::_base(700, 16).font(), off ? colors.textTertiary : colors.textPrimary));
    names->addWidget(settingsLabel(settingsSubtitle(prayer), AppTypography::_base(400, 12).font(), colors.textSecondary));
    top->addLayout(names, 1);
    auto* status = new QPushButton(labelFor(value));
    status->setAccessibleName(title + QStringLiteral(" status"));
    status->setFlat(true);
    status->setIcon(settingsIcon(QStringLiteral("bell"), off ? colors.warning : colors.primary, off, 14));
    status->setFont(AppTypography::_base(600, 12).font());
    status->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                              .arg(PlaceScreenKit::css(off ? colors.warning : colors.primary)));
    top->addWidget(status, 0, Qt::AlignTop);
    column->addLayout(top);
    auto* selector = new QHBoxLayout;
    selector->setSpacing(6);
    // Each pair is the visible label and the value that gets stored. The stored values must match
    // the strings that labelFor and the "off" checks compare with, or the card would show
    // "Unknown".
    const std::array<std::pair<const char*, const char*>, 3> parts{{{"Off", "off"}, {"Default", "default"}, {"Azan", "azan"}}};
    for (const auto& [label, partValue] : parts) {
        // With "azan" stored, the third button is filled in the primary colour with white text and
        // the other two get a faint grey fill. A stored value outside the table leaves all three
        // unselected.
        const bool selected = value == QLatin1String(partValue);
        const QColor accent = QLatin1String(partValue) == QLatin1String("off") ? colors.warning : colors.primary;
        auto* part = settingsChoice(QString::fromLatin1(label), title + QLatin1Char(' ') + QString::fromLatin1(label), selected,
                                    selected ? accent : ColorUtils::withAlpha(colors.textTertiary, 0.08),
                                    selected ? QColor(Qt::white) : colors.textSecondary,
                                    selected ? accent : QColor(Qt::transparent));
        const QString newValue = QString::fromLatin1(partValue);
        // The prayer and the value are captured as copies, since the button lives on after this
        // function and its arguments are gone.
        connect(part, &QPushButton::clicked, this, [this, prayer, newValue] {
            _handle(_updateSetting(prayer, newValue), QStringLiteral("notification sound"));
        });
        selector->addWidget(part);
    }
    column->addLayout(selector);
    auto* card = new AppCard(body);
    card->setAccessibleName(title);
    card->setPadding(QMargins(16, 14, 16, 14));
    return card;
}

QWidget* NotificationSettingsScreen::_quickActions()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 0);
    // Creates the button, adds it to the row and returns it for connecting, so the order of the
    // calls below is the order on screen. These buttons carry out a command and hold no choice, so
    // the checkable state from settingsChoice is switched off.
    const auto action = [&](const QString& text, const QColor& color) {
        auto* button = settingsChoice(text, text, false, ColorUtils::withAlpha(color, 0.1), color, ColorUtils::withAlpha(color, 0.3));
        button->setCheckable(false);
        line->addWidget(button);
        return button;
    };
    connect(action(QStringLiteral("All Azan"), colors.primary), &QPushButton::clicked, this,
            [this] { _handle(_setAll(QStringLiteral("azan")), QStringLiteral("all azan")); });
    connect(action(QStringLiteral("All Default"), colors.primary), &QPushButton::clicked, this,
            [this] { _handle(_setAll(QStringLiteral("default")), QStringLiteral("all default")); });
    // This action goes through the confirmation dialog first, while the other two write at once.
    connect(action(QStringLiteral("All Off"), colors.warning), &QPushButton::clicked, this,
            [this] { _handle(_turnAllOff(), QStringLiteral("all off")); });
    return row;
}
