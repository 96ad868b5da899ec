#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

// The process-wide home presentation, "immersive" (default) or "calm", kept
// under the preference `home_presentation`. Read once per run.
class HomeVariant final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* preferenceKey = "home_presentation";
    static constexpr const char* immersive = "immersive";
    static constexpr const char* calm = "calm";

    // Emits presentationChanged when set.
    static HomeVariant& instance();
    static QString presentation();

    // The first call of a run reads the preference; later calls do nothing. A
    // failed read leaves the presentation and lets the next call try again.
    static QCoro::Task<> load();
    static QCoro::Task<QString> getPresentation();
    // Stores the value, then tells the listeners.
    static QCoro::Task<> setPresentation(QString value);

    static void resetForTesting();

signals:
    void presentationChanged(const QString& value);

private:
    HomeVariant() = default;
    void _set(const QString& value);
    QString _presentation = QString::fromLatin1(immersive);
    bool _loaded = false;
};
