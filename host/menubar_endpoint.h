#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "host/azan_clip.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

class LoginItem;
class StatusItemModel;

// The host's side of "com.quillmark.velunor/menubar": the title of the status
// item, the login item, the call to prayer and quitting; and the two window
// events sent the other way. Every call is answered once; refusals carry a code and a
// message and nothing is shown or logged.
class MenubarEndpoint {
public:
    static constexpr const char* channelName = "com.quillmark.velunor/menubar";

    // The collaborators must outlive the endpoint; the handler stays on the
    // messenger and answers null once the endpoint is gone.
    MenubarEndpoint(StatusItemModel& status, LoginItem& loginItem, AzanClipLoader loadAzan,
        BinaryMessenger& messenger = BinaryMessenger::host());
    ~MenubarEndpoint();
    MenubarEndpoint(const MenubarEndpoint&) = delete;
    MenubarEndpoint& operator=(const MenubarEndpoint&) = delete;

    // "windowClosed" and "openPreferences" to the library; the replies are ignored.
    void sendWindowClosed();
    void sendOpenPreferences();
    // "backgroundRefresh" with the reason ("midnight", "resume"); the reply is ignored.
    void sendBackgroundRefresh(const QString& reason);

    // Hands a sign-in link to the library with "openLink". The library answers
    // only once its shell listens, so a not-implemented answer is retried every
    // linkRetryMs of AppClock time until linkGiveUpMs after the first try.
    void sendLink(const QString& link);
    // Opens (or raises) the phone layout's window with "openPhoneShell" and an
    // optional {"route": name}; retried like a link.
    void sendOpenPhoneShell(const std::optional<QString>& route);
    // "widgetShown" with the widget's kind, so the library counts a widget use;
    // retried like a link, since the widgets may show before the library listens.
    void sendWidgetShown(const QString& kind);
    static constexpr qint64 linkRetryMs = 500;
    static constexpr qint64 linkGiveUpMs = 30'000;

    // What "quit" from the library does: the program's one way to end. Without
    // one, "quit" is not implemented. The library asks its pages with unsaved
    // edits before it sends "quit".
    void setQuitHandler(std::function<void()> quit);
    // "mayQuit" to the library, which asks its pages with unsaved edits: true
    // when the program may end. A library that does not answer the call (not
    // loaded, not listening, failing) stands in the way of nothing: true.
    QCoro::Task<bool> askMayQuit();
    static constexpr const char* mayQuitMethod = "mayQuit";

    // Whether a call-to-prayer clip is loaded (between "playAzan" and "stopAzan").
    bool hasAzanSound() const;

    struct State;

private:
    void _send(const QString& method, EncodableValue arguments = EncodableValue());

    std::shared_ptr<State> _state;
    BinaryMessenger* _messenger;
    // Parent of the link retry timers, so none fires after the endpoint is gone.
    std::unique_ptr<QObject> _linkTimers = std::make_unique<QObject>();
};
