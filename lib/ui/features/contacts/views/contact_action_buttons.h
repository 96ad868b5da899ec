#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppButton;

// "Call" and "Message" side by side under a buddy or family card. Each press
// asks the phone supplier first; a press while one is running is ignored.
class ContactActionButtons final : public QWidget {
    Q_OBJECT
public:
    using PhoneSupplier = std::function<QCoro::Task<std::optional<QString>>()>;
    using MessageSupplier = std::function<QString()>;

    ContactActionButtons(PhoneSupplier phone, MessageSupplier message, QWidget* parent = nullptr);

    AppButton* callButton() const { return _call; }
    AppButton* messageButton() const { return _message; }
    bool isBusy() const { return _busy; }

    QCoro::Task<> call();
    QCoro::Task<> sendMessage();

private:
    // The supplier's number; none while another press runs.
    QCoro::Task<std::optional<QString>> _askPhone();
    // Opens the address, or shows why it could not be opened.
    void _open(const std::optional<QUrl>& link);

    PhoneSupplier _phoneSupplier;
    MessageSupplier _messageSupplier;
    AppButton* _call;
    AppButton* _message;
    bool _busy = false;
};
