/*
 * Hands out the contact picker in use and turns a picked contact into a phone number, stopping
 * with no value when permission, pick or number is lacking.
 */
#include "data/services/contact_picker.h"

namespace {

ContactPicker*& installedContactPicker()
{
    static ContactPicker* picker = nullptr;
    return picker;
}

} // namespace

ContactPicker& ContactPicker::instance()
{
    static UnavailableContactPicker desktop;
    ContactPicker* installed = installedContactPicker();
    return installed ? *installed : desktop;
}

void ContactPicker::setInstance(ContactPicker* picker) { installedContactPicker() = picker; }

QCoro::Task<std::optional<QString>> phoneNumberOnDemand(std::optional<QString> known,
    std::function<void(const QString& picked)> store)
{
    // A known number is returned as it is, without asking for permission or calling store.
    if (known && !known->isEmpty())
        co_return known;
    ContactPicker& picker = ContactPicker::instance();
    const bool allowed = co_await picker.requestPermission();
    if (!allowed)
        co_return std::nullopt;
    const std::optional<PickedPhone> picked = co_await picker.pickPhone();
    if (!picked)
        co_return std::nullopt;
    // A blank international form falls back to the written one: "" and " 0171 " give "0171".
    QString number = picked->normalized.trimmed();
    if (number.isEmpty())
        number = picked->number.trimmed();
    if (number.isEmpty())
        co_return std::nullopt;
    if (store)
        store(number);
    co_return number;
}
