#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The Support section: invites voluntary support on the product's web site.
// The status area shows the latest status request; an older answer is dropped.
class SupportDevelopmentScreen final : public QWidget {
    Q_OBJECT
public:
    // notSetUp: no SITE_URL was given, so there is no site to ask or open.
    enum class Status { pending, open, closed, notSetUp };
    static constexpr qint64 supportPageFailureVisibleMs = 4000;

    explicit SupportDevelopmentScreen(QWidget* parent = nullptr);

    Status status() const { return _status; }
    QWidget* statusArea() const { return _statusArea; }

    static QString notSetUpText();

    // Starts a new status request that replaces the old one.
    void refresh();
    // Asks the browser to open the support page; a refusal shows a snack bar.
    void openSupportPage();

private:
    QCoro::Task<> _request(quint64 generation);
    void _showStatus();

    Status _status = Status::pending;
    quint64 _generation = 0;
    QWidget* _statusArea = nullptr;
    QVBoxLayout* _statusSlot = nullptr;
};
