#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The local profile flags in the preference store, and the cached
// founding-member flag. Store failures reach the caller.
class UserProfileService {
public:
    static constexpr const char* genderKey = "user_gender";
    static constexpr const char* cycleTrackingKey = "cycle_tracking_enabled";
    static constexpr const char* streakTrackingKey = "streak_tracking_enabled";
    static constexpr const char* onboardingStepKey = "onboarding_step";
    static constexpr const char* foundingMemberKey = "is_founding_member";
    // Every step above this counts as onboarding finished.
    static constexpr int lastOnboardingStep = 5;

    static QCoro::Task<std::optional<QString>> getGender();
    static QCoro::Task<> setGender(QString gender);
    // Exactly "female"; other letter cases do not count.
    static QCoro::Task<bool> isFemale();
    static QCoro::Task<bool> isCycleTrackingEnabled();
    static QCoro::Task<> setCycleTrackingEnabled(bool enabled);
    static QCoro::Task<bool> isStreakTrackingEnabled();
    static QCoro::Task<> setStreakTrackingEnabled(bool enabled);
    static QCoro::Task<int> getOnboardingStep();
    static QCoro::Task<> setOnboardingStep(int step);
    // The stored flag only; never asks the backend.
    static QCoro::Task<bool> isFoundingMember();
    // Asks the backend's `profiles` row and stores the answer; never fails,
    // falling back to the stored flag.
    static QCoro::Task<bool> fetchFoundingMemberStatus();
};
