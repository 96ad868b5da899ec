/*
 * Shows a page of fixed text with one changing part, the status area inside the card. refresh()
 * sets a status, has _showStatus() rebuild the area, and, when a site is configured, starts
 * _request(), which later stores the answer and rebuilds the area again. Buttons placed in the
 * area lead back to refresh() or on to openSupportPage(). A counter raised by each refresh ties an
 * answer to its request, so only the latest one can change the page.
 */
#include "ui/features/desktop/views/support_development_screen.h"

#include "data/repositories/desktop_support_repository.h"
#include "engine/guarded_zone.h"
#include "platform/url_launcher/url_launcher.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/desktop_page.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/toast_service.h"
#include "platform/network/remote_address.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QLabel* supportLabel(const QString& text, const TextStyle& style, const QColor& color, const char* name = "")
{
    return StyledText::label(text, style, color, QString::fromLatin1(name), true);
}

} // namespace

SupportDevelopmentScreen::SupportDevelopmentScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("supportDevelopmentScreen"));
    const DesktopPalette palette = DesktopPalette::of(parent);

    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(18);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* glyph = new GlyphIcon(Glyph::named(QStringLiteral("hand-heart")), 40);
    glyph->setColor(palette.highlight);
    column->addWidget(glyph, 0, Qt::AlignLeft);
    column->addWidget(supportLabel(QStringLiteral("A little support goes a long way."), DesktopType::serif(34), palette.text,
        "supportHeading"));
    column->addWidget(supportLabel(QStringLiteral("Your contribution helps us build and maintain Velunor. The core prayer "
                                                  "and remembrance tools stay free and ad-free."),
        DesktopType::sans(15, 1.5), palette.text2));
    column->addSpacing(8);
    // The slot stays in the card for the life of the screen; only the widget inside it is
    // exchanged.
    _statusSlot = new QVBoxLayout;
    _statusSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_statusSlot);
    auto* card = new DesktopCard(inner);
    card->setPadding(QMargins(32, 32, 32, 32));
    card->setRadius(24);
    bodyColumn->addWidget(card);
    bodyColumn->addWidget(supportLabel(QStringLiteral("If you cannot give financially, please remember us in your duas. "
                                                      "That means a great deal to us too."),
        DesktopType::sans(14, 1.5), palette.text2, "supportDuaNote"));
    // Takes up spare height, so the card and the note stay together at the top.
    bodyColumn->addStretch(1);

    auto* page = new DesktopPage(QStringLiteral("Support development"),
        QStringLiteral("Help keep Velunor useful and accessible to everyone."), body);
    page->setEyebrow(QStringLiteral("A gift that keeps giving").toUpper());
    page->setMaxWidth(900);
    page->setScrollable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Comes last because _showStatus() fills _statusSlot, which must exist by then. Creating the
    // screen therefore already asks for the status when a site is configured.
    refresh();
}

QString SupportDevelopmentScreen::notSetUpText() { return NotSetUp::sentence(QStringLiteral("Donations"), true); }

void SupportDevelopmentScreen::refresh()
{
    // Raised before the site check, so even a refresh that sends no request makes a waiting answer
    // stale.
    const quint64 generation = ++_generation;
    if (!DesktopSupportRepository::instance().isSiteConfigured()) {
        _status = Status::notSetUp;
        _showStatus();
        return;
    }
    _status = Status::pending;
    // The spinner has to go up before the request starts. A request that finishes at once then
    // replaces it; in the other order the spinner would cover the answer.
    _showStatus();
    detached(_request(generation), QStringLiteral("support status"));
}

// Takes its generation by value and compares it after the wait. If request 1 is still waiting when
// a refresh raises the counter to 2, its answer finds 2 instead of 1 and is dropped.
QCoro::Task<> SupportDevelopmentScreen::_request(quint64 generation)
{
    QPointer<SupportDevelopmentScreen> self(this);
    const bool open = co_await DesktopSupportRepository::instance().checkoutAvailable();
    // The screen may be destroyed during the wait, which turns the QPointer null. That test must
    // come before the generation is read, and from here on members are reached through self, not
    // this.
    if (!self || self->_generation != generation)
        co_return;
    self->_status = open ? Status::open : Status::closed;
    self->_showStatus();
}

void SupportDevelopmentScreen::_showStatus()
{
    // Deferred: the old area may hold the button whose press got here.
    if (_statusArea) {
        // Until the event loop deletes it, the old area is still in the slot; hiding it keeps it
        // from showing or taking space beside the new one.
        _statusArea->hide();
        _statusArea->deleteLater();
    }
    const DesktopPalette palette = DesktopPalette::of(this);
    // Created without a parent; adding it to the slot at the end makes it a child of the card's
    // content. The member always points to the newest area.
    _statusArea = new QWidget;
    _statusArea->setObjectName(QStringLiteral("supportStatusArea"));
    auto* column = new QVBoxLayout(_statusArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Waiting and a missing site offer no button, so from the area itself a check can be repeated
    // only in the closed state.
    switch (_status) {
    case Status::pending: {
        auto* spinner = new DesktopSpinner(palette.highlight);
        spinner->setFixedSize(36, 36);
        column->addWidget(spinner, 0, Qt::AlignLeft);
        break;
    }
    case Status::open: {
        auto* choose = new DesktopButton(QStringLiteral("Choose an amount on our website"), [this] { openSupportPage(); });
        choose->setAccent(true);
        choose->setGlyph(Glyph::named(QStringLiteral("arrow-square-out")));
        column->addWidget(choose, 0, Qt::AlignLeft);
        column->addWidget(supportLabel(
            QStringLiteral("Your browser opens a secure checkout. No payment details are entered in this app."),
            DesktopType::sans(12), palette.text3, "supportCheckoutNote"));
        break;
    }
    case Status::closed: {
        column->addWidget(supportLabel(QStringLiteral("Desktop contributions are being prepared. The mobile app has "
                                                      "support options already."),
            DesktopType::sans(14, 1.5), palette.text2, "supportPreparedText"));
        // Pressing this swaps the whole area, this button included, for the spinner or the
        // not-set-up text.
        column->addWidget(new DesktopButton(QStringLiteral("Check again"), [this] { refresh(); }), 0, Qt::AlignLeft);
        break;
    }
    case Status::notSetUp:
        column->addWidget(supportLabel(notSetUpText(), DesktopType::sans(14, 1.5), palette.text2, "supportNotSetUpText"));
        break;
    }
    _statusSlot->addWidget(_statusArea);
}

void SupportDevelopmentScreen::openSupportPage()
{
    const QUrl page = DesktopSupportRepository::instance().supportPageUrl();
    // The address is tested first, so one that is refused never reaches the launcher. A refused
    // address and a failed launch end in the same message, shown for 4000 ms; success shows
    // nothing.
    if (isAllowedRemoteAddress(page) && UrlLauncher::instance().launch(page))
        return;
    ToastService::show(this, QStringLiteral("Could not open the support page. Please try again."),
        DesktopPalette::of(this).negative, {}, supportPageFailureVisibleMs);
}
