/*
 * Fills a registry with creators for the library's services and builds each service when it is
 * looked up. registerDependencies() walks a fixed table of functions that only store creators, so
 * registering constructs no service. A creator asks the same global registry for what it depends
 * on, which means one look-up can build a whole chain. The entries and the flag that marks the
 * registry as filled belong together, and resetForTesting() clears both.
 */
#include "app/service_locator.h"

#include "data/repositories/achievement_notification_repository.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/auto_location_repository.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/buddy_repository.h"
#include "data/repositories/community_repository.h"
#include "data/repositories/cycle_local_storage.h"
#include "data/repositories/cycle_tracking_repository.h"
#include "data/repositories/family_repository.h"
#include "data/repositories/iqamah_repository.h"
#include "data/repositories/library_discovery_repository.h"
#include "data/repositories/nearby_masjids_repository.h"
#include "data/repositories/notification_settings_repository.h"
#include "data/repositories/permission_repository.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/repositories/quran_reading_local_storage.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/tasbih_local_storage.h"
#include "data/repositories/tasbih_repository.h"
#include "data/repositories/travel_mode_repository.h"
#include "data/repositories/smart_reminder_repository.h"
#include "data/repositories/streak_repository.h"
#include "data/services/calendar/ics_busy_time_source.h"
#include "data/repositories/dua_repository.h"
#include "data/repositories/hadith_repository.h"
#include "platform/backend/backend_client.h"
#include "data/repositories/quran_repository.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_font_loader.h"
#include "data/services/quran_reference_service.h"
#include "data/services/quran_tafsir_service.h"
#include "platform/audio/media_backend.h"
#include "data/services/content_pack_service.h"
#include "data/services/desktop_coordinate_resolver.h"

#include <cxxabi.h>

#include <array>
#include <cstdlib>

// The creators below name this object directly, so their dependencies come from here and not from
// some other ServiceLocator.
ServiceLocator sl;

namespace {

// Kept apart from the entries, so a second registerDependencies() is refused before any row runs.
bool g_dependenciesRegistered = false;

// Gives the readable type name for error messages. When demangling fails the raw name from the
// type is used, so a message still says which type it means.
QString typeName(std::type_index type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    // The demangler allocates its result with malloc, so it is released with free, which also
    // accepts the null of a failed call.
    std::free(demangled);
    return name;
}

QString describe(std::type_index type, const QString& instanceName)
{
    return instanceName.isEmpty() ? typeName(type) : QStringLiteral("%1 named \"%2\"").arg(typeName(type), instanceName);
}

// One function per row of the registry's table, in table order. Each fills in
// its registration when the service it names lands in the tree.
void registerLibraryDiscoveryRepository()
{
    // The storage is made inside the creator and has no entry of its own, so the registry cannot
    // hand it to anyone else.
    sl.registerLazySingleton<LibraryDiscoveryRepository>(
        [] { return std::make_shared<LibraryDiscoveryRepository>(std::make_shared<LibraryDiscoveryLocalStorage>()); });
}
void registerQuranReadingLocalStorage()
{
    // The storage has its own entry, so a direct look-up returns the same object the repository
    // works on.
    sl.registerLazySingleton<QuranReadingLocalStorage>([] { return std::make_shared<QuranReadingLocalStorage>(); });
}
void registerQuranReadingRepository()
{
    // The storage is looked up when this creator runs, not when it is registered. The order of the
    // two rows therefore does not matter, as long as both are registered before the first look-up.
    sl.registerLazySingleton<QuranReadingRepository>(
        [] { return std::make_shared<QuranReadingRepository>(sl.get<QuranReadingLocalStorage>()); });
}
void registerTasbihLocalStorage()
{
    sl.registerLazySingleton<TasbihLocalStorage>([] { return std::make_shared<TasbihLocalStorage>(); });
}
void registerTasbihRepository()
{
    // The storage is a lazy singleton, so it is created here if nobody has asked for it yet and
    // shared if somebody has.
    sl.registerLazySingleton<TasbihRepository>(
        [] { return std::make_shared<TasbihRepository>(sl.get<TasbihLocalStorage>()); });
}
void registerIqamahLocalStorage()
{
    sl.registerLazySingleton<IqamahLocalStorage>([] { return std::make_shared<IqamahLocalStorage>(); });
}
// Start-up asks for this repository in its background steps and prints a skip line when the entry
// is absent.
void registerIqamahRepository()
{
    sl.registerLazySingleton<IqamahRepository>(
        [] { return std::make_shared<IqamahRepository>(sl.get<IqamahLocalStorage>()); });
}
void registerBookmarkLocalStorage()
{
    sl.registerLazySingleton<BookmarkLocalStorage>([] { return std::make_shared<BookmarkLocalStorage>(); });
}
// Start-up seeds the default bookmarks through this entry, so in a normal run the repository and
// its storage are created during start-up and not when a screen first needs them.
void registerBookmarkRepository()
{
    sl.registerLazySingleton<BookmarkRepository>(
        [] { return std::make_shared<BookmarkRepository>(sl.get<BookmarkLocalStorage>()); });
}
void registerCycleLocalStorage()
{
    sl.registerLazySingleton<CycleLocalStorage>([] { return std::make_shared<CycleLocalStorage>(); });
}
void registerCycleTrackingRepository()
{
    sl.registerLazySingleton<CycleTrackingRepository>(
        [] { return std::make_shared<CycleTrackingRepository>(sl.get<CycleLocalStorage>()); });
}
void registerTravelModeLocalStorage()
{
    sl.registerLazySingleton<TravelModeLocalStorage>([] { return std::make_shared<TravelModeLocalStorage>(); });
}
void registerTravelModeRepository()
{
    sl.registerLazySingleton<TravelModeRepository>(
        [] { return std::make_shared<TravelModeRepository>(sl.get<TravelModeLocalStorage>()); });
}
void registerNearbyMasjidsRepository()
{
    sl.registerLazySingleton<NearbyMasjidsRepository>([] { return std::make_shared<NearbyMasjidsRepository>(); });
}
void registerCommunityRepository()
{
    sl.registerLazySingleton<CommunityRepository>([] { return std::make_shared<CommunityRepository>(); });
}
void registerBuddyRepository()
{
    sl.registerLazySingleton<BuddyRepository>([] { return std::make_shared<BuddyRepository>(); });
}
void registerFamilyRepository()
{
    sl.registerLazySingleton<FamilyRepository>([] { return std::make_shared<FamilyRepository>(); });
}
void registerPrayerTimesRepository()
{
    // Gets a coordinate resolver of its own. The one given to AutoLocationRepository is a
    // different object, so nothing a resolver keeps in itself is shared between the two.
    sl.registerLazySingleton<PrayerTimesRepository>(
        [] { return std::make_shared<PrayerTimesRepository>(std::make_shared<DesktopCoordinateResolver>()); });
}
void registerPrayerWindowRepository()
{
    sl.registerLazySingleton<PrayerWindowRepository>([] { return std::make_shared<PrayerWindowRepository>(); });
}
void registerAutoLocationRepository()
{
    sl.registerLazySingleton<AutoLocationRepository>(
        [] { return std::make_shared<AutoLocationRepository>(std::make_shared<DesktopCoordinateResolver>()); });
}
void registerPermissionRepository()
{
    sl.registerLazySingleton<PermissionRepository>([] { return std::make_shared<PermissionRepository>(); });
}
void registerStreakRepository()
{
    sl.registerLazySingleton<StreakRepository>([] { return std::make_shared<StreakRepository>(); });
}
// Start-up looks this up without testing isRegistered() first. Without this row the app-open step
// would fail, and the background steps behind it would not run.
void registerActivityTrackerRepository()
{
    sl.registerLazySingleton<ActivityTrackerRepository>([] { return std::make_shared<ActivityTrackerRepository>(); });
}
void registerAchievementNotificationRepository()
{
    sl.registerLazySingleton<AchievementNotificationRepository>(
        [] { return std::make_shared<AchievementNotificationRepository>(); });
}
void registerNotificationSettingsRepository()
{
    sl.registerLazySingleton<NotificationSettingsRepository>(
        [] { return std::make_shared<NotificationSettingsRepository>(); });
}
void registerIcsBusyTimeSource()
{
    sl.registerLazySingleton<IcsBusyTimeSource>([] { return std::make_shared<IcsBusyTimeSource>(); });
}
void registerSmartReminderRepository()
{
    // The two callbacks answer the same for any date: false and an empty map.
    // CycleTrackingRepository has an entry but is not consulted here. Neither lambda captures
    // anything, so their coroutines do not depend on the lambda objects staying alive.
    sl.registerLazySingleton<SmartReminderRepository>([] {
        // No cycle days and nothing done yet: this build has neither store.
        return std::make_shared<SmartReminderRepository>(
            sl.get<IcsBusyTimeSource>(), [](QDate) -> QCoro::Task<bool> { co_return false; },
            [](QDate) -> QCoro::Task<QMap<QString, bool>> { co_return QMap<QString, bool>(); });
    });
}
void registerQuranFontLoader()
{
    // The settings are fetched by the first look-up, not by the registration, so they have to be
    // in place by the time somebody asks for the loader.
    sl.registerLazySingleton<QuranFontLoader>(
        [] { return std::make_shared<QuranFontLoader>(QuranServiceSettings::current()); });
}
void registerQuranReferenceService()
{
    sl.registerLazySingleton<QuranReferenceService>([] { return std::make_shared<QuranReferenceService>(); });
}
void registerQuranTafsirService()
{
    sl.registerLazySingleton<QuranTafsirService>(
        [] { return std::make_shared<QuranTafsirService>(QuranServiceSettings::current()); });
}
// Adds two entries under two different types, which makes this the one row that registers more
// than a single service.
void registerQuranAudioPlayer()
{
    // A new player for every look-up: each reader screen owns its own.
    sl.registerFactory<QuranAudioPlayer>(
        [] { return std::make_shared<QuranAudioPlayer>(MediaBackend::createPlayer()); });
    // A plain player for a local recording (the tajweed examples), also one per look-up.
    sl.registerFactory<AudioPlayer>([] { return std::shared_ptr<AudioPlayer>(MediaBackend::createPlayer()); });
}
// Each pack downloads through its own network access.
void registerDuasPack()
{
    // Both packs have the same C++ type, so the instance name is what tells them apart. Without it
    // the second registration would be refused as a duplicate. A look-up without a name finds
    // neither.
    sl.registerLazySingleton<ContentPackService>(
        [] { return std::make_shared<ContentPackService>(ContentPackDescriptor::duas()); },
        ContentPackService::duasPackName);
}
void registerQuranPack()
{
    sl.registerLazySingleton<ContentPackService>(
        [] { return std::make_shared<ContentPackService>(ContentPackDescriptor::quran()); },
        ContentPackService::quranPackName);
}
void registerDuaRepository()
{
    // The name has to be the one the pack was registered under; any other makes the first look-up
    // of this repository throw.
    sl.registerLazySingleton<DuaRepository>(
        [] { return std::make_shared<DuaRepository>(sl.get<ContentPackService>(ContentPackService::duasPackName)); });
}
void registerHadithRepository()
{
    // Passes a function instead of the client itself. The services are registered before start-up
    // initialises the backend, and this way the client is fetched only when the repository calls
    // the function.
    sl.registerLazySingleton<HadithRepository>(
        [] { return std::make_shared<HadithRepository>([]() -> BackendClient& { return BackendClient::instance(); }); });
}
void registerQuranRepository()
{
    // Depends on the named Quran pack and creates it if needed, but does not wait for its content;
    // making the pack ready is a step of start-up.
    sl.registerLazySingleton<QuranRepository>([] {
        return std::make_shared<QuranRepository>(
            sl.get<ContentPackService>(ContentPackService::quranPackName), QuranServiceSettings::current());
    });
}

// A service needs both a function above and a row here: a function without a row is never run, and
// its service stays unregistered. A row listed twice makes registerDependencies() throw at the
// duplicate. Since creators look up their dependencies late, the order affects only which
// registration runs first.
constexpr std::array kRegistrations = {
    &registerLibraryDiscoveryRepository,
    &registerQuranReadingLocalStorage,
    &registerQuranReadingRepository,
    &registerTasbihLocalStorage,
    &registerTasbihRepository,
    &registerIqamahLocalStorage,
    &registerIqamahRepository,
    &registerBookmarkLocalStorage,
    &registerBookmarkRepository,
    &registerCycleLocalStorage,
    &registerCycleTrackingRepository,
    &registerTravelModeLocalStorage,
    &registerTravelModeRepository,
    &registerNearbyMasjidsRepository,
    &registerCommunityRepository,
    &registerBuddyRepository,
    &registerFamilyRepository,
    &registerPrayerTimesRepository,
    &registerPrayerWindowRepository,
    &registerAutoLocationRepository,
    &registerPermissionRepository,
    &registerStreakRepository,
    &registerActivityTrackerRepository,
    &registerAchievementNotificationRepository,
    &registerNotificationSettingsRepository,
    &registerIcsBusyTimeSource,
    &registerSmartReminderRepository,
    &registerQuranFontLoader,
    &registerQuranReferenceService,
    &registerQuranTafsirService,
    &registerQuranAudioPlayer,
    &registerDuasPack,
    &registerQuranPack,
    &registerDuaRepository,
    &registerHadithRepository,
    &registerQuranRepository,
};

} // namespace

// A second registration under the same type and name is refused, not replaced, and leaves the
// first entry untouched. The same type under another name is a separate entry.
void ServiceLocator::_register(std::type_index type, const QString& instanceName, Kind kind, Creator creator)
{
    const Key key{type, instanceName};
    if (_entries.count(key))
        throw ServiceLocatorError(QStringLiteral("%1 is already registered").arg(describe(type, instanceName)).toStdString());
    _entries.emplace(key, Entry{kind, std::move(creator), nullptr, false});
}

// Returns the kept instance of a lazy singleton if there is one and otherwise runs the creator.
// The caller casts the untyped pointer back to T, which holds because the type in the key is the
// one the creator was registered for.
std::shared_ptr<void> ServiceLocator::_get(std::type_index type, const QString& instanceName)
{
    const auto found = _entries.find(Key{type, instanceName});
    if (found == _entries.end())
        throw ServiceLocatorError(QStringLiteral("%1 is not registered").arg(describe(type, instanceName)).toStdString());
    // The reference stays valid while the creator looks up or even registers other services,
    // because a std::map does not move its elements. Clearing the registry from inside a creator
    // would break it.
    Entry& entry = found->second;
    if (entry.kind == Kind::LazySingleton && entry.instance)
        return entry.instance;
    // A creator that asks for its own service would recurse without end.
    if (entry.creating)
        throw ServiceLocatorError(QStringLiteral("%1 depends on itself").arg(describe(type, instanceName)).toStdString());
    // Marks the entry for as long as its creator runs. If A asks for B and B asks for A, the inner
    // look-up finds A still marked and throws, and the unwinding clears both marks.
    entry.creating = true;
    std::shared_ptr<void> instance;
    try {
        instance = entry.creator();
    } catch (...) {
        // Without this, one failed attempt would make later look-ups report a dependency on itself
        // instead of trying the creator again.
        entry.creating = false;
        throw;
    }
    entry.creating = false;
    // An empty result is refused before it could be kept, so the next look-up runs the creator
    // once more.
    if (!instance)
        throw ServiceLocatorError(QStringLiteral("The creator of %1 returned nothing").arg(describe(type, instanceName)).toStdString());
    // An instance from a factory entry is not stored, so the registry does not keep it alive; its
    // lifetime is up to whoever asked for it.
    if (entry.kind == Kind::LazySingleton)
        entry.instance = instance;
    return instance;
}

// Drops the registry's references only: a service somebody still holds by shared_ptr lives on.
// Clearing the flag as well is what allows registerDependencies() to run again.
void ServiceLocator::resetForTesting()
{
    _entries.clear();
    g_dependenciesRegistered = false;
}

void registerDependencies()
{
    if (g_dependenciesRegistered)
        throw ServiceLocatorError("The services are already registered");
    // Set before the rows run, so a run that stopped part-way counts too, and another call needs
    // resetForTesting() first.
    g_dependenciesRegistered = true;
    for (const auto registration : kRegistrations)
        registration();
}
