#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <memory>

// The topics in use.
struct RefreshTopics {
    static constexpr const char* home = "home";
    static constexpr const char* hijriCalendar = "hijri_calendar";
    static constexpr const char* hadiths = "hadiths";
    static constexpr const char* streakDashboard = "streak_dashboard";
    static constexpr const char* analytics = "analytics";
    static constexpr const char* progress = "progress";
};

// One topic's stream: `refreshRequested` is sent once per trigger to every
// connection that exists at that moment.
class RefreshStream final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void refreshRequested();
};

// App-wide named refresh topics: a service that changed data triggers a topic,
// the screens that show it listen and reload. A trigger before anybody asked
// for the topic's stream is lost.
class RefreshService final {
public:
    static RefreshService& instance();

    void triggerRefresh(const QString& topic);
    // Creates the topic's stream on first request; it lives for the process.
    RefreshStream* getRefreshStream(const QString& topic);
    bool hasStream(const QString& topic) const;

private:
    RefreshService() = default;
    std::map<QString, std::unique_ptr<RefreshStream>> _streams;
};
