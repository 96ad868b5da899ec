/*
 * Turns a comma-separated choice of widgets into windows and keeps their timelines going. The
 * parser yields pairs of kind and family, and the constructor builds a view, a timeline host and a
 * window for each, passing the host's entryShown on as shown(). Reload requests, from the session
 * bus or a direct call, end in one queued pass over the hosts. The constructor itself requests no
 * timeline, so a reload must follow it.
 */
#include "widget_extension/widget_bundle.h"

#include "widget_extension/day_ring_view.h"
#include "widget_extension/hijri_date_view.h"
#include "widget_extension/next_prayer_view.h"
#include "widget_extension/timeline_host.h"
#include "widget_extension/widget_window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace {

const QString kNextPrayerKind = QStringLiteral("VelunorNextPrayerWidget");
const QString kHijriDateKind = QStringLiteral("VelunorHijriDateWidget");
const QString kDayRingKind = QStringLiteral("VelunorDayRingWidget");

std::optional<WidgetFamily> bundleFamilyNamed(const QString& name)
{
    if (name == QLatin1String("small"))
        return WidgetFamily::small;
    if (name == QLatin1String("medium"))
        return WidgetFamily::medium;
    if (name == QLatin1String("large"))
        return WidgetFamily::large;
    return std::nullopt;
}

} // namespace

QString familyName(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small:
        return QStringLiteral("small");
    case WidgetFamily::medium:
        return QStringLiteral("medium");
    case WidgetFamily::large:
        return QStringLiteral("large");
    }
    return {};
}

// All or nothing: the first bad item ends the parse and the choices read before it are dropped.
// `error` is written without a null check, so it must point to a string. Empty parts are skipped
// and repeats are kept, so "day-ring,,day-ring" gives two choices.
std::optional<std::vector<WidgetChoice>> parseWidgetChoices(const QString& text, QString* error)
{
    std::vector<WidgetChoice> choices;
    for (const QString& raw : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon is the family, so "next-prayer:large:x" asks for
        // "large:x" and is refused.
        const QString familyText = item.contains(QLatin1Char(':')) ? item.section(QLatin1Char(':'), 1) : QStringLiteral("small");
        const std::optional<WidgetFamily> family = bundleFamilyNamed(familyText);
        QString kind;
        if (name == QLatin1String("next-prayer"))
            kind = kNextPrayerKind;
        else if (name == QLatin1String("day-ring"))
            kind = kDayRingKind;
        else if (name == QLatin1String("hijri-date"))
            kind = kHijriDateKind;
        if (kind.isEmpty()) {
            *error = QStringLiteral("Unknown widget \"%1\": choose next-prayer, day-ring or hijri-date.").arg(name);
            return std::nullopt;
        }
        // Medium and large exist for the next-prayer widget alone. `family` is tested first
        // because reading an empty optional is undefined.
        if (!family || (kind != kNextPrayerKind && *family != WidgetFamily::small)) {
            *error = QStringLiteral("The widget \"%1\" has no family \"%2\".").arg(name, familyText);
            return std::nullopt;
        }
        choices.push_back({kind, *family});
    }
    if (choices.empty()) {
        *error = QStringLiteral("No widget chosen.");
        return std::nullopt;
    }
    return choices;
}

VelunorWidgetBundle::VelunorWidgetBundle(const std::vector<WidgetChoice>& choices, bool dark, Preferences* places)
{
    for (const WidgetChoice& choice : choices) {
        WidgetView* view = nullptr;
        TimelineHost* host = nullptr;
        if (choice.kind == kNextPrayerKind) {
            auto* nextPrayer = new NextPrayerWidgetView(choice.family);
            host = hostTimeline<PrayerEntry>(PrayerProvider(), nextPrayer);
            view = nextPrayer;
        } else if (choice.kind == kDayRingKind) {
            auto* ring = new DayRingView();
            host = hostTimeline<PrayerEntry>(PrayerProvider(600.0), ring);
            view = ring;
        } else {
            auto* hijri = new HijriDateView();
            host = hostTimeline<HijriEntry>(HijriProvider(), hijri);
            view = hijri;
        }
        view->setDark(dark);
        // The name joins kind and family, as in VelunorNextPrayerWidget_medium, so two families of
        // one kind have different names.
        auto* window = new WidgetWindow(view, choice.family, choice.kind + QLatin1Char('_') + familyName(choice.family), places);
        window->setWindowTitle(view->accessibleName());
        // The host hands the entry to the view before it emits entryShown, so the description read
        // here is that of the new entry.
        connect(host, &TimelineHost::entryShown, this, [this, window, view, choice] {
            window->refreshTicking();
            emit shown(choice.kind, choice.family, view->accessibleDescription());
        });
        _windows.push_back(window);
        _hosts.push_back(host);
    }
    _placeUnplaced();
}

void VelunorWidgetBundle::_placeUnplaced()
{
    // Widgets the user never placed go down the right edge one below the other
    // (a new column to the left when one is full), so they never open on top of
    // each other where no window manager places them.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    constexpr int margin = 24;
    constexpr int gap = 16;
    // QRect::right() is the last column inside the area, hence the + 1: for an area 1920 wide from
    // 0 it is 1919, and the first column's right edge is 1896.
    int columnRight = area.right() + 1 - margin;
    int columnWidth = 0;
    int top = area.top() + margin;
    for (WidgetWindow* window : _windows) {
        if (window->hasRememberedPlace())
            continue;
        // A width of 0 marks an empty column, so a widget taller than the area is still placed
        // there instead of moving on to another column. After a column 170 wide ending at 1896,
        // the next one ends at 1896 - 170 - 16 = 1710.
        if (columnWidth > 0 && top + window->height() > area.bottom() + 1 - margin) {
            columnRight -= columnWidth + gap;
            columnWidth = 0;
            top = area.top() + margin;
        }
        window->move(columnRight - window->width(), top);
        top += window->height() + gap;
        columnWidth = std::max(columnWidth, window->width());
    }
}

// Only the windows are deleted by hand: each host is a child of its view and goes when the view
// does.
VelunorWidgetBundle::~VelunorWidgetBundle()
{
    for (WidgetWindow* window : _windows)
        delete window;
}

bool VelunorWidgetBundle::listenForReloads()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // SLOT() names the method as text that is looked up at run time, so renaming
    // reloadAllTimelines() without changing it here still compiles but makes connect() return
    // false.
    return bus.connect(QString(), QStringLiteral("/com/quillmark/velunor/Widgets"), QStringLiteral("com.quillmark.velunor.Widgets"),
        QStringLiteral("ReloadAllTimelines"), this, SLOT(reloadAllTimelines()));
}

void VelunorWidgetBundle::showAll()
{
    for (WidgetWindow* window : _windows)
        window->show();
}

void VelunorWidgetBundle::reloadAllTimelines()
{
    // A burst of requests (the app saves several keys at once) builds each timeline once.
    if (_reloadQueued)
        return;
    _reloadQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // The flag is cleared before the hosts reload, so a request that arrives during the pass
        // queues another one instead of being lost.
        _reloadQueued = false;
        for (TimelineHost* host : _hosts)
            host->reload();
    }, Qt::QueuedConnection);
}

void VelunorWidgetBundle::setDark(bool dark)
{
    for (WidgetWindow* window : _windows)
        window->view()->setDark(dark);
}

void VelunorWidgetBundle::followDesktopAppearance()
{
    qApp->installEventFilter(this);
}

bool VelunorWidgetBundle::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object also sees the events of other objects, hence the test of
    // `watched`. lightness() runs from 0 to 255, so 127 counts as dark and 128 as light.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        setDark(QApplication::palette().color(QPalette::Window).lightness() < 128);
    return QObject::eventFilter(watched, event);
}
