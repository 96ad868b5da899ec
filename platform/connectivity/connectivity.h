#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

// The kinds of connection the computer has now; "none" alone means offline.
enum class ConnectionKind { wifi, ethernet, mobile, bluetooth, vpn, other, none };

QString connectionKindName(ConnectionKind kind);

// Asked before a sign-in, a sign-out or an account deletion.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    virtual QCoro::Task<QList<ConnectionKind>> checkConnectivity() = 0;

    // The process-wide service: QNetworkInformation unless a test installed another.
    static Connectivity& instance();
    // Not owned; nullptr restores the system's.
    static void setInstance(Connectivity* connectivity);
};

// What QNetworkInformation reports. It answers "none" only when a system
// backend is loaded and says the machine is disconnected; without a backend,
// or when the backend does not know, the answer is "other", so that a missing
// network monitor never blocks the user.
class SystemConnectivity final : public Connectivity {
public:
    QCoro::Task<QList<ConnectionKind>> checkConnectivity() override;

    // The decision itself, from what the backend reports (none: no backend).
    enum class Reach { unknown, disconnected, local, site, online };
    enum class Medium { unknown, ethernet, cellular, wifi, bluetooth };
    static QList<ConnectionKind> kindsFor(std::optional<Reach> reach, Medium medium);
};

// Answers what the test set.
class FixedConnectivity final : public Connectivity {
public:
    explicit FixedConnectivity(QList<ConnectionKind> kinds = {ConnectionKind::wifi})
        : kinds(std::move(kinds))
    {
    }
    // Copied out, not moved: a second check answers the same.
    QCoro::Task<QList<ConnectionKind>> checkConnectivity() override { co_return std::as_const(kinds); }
    QList<ConnectionKind> kinds;
};
