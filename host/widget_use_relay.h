#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

// Hands the widget program's WidgetShown(kind) signals (session bus, path
// /com/quillmark/velunor/Widgets, interface com.quillmark.velunor.Widgets) on
// to the library, which counts widget uses.
class WidgetUseRelay final : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QString& kind)>;

    // Listens on the session bus; without one, widget uses are not counted and one line says so.
    explicit WidgetUseRelay(Send send, QObject* parent = nullptr);
    WidgetUseRelay(Send send, QDBusConnection bus, QObject* parent = nullptr);

    bool listens() const { return _listens; }

public slots:
    void widgetShown(const QString& kind);

private:
    Send _send;
    bool _listens = false;
};
