#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The addresses the contact buttons open.
namespace ContactLinks {

// The configuration key of the chat service's click-to-chat address (https).
inline constexpr const char* chatUrlKey = "CHAT_URL";
inline constexpr const char* defaultChatUrl = "https://wa.me";
// Shown when the desktop cannot open a call or chat address.
inline constexpr const char* openFailedMessage = "Could not open that. Please try again.";

// "tel:" and the number's "+" and digits only; none without a digit.
std::optional<QUrl> callLink(const QString& number);
// <chat address>/<digits>?text=<message as a URI component>; the path is "/"
// alone without digits. None when the configured address is not https.
std::optional<QUrl> chatLink(const std::optional<QString>& digits, const QString& message);

} // namespace ContactLinks
