/*
 * Keeps small profile settings in the preference store and refreshes one of them, the
 * founding-member flag, from the backend. Only that refresh waits for anything; the other
 * coroutines do a single store access and finish. Each getter with a default answers it while
 * nothing is stored, and streak tracking is the one flag that starts switched on.
 */
#include "data/services/user_profile_service.h"

#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"

namespace {

Preferences& profileStore() { return Preferences::instance(); }

QString profileKey(const char* key) { return QString::fromLatin1(key); }

} // namespace

QCoro::Task<std::optional<QString>> UserProfileService::getGender()
{
    co_return profileStore().getString(profileKey(genderKey));
}

QCoro::Task<> UserProfileService::setGender(QString gender)
{
    profileStore().setString(profileKey(genderKey), gender);
    // Makes the function a coroutine; without it the body would be an ordinary function that
    // returns no task.
    co_return;
}

QCoro::Task<bool> UserProfileService::isFemale()
{
    // With no gender stored the optional is empty, which compares unequal to any string, so the
    // answer is false.
    co_return profileStore().getString(profileKey(genderKey)) == QStringLiteral("female");
}

QCoro::Task<bool> UserProfileService::isCycleTrackingEnabled()
{
    co_return profileStore().getBool(profileKey(cycleTrackingKey), false);
}

QCoro::Task<> UserProfileService::setCycleTrackingEnabled(bool enabled)
{
    profileStore().setBool(profileKey(cycleTrackingKey), enabled);
    co_return;
}

QCoro::Task<bool> UserProfileService::isStreakTrackingEnabled()
{
    co_return profileStore().getBool(profileKey(streakTrackingKey), true);
}

QCoro::Task<> UserProfileService::setStreakTrackingEnabled(bool enabled)
{
    profileStore().setBool(profileKey(streakTrackingKey), enabled);
    co_return;
}

QCoro::Task<int> UserProfileService::getOnboardingStep()
{
    co_return static_cast<int>(profileStore().getInt(profileKey(onboardingStepKey), 0));
}

QCoro::Task<> UserProfileService::setOnboardingStep(int step)
{
    profileStore().setInt(profileKey(onboardingStepKey), step);
    co_return;
}

QCoro::Task<bool> UserProfileService::isFoundingMember()
{
    co_return profileStore().getBool(profileKey(foundingMemberKey), false);
}

QCoro::Task<bool> UserProfileService::fetchFoundingMemberStatus()
{
    // Declared outside the try block because the failure path returns it; it stays false if
    // reading the store is what failed.
    bool stored = false;
    try {
        stored = profileStore().getBool(profileKey(foundingMemberKey), false);
        if (!BackendClient::isInitialized())
            co_return false;
        const auto user = BackendClient::instance().auth().currentUser();
        if (!user)
            co_return false;
        const nlohmann::json row = co_await BackendClient::instance()
                                       .from(QStringLiteral("profiles"))
                                       .select(QStringLiteral("is_founding_member"))
                                       .eq(QStringLiteral("id"), user->id)
                                       .maybeSingle()
                                       .execute();
        bool founding = false;
        // A missing row, a missing column and a value that is not a boolean all count as false,
        // and that false replaces the stored flag.
        if (row.is_object()) {
            const auto flag = row.find("is_founding_member");
            founding = flag != row.end() && flag->is_boolean() && flag->get<bool>();
        }
        // Still inside the try block: if this write throws, the caller gets the flag read at the
        // start, not the fresh one.
        profileStore().setBool(profileKey(foundingMemberKey), founding);
        co_return founding;
    } catch (...) {
        consolePrint(QStringLiteral("Error fetching founding member status: ")
            + GuardedZone::describe(std::current_exception()));
    }
    co_return stored;
}
