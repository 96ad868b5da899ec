#pragma once

#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class MethodChannel;

// Styles of the menu-bar title, in picker order.
enum class MenubarTitleFormat { nameCountdown, countdown, ring, time };

// Stored id of a format ("name_countdown", "countdown", "ring", "time").
QString menubarTitleFormatId(MenubarTitleFormat format);
// The format with exactly this id; nameCountdown for anything else or none.
MenubarTitleFormat menubarTitleFormatFromId(const std::optional<QString>& id);

// The library side of "com.quillmark.velunor/menubar": the title, the login
// item, quitting, and the chosen title format with its preference.
class MenubarChannel {
public:
    static constexpr const char* channelName = "com.quillmark.velunor/menubar";
    static constexpr const char* formatPreferenceKey = "menubar_title_format";

    // The one channel object shared by every sender on this channel.
    static const MethodChannel& channel();

    static MenubarTitleFormat format();
    // Sends `changed` whenever the format changes.
    static ChangeNotifier& formatNotifier();

    // "updateTitle" {"text", and "progress" only when given}. A host error or a
    // missing host is swallowed: the next change sends again.
    static QCoro::Task<> updateTitle(QString text, std::optional<double> progress = std::nullopt);
    // "getLaunchAtLogin"; none when the host refuses or is absent.
    static QCoro::Task<std::optional<bool>> launchAtLogin();
    // "setLaunchAtLogin" {"enabled"}; every failure reaches the caller.
    static QCoro::Task<> setLaunchAtLogin(bool enabled);
    // Asks the pages with unsaved edits (engine/unsaved_edits.h), then, unless
    // one keeps editing, "quit": the host ends the program without asking again.
    // Every failure reaches the caller.
    static QCoro::Task<> quit();
    // Reads the stored format; a store failure reaches the caller.
    static QCoro::Task<> loadFormat();
    // Takes effect at once, then is stored; a store failure reaches the caller.
    static QCoro::Task<> setFormat(MenubarTitleFormat format);

    static void resetForTesting();
};
