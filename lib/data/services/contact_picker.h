#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// One phone number of a contact picked from the system's address book.
struct PickedPhone {
    QString normalized; // the international form, when the address book has one
    QString number;     // as written
};

// The system's contact picker. This desktop has none: the Linux picker
// refuses the permission, so a card only knows numbers stored before.
class ContactPicker {
public:
    virtual ~ContactPicker() = default;
    // Granted or limited access.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // The first phone number of the picked contact; none when cancelled or without one.
    virtual QCoro::Task<std::optional<PickedPhone>> pickPhone() = 0;

    static ContactPicker& instance();
    // Not owned; nullptr restores the desktop's picker.
    static void setInstance(ContactPicker* picker);
};

// Answers the way the phone platforms answer a refused permission.
class UnavailableContactPicker final : public ContactPicker {
public:
    QCoro::Task<bool> requestPermission() override { co_return false; }
    QCoro::Task<std::optional<PickedPhone>> pickPhone() override { co_return std::nullopt; }
};

// The phone number on demand of a buddy or family card: the known one, else
// one picked, stored through `store` and answered; none otherwise.
QCoro::Task<std::optional<QString>> phoneNumberOnDemand(std::optional<QString> known,
    std::function<void(const QString& picked)> store);
