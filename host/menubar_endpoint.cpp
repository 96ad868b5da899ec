/*
 * Answers the library's calls on one method channel and sends the host's own messages over the
 * same channel. Incoming calls work on a shared State, which the handler refers to weakly and
 * holds strongly only while a call runs. Outgoing messages come in three kinds: events sent once
 * whose failure is dropped, calls repeated on AppClock's time while nobody handles them, and the
 * question about quitting, whose answer is awaited.
 */
#include "host/menubar_endpoint.h"

#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/method_channel.h"
#include "host/login_item.h"
#include "host/status_item_model.h"
#include "platform/backend/backend_auth.h"

#include <QPointer>
#include <QUrl>

#include <cstdio>

// The status and loginItem pointers are borrowed, so both objects must outlive the calls that use
// them. azanSound stays set after the clip has played out, until stopAzan clears it or another
// clip replaces it. quit is empty until setQuitHandler() is called.
struct MenubarEndpoint::State {
    StatusItemModel* status;
    LoginItem* loginItem;
    AzanClipLoader loadAzan;
    std::shared_ptr<AzanClip> azanSound;
    std::function<void()> quit;
};

namespace {

PlatformException menubarError(const char* code, const QString& message)
{
    return PlatformException(QString::fromLatin1(code), message);
}

void updateStatusTitle(MenubarEndpoint::State& state, const EncodableValue& arguments)
{
    const EncodableMap* map = arguments.getIf<EncodableMap>();
    const QString* text = map ? arguments.value(QStringLiteral("text")).getIf<QString>() : nullptr;
    if (!map || map->empty() || !text)
        throw menubarError("bad_args", QStringLiteral("expected {text: String}"));
    // Any number counts (the codec may carry whole numbers as integers); anything else shows the mark.
    const EncodableValue& progressValue = arguments.value(QStringLiteral("progress"));
    // An integer 1 from the codec becomes 1.0; a string such as "0.5" matches no branch and leaves
    // this empty.
    std::optional<double> progress;
    if (const double* d = progressValue.getIf<double>())
        progress = *d;
    else if (const std::int32_t* i = progressValue.getIf<std::int32_t>())
        progress = *i;
    else if (const std::int64_t* l = progressValue.getIf<std::int64_t>())
        progress = static_cast<double>(*l);
    state.status->update(*text, progress);
}

void setLoginItem(MenubarEndpoint::State& state, const EncodableValue& arguments)
{
    // Only a boolean is an answer; anything else would silently unregister the item.
    const bool* enabled = arguments.value(QStringLiteral("enabled")).getIf<bool>();
    if (!enabled)
        throw menubarError("bad_args", QStringLiteral("expected {enabled: bool}"));
    // A refused change becomes a channel error that carries the login item's own text, so the
    // library receives the reason.
    try {
        state.loginItem->setEnabled(*enabled);
    } catch (const LoginItemError& error) {
        throw menubarError("login_item", QString::fromStdString(error.what()));
    }
}

// Takes the state and the file by value: the coroutine is suspended while the clip starts, and the
// endpoint or the call's arguments may be gone before it resumes.
QCoro::Task<> playAzanClip(std::shared_ptr<MenubarEndpoint::State> state, QString file)
{
    std::shared_ptr<AzanClip> clip = state->loadAzan ? state->loadAzan(file) : nullptr;
    // A chosen file that went missing or cannot be opened: the bundled call still comes.
    if (!clip && !file.isEmpty() && state->loadAzan)
        clip = state->loadAzan(QString());
    // A clip that cannot be loaded leaves the one playing alone.
    if (!clip)
        throw menubarError("audio_path", QStringLiteral("Could not load the Azan clip"));
    // Stopped explicitly, because a play() that is still waiting holds its own reference and
    // dropping this one would not silence it.
    if (state->azanSound)
        state->azanSound->stop();
    state->azanSound = clip;
    // Works on the local clip, since another call may replace or clear azanSound during the wait.
    QCoro::Task<bool> starting = clip->play();
    const bool started = co_await starting;
    if (!started)
        throw menubarError("audio_playback", QStringLiteral("Linux could not play the Azan clip"));
}

void stopAzanClip(MenubarEndpoint::State& state)
{
    if (state.azanSound)
        state.azanSound->stop();
    // From here hasAzanSound() answers false.
    state.azanSound.reset();
}

// A call the library answers only once it listens: one try, and another after
// linkRetryMs until the deadline. `what` names the call in the console lines.
struct RetriedCall {
    QString method;
    EncodableValue arguments;
    QString what;
};

// Makes one attempt and, if nobody handled it, schedules the next with the same deadline.
// Destroying `timers` ends the chain. The messenger is a plain pointer and must outlive every
// attempt.
void sendRetriedAttempt(BinaryMessenger* messenger, QObject* timers, RetriedCall call, qint64 deadlineMs)
{
    QPointer<QObject> guard(timers);
    // The lambda captures nothing and gets everything as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, before a suspended call resumes.
    detached([](BinaryMessenger* end, QPointer<QObject> context, RetriedCall target, qint64 deadline) -> QCoro::Task<> {
        const MethodChannel channel(QString::fromLatin1(MenubarEndpoint::channelName), *end);
        bool unanswered = false;
        try {
            QCoro::Task<EncodableValue> sending = channel.invokeMethod(target.method, target.arguments);
            co_await sending;
        } catch (const PlatformException&) {
            // A refusal is still an answer, so the call ends here; only a missing handler leads to
            // another attempt.
            std::fprintf(stderr, "The library refused %s\n", qPrintable(target.what));
        } catch (const MissingPluginException&) {
            unanswered = true;
        }
        if (!unanswered || !context)
            co_return;
        // Tests when the next attempt would start, not the present time: were linkRetryMs 100 and
        // the deadline 1000, a miss at 900 would be retried and one at 901 given up.
        if (AppClock::nowMs() + MenubarEndpoint::linkRetryMs > deadline) {
            std::fprintf(stderr, "The library did not take %s in time\n", qPrintable(target.what));
            co_return;
        }
        QObject* owner = context.data();
        AppClock::singleShot(MenubarEndpoint::linkRetryMs, owner, [end, owner, target, deadline] {
            sendRetriedAttempt(end, owner, target, deadline);
        });
    }(messenger, guard, std::move(call), deadlineMs), QStringLiteral("menu-bar call"));
}

} // namespace

MenubarEndpoint::MenubarEndpoint(StatusItemModel& status, LoginItem& loginItem, AzanClipLoader loadAzan,
    BinaryMessenger& messenger)
    : _state(std::make_shared<State>(State{&status, &loginItem, std::move(loadAzan), nullptr, {}}))
    , _messenger(&messenger)
{
    // The handler stays with the messenger, so it must not keep State alive. Once State is gone,
    // the known methods are answered with an empty value.
    std::weak_ptr<State> weakState = _state;
    MethodChannel(QString::fromLatin1(channelName), messenger)
        .setMethodCallHandler([weakState](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            const QString& method = call.method;
            // This list must match the branches below. The last branch takes whatever is left, so
            // a name added here without a branch of its own would stop the clip.
            const bool known = method == QLatin1String("updateTitle") || method == QLatin1String("getLaunchAtLogin")
                || method == QLatin1String("setLaunchAtLogin") || method == QLatin1String("playAzan")
                || method == QLatin1String("stopAzan") || method == QLatin1String("quit");
            if (!known)
                throw MissingPluginException();
            std::shared_ptr<State> state = weakState.lock();
            if (!state)
                co_return EncodableValue();
            if (method == QLatin1String("quit")) {
                // Without a quit handler the call is reported as not implemented instead of being
                // answered as done.
                if (!state->quit)
                    throw MissingPluginException();
                state->quit();
            } else if (method == QLatin1String("updateTitle")) {
                updateStatusTitle(*state, call.arguments);
            } else if (method == QLatin1String("getLaunchAtLogin")) {
                co_return EncodableValue(state->loginItem->isEnabled());
            } else if (method == QLatin1String("setLaunchAtLogin")) {
                setLoginItem(*state, call.arguments);
            } else if (method == QLatin1String("playAzan")) {
                // Arguments that are no map, or whose "file" is not text, count as no choice and
                // lead to the bundled clip.
                const QString* file = call.arguments.getIf<EncodableMap>()
                    ? call.arguments.value(QStringLiteral("file")).getIf<QString>() : nullptr;
                // The reply waits until playback has started or failed, not until the clip ends.
                QCoro::Task<> playing = playAzanClip(state, file ? *file : QString());
                co_await playing;
            } else {
                stopAzanClip(*state);
            }
            co_return EncodableValue();
        });
}

// A play() still under way may keep State and the clip alive beyond this point, so the sound is
// stopped here and not left to their destructors.
MenubarEndpoint::~MenubarEndpoint()
{
    if (_state->azanSound)
        _state->azanSound->stop();
}

void MenubarEndpoint::setQuitHandler(std::function<void()> quit) { _state->quit = std::move(quit); }

void MenubarEndpoint::sendWindowClosed() { _send(QStringLiteral("windowClosed")); }
void MenubarEndpoint::sendOpenPreferences() { _send(QStringLiteral("openPreferences")); }
void MenubarEndpoint::sendBackgroundRefresh(const QString& reason)
{
    _send(QStringLiteral("backgroundRefresh"), EncodableValue(reason));
}

void MenubarEndpoint::sendLink(const QString& link)
{
    // Only the console text is shortened by linkWithoutSecrets(); the call carries the whole link.
    RetriedCall call{QStringLiteral("openLink"), EncodableValue(link),
        QStringLiteral("the link ") + linkWithoutSecrets(QUrl(link))};
    // The deadline is fixed once, at the first attempt, and is not extended by retries.
    sendRetriedAttempt(_messenger, _linkTimers.get(), std::move(call), AppClock::nowMs() + linkGiveUpMs);
}

void MenubarEndpoint::sendOpenPhoneShell(const std::optional<QString>& route)
{
    // Without a route the map stays empty; no null "route" entry is sent.
    EncodableMap arguments;
    if (route)
        arguments.emplace(EncodableValue(QStringLiteral("route")), EncodableValue(*route));
    RetriedCall call{QStringLiteral("openPhoneShell"), EncodableValue(std::move(arguments)),
        QStringLiteral("the phone layout")};
    sendRetriedAttempt(_messenger, _linkTimers.get(), std::move(call), AppClock::nowMs() + linkGiveUpMs);
}

void MenubarEndpoint::sendWidgetShown(const QString& kind)
{
    RetriedCall call{QStringLiteral("widgetShown"), EncodableValue(kind), QStringLiteral("a widget use")};
    sendRetriedAttempt(_messenger, _linkTimers.get(), std::move(call), AppClock::nowMs() + linkGiveUpMs);
}

bool MenubarEndpoint::hasAzanSound() const { return _state->azanSound != nullptr; }

// Only an explicit false holds the quit back. True, an answer of another type, an error and a
// missing handler all let it go on, so a library that is not listening cannot keep the program
// open.
QCoro::Task<bool> MenubarEndpoint::askMayQuit()
{
    const MethodChannel channel(QString::fromLatin1(channelName), *_messenger);
    const QString method = QString::fromLatin1(mayQuitMethod);
    EncodableValue answer;
    try {
        QCoro::Task<EncodableValue> asking = channel.invokeMethod(method);
        answer = co_await asking;
    } catch (const PlatformException&) {
        co_return true;
    } catch (const MissingPluginException&) {
        co_return true;
    }
    const bool* mayQuit = answer.getIf<bool>();
    co_return !mayQuit || *mayQuit;
}

// Sends once and does not wait for the outcome. An event that meets no handler, or that the
// library refuses, is dropped without a console line, unlike the retried calls.
void MenubarEndpoint::_send(const QString& method, EncodableValue arguments)
{
    BinaryMessenger* messenger = _messenger;
    detached([](BinaryMessenger* end, QString name, EncodableValue values) -> QCoro::Task<> {
        const MethodChannel channel(QString::fromLatin1(channelName), *end);
        try {
            QCoro::Task<EncodableValue> sending = channel.invokeMethod(name, std::move(values));
            co_await sending;
        } catch (const PlatformException&) {
        } catch (const MissingPluginException&) {
        }
    }(messenger, method, std::move(arguments)), QStringLiteral("menu-bar event"));
}
