#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class OnboardingStepScaffold;
class QVBoxLayout;

// The permission step of the first-run journey: location, notifications and
// starting with the computer, each granted one by one or all at once; location
// is asked for once more before moving on to the gender step.
class PermissionScreen final : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString key;
        QString glyph;
        QString title;
        QString description;
        bool isRequired = false;
    };

    // What the screen asks of the system; the app's by default.
    struct Services {
        std::function<QCoro::Task<std::vector<std::pair<QString, bool>>>()> checkAll;
        std::function<QCoro::Task<bool>()> requestLocation;
        std::function<QCoro::Task<bool>()> requestNotification;
        // Push messaging after notifications were granted.
        std::function<QCoro::Task<>()> startPush;
        // The host's login item; none: the host cannot say, and the item is left out.
        std::function<QCoro::Task<std::optional<bool>>()> launchAtLogin;
        std::function<QCoro::Task<>(bool enabled)> setLaunchAtLogin;
        static Services app();
    };

    static constexpr int locationRetryDelayMs = 400;
    static constexpr int continueAllPauseMs = 200;
    static inline const QString launchAtLoginKey = QStringLiteral("launch_at_login");

    explicit PermissionScreen(QWidget* parent = nullptr);
    PermissionScreen(Services services, QWidget* parent);

    const QList<Item>& items() const { return _items; }
    bool isGranted(const QString& key) const { return _status.value(key, false); }
    bool isBusy(const QString& key) const { return _busy.value(key, false); }
    int grantedCount() const;
    QString chipText() const;
    QString continueLabel() const;
    // While something is left that was not asked for yet: once every open item
    // was refused, asking them all again would change nothing.
    bool showsContinueAll() const;
    // Asked for and not granted: the card says why and offers to check again.
    bool wasRefused(const QString& key) const { return _refused.contains(key) && !isGranted(key); }
    // Why this computer did not grant `key` (nothing here prompts the user:
    // the answer is what the computer offers).
    static QString refusalReason(const QString& key);

    QCoro::Task<> checkExistingPermissions();
    QCoro::Task<> requestPermission(QString key);
    QCoro::Task<> requestAllPermissions();
    QCoro::Task<> continueJourney();

    // The "Location Required" dialog; answers once it is closed.
    static QCoro::Task<> showLocationRequired(QWidget* context);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void _rebuild();
    QCoro::Task<> _loadItems();

    Services _services;
    QList<Item> _items;
    QHash<QString, bool> _status;
    QHash<QString, bool> _busy;
    QSet<QString> _refused;
    OnboardingStepScaffold* _scaffold;
    QWidget* _chip = nullptr;
    QVBoxLayout* _cards;
    QVBoxLayout* _footer;
    bool _continuing = false;
};
