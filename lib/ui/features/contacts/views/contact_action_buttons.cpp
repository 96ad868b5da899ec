/*
 * Joins two buttons to the contact links: a press asks the supplier for a number, builds a call or
 * chat address from it and launches that. Both paths go through _askPhone(), whose busy flag lets
 * one request run at a time. Since the card may be deleted while the supplier works, each
 * coroutine checks a guarded pointer after its await before using members.
 */
#include "ui/features/contacts/views/contact_action_buttons.h"

#include "data/services/whatsapp_number.h"
#include "engine/guarded_zone.h"
#include "platform/url_launcher/url_launcher.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/contacts/view_models/contact_links.h"

#include <QHBoxLayout>
#include <QPointer>

ContactActionButtons::ContactActionButtons(PhoneSupplier phone, MessageSupplier message, QWidget* parent)
    : QWidget(parent)
    , _phoneSupplier(std::move(phone))
    , _messageSupplier(std::move(message))
{
    _call = new AppButton(QStringLiteral("Call"), [this] { detached(call(), QStringLiteral("contact call")); });
    _message = new AppButton(QStringLiteral("Message"), [this] { detached(sendMessage(), QStringLiteral("contact message")); });
    for (AppButton* button : {_call, _message}) {
        button->setVariant(AppButtonVariant::secondary);
        button->setSize(AppButtonSize::small);
        button->setFullWidth(true);
    }
    _call->setIcon(Glyph::named(QStringLiteral("phone")));
    _message->setIcon(Glyph::named(QStringLiteral("chat-circle")));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Equal stretch factors share the row evenly, whatever the label widths.
    row->addWidget(_call, 1);
    row->addWidget(_message, 1);
}

void ContactActionButtons::_open(const std::optional<QUrl>& link)
{
    // A missing link and a failed launch end in the same message, so the link builders can simply
    // return nothing.
    if (!link || !UrlLauncher::instance().launch(*link))
        SnackBar::show(this, QString::fromLatin1(ContactLinks::openFailedMessage));
}

QCoro::Task<std::optional<QString>> ContactActionButtons::_askPhone()
{
    if (_busy || !_phoneSupplier)
        co_return std::nullopt;
    // Set before the await, so a second press during the wait returns at the check above.
    _busy = true;
    QPointer<ContactActionButtons> self(this);
    const std::optional<QString> number = co_await _phoneSupplier();
    // Must come before the flag is cleared, because _busy belongs to an object that may be gone.
    if (!self)
        co_return std::nullopt;
    _busy = false;
    co_return number;
}

QCoro::Task<> ContactActionButtons::call()
{
    QPointer<ContactActionButtons> self(this);
    const std::optional<QString> number = co_await _askPhone();
    // No number means a refused press or a supplier without one, and both end silently.
    if (self && number)
        _open(ContactLinks::callLink(*number));
}

QCoro::Task<> ContactActionButtons::sendMessage()
{
    QPointer<ContactActionButtons> self(this);
    const std::optional<QString> number = co_await _askPhone();
    if (!self || !number)
        co_return;
    const std::optional<QString> digits = WhatsAppNumber::digitsFor(*number, PhoneRegionService::regionHints());
    _open(ContactLinks::chatLink(digits, _messageSupplier ? _messageSupplier() : QString()));
}
