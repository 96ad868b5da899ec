#pragma once

#include "platform/backend/backend_auth.h"
#include "screens/phone_page_kit.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace phone {

// The phone layout's settings hub: the account, rows that open the screens
// holding each setting, and a card of the permissions this computer has.
// Apart from the place and the permissions it stores nothing itself.
class SettingsScreen final : public PhonePage {
    Q_OBJECT
public:
    static constexpr int scrollToTopAfter = 200;
    static constexpr int scrollToTopFadeMs = 200;
    static constexpr int requestAllPauseMs = 300;
    // The picture is kept at twice the drawn circle, not at the size it came in.
    static constexpr int avatarSide = 48;
    static inline const QString launchAtLoginKey = QStringLiteral("launch_at_login");

    // What the page asks of the rest of the app; the app's by default.
    struct Services {
        std::function<std::optional<AuthUser>()> currentUser;
        std::function<void(QObject* context, std::function<void(const AuthState&)> listener)> onAuthStateChange;
        std::function<QCoro::Task<bool>()> fetchFoundingMember;
        // True once a sign-in was started from the sheet.
        std::function<QCoro::Task<bool>(QWidget* context)> signIn;
        // True once a place was stored.
        std::function<QCoro::Task<bool>(QWidget* context)> chooseCity;
        std::function<QCoro::Task<std::vector<std::pair<QString, bool>>>()> checkAll;
        std::function<QCoro::Task<bool>()> requestLocation;
        std::function<QCoro::Task<bool>()> requestNotification;
        // The host's login item; none: the host cannot say, and the item is left out.
        std::function<QCoro::Task<std::optional<bool>>()> launchAtLogin;
        std::function<QCoro::Task<>(bool enabled)> setLaunchAtLogin;
        // After a new place: the home reloads and the desktop window replans.
        std::function<void()> placeChanged;
        // The profile picture at an allowed address; none when it cannot be had.
        std::function<QCoro::Task<std::optional<QImage>>(QUrl)> loadPicture;
        static Services app();
    };

    struct Permission {
        QString key;
        QString glyph;
        QString title;
    };

    explicit SettingsScreen(QWidget* parent = nullptr);
    SettingsScreen(Services services, QWidget* parent);

    const std::optional<AuthUser>& user() const { return _user; }
    QString userName() const { return _userName; }
    bool isFoundingMember() const { return _isFoundingMember; }
    const std::optional<QString>& avatarUrl() const { return _avatarUrl; }
    // The picture drawn in the profile row; null while none is loaded.
    const QImage& avatarPicture() const { return _avatar; }
    QString placeLine() const { return _city + QStringLiteral(", ") + _country; }
    const QList<Permission>& permissionItems() const { return _items; }
    bool isGranted(const QString& key) const { return _permissions.value(key, false); }
    int grantedCount() const;
    QString permissionSummary() const;
    bool showsContinue() const { return grantedCount() < _items.size(); }
    QWidget* scrollToTopButton() const { return _toTop; }
    // The button's fade in or out while it runs (tests drive it with setCurrentTime).
    QVariantAnimation* scrollToTopFade() const { return _toTopFade; }

    QCoro::Task<> loadUserData();
    QCoro::Task<> loadPlace();
    // Reads the stored place again; the page is laid out anew only when it changed.
    void followPlace();
    QCoro::Task<> loadPermissions();
    QCoro::Task<> openAccount();
    QCoro::Task<> changePlace();
    QCoro::Task<> requestPermission(QString key);
    QCoro::Task<> requestAllPermissions();
    // This computer's prayer alerts, the stored switch Preferences › Reminders shows too.
    bool alertsOn() const;
    QString alertsSubtitle() const;
    // Turning on asks for notifications first; the desktop window then plans again.
    QCoro::Task<> setAlerts(bool on);
    void scrollToTop();

protected:
    void build(QVBoxLayout* body, const AppThemeColors& colors) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _open(const QString& route);
    QWidget* _profileRow();
    QCoro::Task<> _loadAvatar(QUrl url);
    void _placeToTop();
    void _updateToTop();

    Services _services;
    std::optional<AuthUser> _user;
    QString _userName;
    std::optional<QString> _avatarUrl;
    QImage _avatar;
    bool _isFoundingMember = false;
    bool _alertsBusy = false;
    QString _city = QStringLiteral("Colombo");
    QString _country = QStringLiteral("Sri Lanka");
    QList<Permission> _items;
    QHash<QString, bool> _permissions;
    QWidget* _toTop = nullptr;
    bool _toTopShown = false;
    QPointer<QVariantAnimation> _toTopFade;
};

} // namespace phone
