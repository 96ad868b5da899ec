#pragma once

#include "engine/change_notifier.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The app's mode, kept by name under the preference `app_mode`.
enum class AppMode { standard, cycle, travel, focus, flight };

// "standard", "cycle", ...
QString appModeName(AppMode mode);
// "AppMode." followed by the name.
QString appModeToString(AppMode mode);
// The mode of that name; none or an unknown text gives standard.
AppMode appModeFromStorage(const std::optional<QString>& text);

// Holds the current AppMode and keeps it in the preference store.
class AppModeProvider : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString preferenceKey = QStringLiteral("app_mode");

    explicit AppModeProvider(QObject* parent = nullptr);

    // The one provider of the process (the phone layout's screens share it),
    // holding the stored mode from its first use.
    static AppModeProvider& instance();

    AppMode mode() const { return _mode; }

    // Reads the stored mode and always notifies, changed or not.
    QCoro::Task<> load();
    // Stores and notifies only when the mode differs from the current one.
    QCoro::Task<> setMode(AppMode mode);

private:
    AppMode _mode = AppMode::standard;
};
