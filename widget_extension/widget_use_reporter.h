#pragma once

#include <QDate>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

// Tells the app, on the session bus, that a widget was shown, so that widgets
// count as used: the signal
//   path /com/quillmark/velunor/Widgets, interface com.quillmark.velunor.Widgets,
//   member WidgetShown, one string argument: the widget's kind.
// A kind is reported at most once per local day (AppClock): the app counts one
// use per kind and day, and a widget redraws far more often than that.
class WidgetUseReporter final : public QObject {
    Q_OBJECT
public:
    explicit WidgetUseReporter(QDBusConnection bus, QObject* parent = nullptr);

    // Whether the signal went out; false when already sent today or without a bus.
    bool report(const QString& kind);

private:
    QDBusConnection _bus;
    QHash<QString, QDate> _reportedOn;
};
