#pragma once

#include "data/repositories/community_repository.h"
#include "ui/core/theme/app_theme.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

// The community pages' decisions that need no widget.
namespace CommunityTexts {

struct Badge {
    QString label;
    QColor color;
};
// The status chip: compared exactly; unknown statuses read "Pending".
Badge statusBadge(const QString& status, const AppThemeColors& colors);
// "Velunor replied" when the team answered, else "1 reply" / "N replies"; empty without replies.
QString repliesLabel(const FeatureRequest& request);
// "just now", "5m ago", "3h ago", "2d ago": whole units cut toward zero.
QString ago(const QDateTime& time, const QDateTime& now);
// Requests: 0, Feedback: 1; anything else is clamped.
int clampTab(int tab);
// "Terrible" … "Love it!" for 1 to 5; empty otherwise.
QString ratingLabel(int rating);

// "Community is not set up on this computer.": the page without a backend.
QString notSetUpText();
// The sentence for a refusal the backend named (a text it will not take, a daily cap,
// a removed account); none for any other failure.
std::optional<QString> refusalSentence(const std::exception& failure);
// What a failed send says: the missing set-up by name, a named refusal its sentence,
// anything else the generic sentence.
QString failureMessage(const std::exception& failure);

// A new request the backend keeps for review before it is listed.
inline constexpr const char* heldRequestMessage = "Thanks \u2014 your request will appear after review.";

// This platform's store listing of the app (an https setting, STORE_URL).
inline constexpr const char* storeUrlKey = "STORE_URL";
inline constexpr const char* defaultStoreUrl = "https://flathub.org/apps/com.quillmark.velunor";
inline constexpr const char* storeNudgeText = "Leave a quick review on Flathub";
QUrl storeListing();

} // namespace CommunityTexts
