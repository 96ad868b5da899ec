/*
 * Sends a map of texts to the host over a method channel once the first frame has passed. save()
 * runs write() and turns its two channel exceptions into one non-fatal report, while other
 * exceptions pass through to the caller. connectDesktopClock() hands save() to DesktopClock, so
 * saves made from there take the reporting path too.
 */
#include "ui/features/desktop/services/widget_data_channel.h"

#include "data/services/crash_reporter.h"
#include "engine/first_frame_gate.h"
#include "engine/method_channel.h"
#include "ui/features/desktop/services/desktop_clock.h"

QCoro::Task<> WidgetDataChannel::write(QMap<QString, QString> data)
{
    static const MethodChannel* channel = new MethodChannel(QString::fromLatin1(channelName));
    // The host syncs each save to disk: at start-up they wait for the first frame.
    co_await FirstFrameGate::passed();
    EncodableMap arguments;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        arguments.emplace(EncodableValue(it.key()), EncodableValue(it.value()));
    const QString method = QStringLiteral("save");
    QCoro::Task<EncodableValue> sending = channel->invokeMethod(method, EncodableValue(std::move(arguments)));
    co_await sending;
}

QCoro::Task<> WidgetDataChannel::save(QMap<QString, QString> data)
{
    // The handlers only note the failure, because C++ does not allow co_await inside a catch
    // block; the report is awaited after it.
    std::exception_ptr failure;
    QString reason;
    try {
        QCoro::Task<> sending = write(std::move(data));
        co_await sending;
    } catch (const PlatformException&) {
        failure = std::current_exception();
        reason = QStringLiteral("Could not save Linux widget data");
    } catch (const MissingPluginException&) {
        failure = std::current_exception();
        reason = QStringLiteral("Linux widget data channel is unavailable");
    }
    if (failure) {
        QCoro::Task<> reporting = CrashReporter::recordNonFatal(failure, QString(), reason);
        co_await reporting;
    }
}

void WidgetDataChannel::connectDesktopClock()
{
    DesktopClock::setWidgetDataSave([](QMap<QString, QString> data) { return save(std::move(data)); });
}
