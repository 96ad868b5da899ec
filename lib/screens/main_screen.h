#pragma once

#include "ui/features/home/view_models/home_view_model.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class HomeScreenV2;

// The root page of the phone layout once the journey is done: its body is the
// home. It opens the in-app routes it hears, and on a return to the
// foreground pulls widget marks in and, on a new day or place, refreshes the
// home and publishes the prayer schedule.
class MainScreen final : public QWidget {
    Q_OBJECT
public:
    // What a return to the foreground starts; empty members take the app's services.
    struct Collaborators {
        std::function<void()> checkPendingSync;
        std::function<void()> syncPrayerSchedule;
        std::function<void()> startPush;
        HomeViewModel::Collaborators home;
    };

    explicit MainScreen(Collaborators collaborators = {}, QWidget* parent = nullptr);
    ~MainScreen() override;

    HomeScreenV2* home() const { return _home; }

    // The page a route name opens: "widget_config:<id>" for a catalogue
    // widget, "tasbih", and the explore page for "progress", "streak",
    // "analytics" and "travel_mode"; none for anything else.
    static std::optional<QString> pageFor(const QString& route);
    // The text after "widget_config:" up to the next ':'.
    static QString widgetIdOf(const QString& route);

    void didResume();
    void openRoute(const QString& route);

public slots:
    // The phone window's reload keys and swipes reach the home.
    void pullToRefresh();
    void swipe(int direction);

private:
    void _capturePlace();

    Collaborators _c;
    HomeScreenV2* _home;
    int _listenerId = -1;
    QString _city;
    QString _country;
    std::optional<QDateTime> _capturedAt;
};
