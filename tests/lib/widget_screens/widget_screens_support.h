#pragma once

#include "data/services/app_log.h"
#include "data/services/crash_reporter.h"
#include "data/services/widget_update_service.h"
#include "domain/models/prayer_day_record.h"
#include "engine/completer.h"
#include "engine/method_channel.h"
#include "engine/method_exceptions.h"
#include "platform/preferences/preferences.h"

#include "support/fake_clock.h"
#include "support/shared_names.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace widgetscreens {

using testnames::london;

// One call the widget store received: a save (key, value) or a redraw (provider name, no value).
struct BridgeCall {
    QString operation; // "save" or "update"
    QString key;
    QVariant value;
    bool operator==(const BridgeCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const BridgeCall& call)
{
    return out << call.operation.toStdString() << "(" << call.key.toStdString() << ", "
               << call.value.toString().toStdString() << ")";
}

// A home-screen widget store that records every call in order. It can fail
// from a given call on, and can hold each call until released.
class RecordingBridge final : public HomeWidgetBridge {
public:
    QCoro::Task<> saveWidgetData(QString key, QVariant value) override
    {
        BridgeCall call{QStringLiteral("save"), key, value};
        QCoro::Task<> answering = _answer(std::move(call));
        co_await answering;
    }
    QCoro::Task<QVariant> getWidgetData(QString, QVariant defaultValue) override { co_return defaultValue; }
    QCoro::Task<> updateWidget(QString providerName) override
    {
        BridgeCall call{QStringLiteral("update"), providerName, {}};
        QCoro::Task<> answering = _answer(std::move(call));
        co_await answering;
    }

    QList<BridgeCall> calls;
    std::optional<int> failFromCall; // 0-based index of the first failing call
    std::optional<Completer<void>> gate; // while set, every call waits for it

private:
    QCoro::Task<> _answer(BridgeCall call)
    {
        const int index = static_cast<int>(calls.size());
        calls.append(std::move(call));
        if (gate) {
            Completer<void> waiting = *gate;
            co_await waiting.future();
        }
        if (failFromCall && index >= *failFromCall)
            throw MissingPluginException(QStringLiteral("no widget store"));
    }
};

class RecordingCrashLog final : public CrashBackend {
public:
    void log(const QString& message) override { breadcrumbs << message; }
    QCoro::Task<> recordError(QString, QString, QString, bool) override { co_return; }
    QStringList breadcrumbs;
};

// The five times of one day and its sunrise, wall-clock "HH:mm" in London, as a day record.
struct PreviewDayTimes {
    const char* fajr;
    const char* sunrise;
    const char* dhuhr;
    const char* asr;
    const char* maghrib;
    const char* isha;
};

inline PrayerDayRecord previewDay(QDate day, const PreviewDayTimes& t)
{
    const auto at = [&](const char* time) { return (day.toString(Qt::ISODate) + u'T' + QString::fromLatin1(time)).toStdString(); };
    return PrayerDayRecord::fromJson({{"date", day.toString(Qt::ISODate).toStdString()}, {"fajr", at(t.fajr)},
        {"sunrise", at(t.sunrise)}, {"dhuhr", at(t.dhuhr)}, {"asr", at(t.asr)}, {"maghrib", at(t.maghrib)},
        {"isha", at(t.isha)}});
}

inline const PreviewDayTimes kLondonApril16{"04:35", "06:05", "13:02", "16:47", "19:58", "21:30"};
inline const PreviewDayTimes kLondonApril17{"04:33", "06:03", "13:02", "16:48", "20:00", "21:32"};

// A preference file, a clock in London, a recording widget store, the crash
// breadcrumbs and the console lines; all put back afterwards.
class WidgetScreensFixture : public testing::Test {
protected:
    WidgetScreensFixture()
        : clock(QDateTime(QDate(2026, 4, 16), QTime(15, 24), london), london)
        , prefs(std::make_unique<Preferences>(dir.file(QStringLiteral("preferences.sqlite"))))
        , bridge(std::make_shared<RecordingBridge>())
        , crash(std::make_shared<RecordingCrashLog>())
    {
        Preferences::setInstanceForTesting(prefs.get());
        HomeWidgetBridge::setInstanceForTesting(bridge);
        CrashReporter::setBackend(crash);
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
        answerWidgetData(true);
    }
    ~WidgetScreensFixture() override
    {
        answerWidgetData(false);
        setConsoleSinkForTesting({});
        CrashReporter::setBackend(nullptr);
        HomeWidgetBridge::setInstanceForTesting(nullptr);
        Preferences::setInstanceForTesting(nullptr);
    }

    // The store without a native side, as on this platform.
    void useUnsupportedBridge() { HomeWidgetBridge::setInstanceForTesting(nullptr); }

    // The host's side of the widget-data channel, as the host does it: each "save"
    // goes into the shared store file in one transaction. Off, nothing answers.
    void answerWidgetData(bool on)
    {
        MethodChannel channel(QStringLiteral("com.quillmark.velunor/widget_data"), BinaryMessenger::host());
        if (!on) {
            channel.setMethodCallHandler(nullptr);
            return;
        }
        channel.setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            QMap<QString, QString> pairs;
            if (const EncodableMap* map = call.arguments.getIf<EncodableMap>()) {
                for (const auto& [key, value] : *map)
                    pairs.insert(key.toString(), value.toString());
            }
            if (hostGate) {
                QCoro::Task<> waiting = hostGate->future();
                co_await waiting;
            }
            widgetDataSaves.append(pairs);
            Preferences store(sharedStorePath());
            store.transaction([&] {
                for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
                    store.setString(it.key(), it.value());
            });
            co_return EncodableValue();
        });
    }
    QString sharedStorePath() const { return dir.file(QStringLiteral("group.sqlite")); }

    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    FakeClock clock;
    TempDir dir;
    std::unique_ptr<Preferences> prefs;
    std::shared_ptr<RecordingBridge> bridge;
    std::shared_ptr<RecordingCrashLog> crash;
    QStringList console;
    QList<QMap<QString, QString>> widgetDataSaves; // every "save" the host received, in order
    std::optional<Completer<void>> hostGate;        // while set, the host answers once it completes
};

} // namespace widgetscreens
