/*
 * Builds the page from small helpers that make cards, texts and link rows, then stacks them in the
 * body under a hero placed in the header band. Names and addresses that vary by installation come
 * from the environment configuration through env(), and an empty one drops its card or leaves its
 * row without an action. A tap on an external link goes through openLink(), which checks the
 * address with isOpenable() before the launcher sees it. The legal rows instead push pages inside
 * the app.
 */
#include "ui/features/about/views/about_screen.h"

#include "engine/app_clock.h"
#include "platform/env/dotenv.h"
#include "platform/network/remote_address.h"
#include "platform/url_launcher/url_launcher.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/desktop/views/desktop_sidebar.h"
#include "engine/guarded_zone.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Trimming makes a value of only spaces count as not configured, since the callers test the result
// with isEmpty().
QString env(const char* key) { return DotEnv::current().value(QString::fromLatin1(key)).trimmed(); }

QWidget* card(const AppThemeColors& colors)
{
    auto* panel = new PhoneCard(colors.backgroundCard, ColorUtils::withAlpha(colors.textTertiary, 0.15), 18);
    return panel;
}

QLabel* text(const QString& value, const TextStyle& style, const QColor& color, bool wrap = true)
{
    return StyledText::label(value, style, color, {}, wrap);
}

QWidget* hairline(const AppThemeColors& colors)
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // HexArgb keeps the alpha in the colour string; the plain name() would drop it and draw the
    // line fully opaque.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(ColorUtils::withAlpha(colors.textTertiary, 0.18).name(QColor::HexArgb)));
    return line;
}

// A row of a contact or legal card: icon badge, label, value, and an open-in-new or chevron glyph.
QWidget* linkRow(const AppThemeColors& colors, const QString& glyph, const QString& label, const QString& value,
    const QString& trailing, std::function<void()> onTap)
{
    // `onTap` is moved into the row here, so the code below asks row->isActive() and must not test
    // `onTap` again.
    auto* row = new TapArea(std::move(onTap));
    row->setAccessibleName(label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 10, 4, 10);
    line->setSpacing(12);
    auto* icon = new GlyphIcon(Glyph::named(glyph), 20);
    icon->setColor(colors.primary);
    line->addWidget(icon);
    // The value sits at the far end, or under the label when both do not fit one line.
    auto* texts = new WrapLayout(nullptr, 12, 2);
    // When label and value share a line, the value is pushed to the far end. When they wrap, each
    // row holds one item, which gets no extra gap, so the value starts under the label, 2 pixels
    // below it.
    texts->setSpaceBetween(true);
    texts->addWidget(text(label, AppTypography::_base(600, 14), colors.textPrimary, false));
    // An empty value adds no widget at all, so the label stands alone. The value takes the primary
    // colour only on a row that can be tapped, so a "not set up" text does not look like a link.
    if (!value.isEmpty())
        texts->addWidget(text(value, AppTypography::_base(500, 13), row->isActive() ? colors.primary : colors.textSecondary, false));
    // The stretch of 1 gives the texts all the width left by the icon and the trailing glyph.
    // Adding the layout here also makes the row the parent of the label and value widgets.
    line->addLayout(texts, 1);
    // A row with nowhere to go is no link: no open-in-new glyph, no hand cursor.
    if (row->isActive()) {
        auto* end = new GlyphIcon(Glyph::named(trailing), 14);
        end->setColor(colors.textTertiary);
        line->addWidget(end);
    }
    return row;
}

// Keeps only the host for display, without scheme, path or query. The host is found only when the
// address has a scheme.
QString domainOf(const QString& address) { return QUrl(address).host(); }

QString notSetUpValue() { return QStringLiteral("Not set up on this computer"); }

} // namespace

AboutScreen::AboutScreen(QWidget* parent)
    : PhonePage(QStringLiteral("AboutScreen"), QStringLiteral("About"), QString(), QStringLiteral("نبذة"), parent)
{
    // Called from this constructor, when the object is already an AboutScreen; a virtual call made
    // inside the PhonePage constructor would not reach this class's build().
    start();
}

QString AboutScreen::versionPill(const QString& applicationVersion)
{
    // "1.4.2+37" is cut at the plus sign and becomes "v1.4.2". An empty string, or one that starts
    // with the plus sign, leaves no name and takes the fallback.
    const QString name = applicationVersion.section(QLatin1Char('+'), 0, 0).trimmed();
    return QStringLiteral("v") + (name.isEmpty() ? QStringLiteral("1.0") : name);
}

bool AboutScreen::isOpenable(const QUrl& address)
{
    // The path of a mailto address is the recipient part, without the query, so an "@" in a
    // subject does not count and a mailto with only a subject is refused.
    if (address.scheme() == QLatin1String("mailto"))
        return address.path().contains(QLatin1Char('@'));
    // Plain http is refused here, before the shared address check is asked.
    return address.scheme() == QLatin1String("https") && isAllowedRemoteAddress(address);
}

void AboutScreen::openLink(const QUrl& address)
{
    // The order matters: && stops at a refused address, so the launcher is never called with it. A
    // launch that returns false ends in the same message as a refusal.
    if (isOpenable(address) && UrlLauncher::instance().launch(address))
        return;
    SnackBar::show(this, QStringLiteral("Could not open link"));
}

QString AboutScreen::rightsLine() const
{
    // The year comes from the app clock, not straight from the system, so it follows whatever date
    // the rest of the app uses.
    return QStringLiteral("© %1 %2").arg(AppClock::today().year()).arg(maker);
}

void AboutScreen::build(QVBoxLayout* body, const AppThemeColors& colors)
{
    // An address the configuration does not give makes a row without an action.
    auto open = [this](const QString& address) -> std::function<void()> {
        // The empty function is what marks a row as inactive; linkRow() then leaves out the
        // trailing glyph.
        if (address.trimmed().isEmpty())
            return {};
        // The address is captured by value because the tap comes long after build() has returned.
        // It is checked at the tap, so an address that is set but not openable still gives a
        // tappable row, and the user sees the message.
        return [this, address] { openLink(QUrl(address)); };
    };

    // Hero, in the band: the mark on a frosted tile, the name, the tagline and the
    // version pill (which takes no taps).
    auto* hero = new QWidget;
    hero->setObjectName(QStringLiteral("aboutHero"));
    auto* heroRow = new QHBoxLayout(hero);
    heroRow->setContentsMargins(0, 0, 0, 4);
    heroRow->setSpacing(16);
    auto* tile = new PhoneCard(ColorUtils::withAlpha(Qt::white, 0.14), ColorUtils::withAlpha(Qt::white, 0.22), 20);
    tile->setFixedSize(76, 76);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(10, 10, 10, 10);
    // The mark is 56 wide because the 76 tile loses 10 to the margin on each side.
    tileLayout->addWidget(new DesktopLogoMark(56, Qt::white), 0, Qt::AlignCenter);
    heroRow->addWidget(tile, 0, Qt::AlignVCenter);
    auto* heroTexts = new QVBoxLayout;
    heroTexts->setSpacing(4);
    heroTexts->addWidget(text(QStringLiteral("Velunor"), AppTypography::_base(700, 24), Qt::white, false));
    heroTexts->addWidget(text(QStringLiteral("Your daily spiritual companion"), AppTypography::_base(400, 14),
        ColorUtils::withAlpha(Qt::white, 0.78), false));
    auto* pill = StyledText::label(versionPill(QCoreApplication::applicationVersion()), AppTypography::_base(600, 12), Qt::white,
        QStringLiteral("aboutVersion"));
    // HexArgb again carries the transparency, so the band shows through the pill.
    pill->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 3px 12px;")
            .arg(ColorUtils::withAlpha(Qt::white, 0.16).name(QColor::HexArgb)));
    // Left alignment keeps the pill as wide as its text; without it the column would stretch the
    // background across the hero.
    heroTexts->addWidget(pill, 0, Qt::AlignLeft);
    heroRow->addLayout(heroTexts, 1);
    header()->setContent(hero);

    auto* story = card(colors);
    auto* storyColumn = new QVBoxLayout(story);
    storyColumn->setContentsMargins(18, 16, 18, 16);
    storyColumn->addWidget(text(QStringLiteral("Our Story"), AppTypography::_base(700, 17), colors.textPrimary));
    storyColumn->addWidget(text(QStringLiteral("Velunor started as a personal need - two Muslims who wanted a prayer app that "
                                               "was both accurate and genuinely beautiful. No ads, no bloat, just the tools to help "
                                               "you worship consistently.\n\nWhat began as a weekend project became a full "
                                               "commitment to building something worthy of the Ummah."),
        AppTypography::_base(400, 14, 1.45), colors.textSecondary));
    body->addWidget(story);

    auto* pills = new QHBoxLayout;
    pills->setSpacing(12);
    // Both cards come from one loop so they keep the same margins and styles; the equal stretch
    // below gives each half of the row.
    for (const auto& [title, line] : {std::pair{QStringLiteral("Our Vision"),
                                          QStringLiteral("The most trusted Islamic companion for every Muslim - accurate, beautiful, and distraction-free.")},
             std::pair{QStringLiteral("Our Mission"),
                 QStringLiteral("Remove friction between faith and daily life with tools built on accuracy, authenticity, and care.")}}) {
        auto* pillCard = card(colors);
        auto* column = new QVBoxLayout(pillCard);
        column->setContentsMargins(14, 14, 14, 14);
        column->addWidget(text(title, AppTypography::_base(700, 15), colors.primary));
        column->addWidget(text(line, AppTypography::_base(400, 13, 1.4), colors.textSecondary));
        // Takes up spare height at the bottom, so the texts stay at the top when the neighbouring
        // card is taller.
        column->addStretch();
        pills->addWidget(pillCard, 1);
    }
    body->addLayout(pills);

    // The people: as many as the configuration names (none until it does).
    QList<QWidget*> people;
    // The prefix and a suffix form the key, as in ABOUT_DEVELOPER_1_NAME. The name alone decides
    // whether there is a card; initials and address are optional. A gap is fine: with only the
    // second name set, one card is shown.
    for (const char* prefix : {"ABOUT_DEVELOPER_1_", "ABOUT_DEVELOPER_2_"}) {
        const QString displayName = env((QByteArray(prefix) + "NAME").constData());
        if (displayName.isEmpty())
            continue;
        auto* person = card(colors);
        auto* column = new QVBoxLayout(person);
        column->setContentsMargins(14, 16, 14, 14);
        column->setSpacing(6);
        QString initials = env((QByteArray(prefix) + "INITIALS").constData());
        // Without configured initials the badge shows the first letter of the name, so "sam lee"
        // gives "S".
        if (initials.isEmpty())
            initials = displayName.left(1).toUpper();
        auto* badge = StyledText::label(initials, AppTypography::_base(700, 16), Qt::white);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(52, 52);
        // The radius of 26 is half the fixed size of 52, which makes the badge a circle. Change
        // both together.
        badge->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); border-radius: 26px;")
                .arg(colors.primary.name(), colors.accent.name()));
        column->addWidget(badge, 0, Qt::AlignHCenter);
        // Puts each word of the name on its own line, so a long name fits a half-width card. The
        // copy is needed because replace() changes the string in place and `displayName` is const.
        auto* nameLabel = text(QString(displayName).replace(QLatin1Char(' '), QLatin1Char('\n')), AppTypography::_base(700, 14), colors.textPrimary);
        nameLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(nameLabel);
        auto* role = text(QStringLiteral("Co-Founder"), AppTypography::_base(500, 12), colors.textSecondary, false);
        column->addWidget(role, 0, Qt::AlignHCenter);
        // The row stays when no address is configured; open() then returns an empty function and
        // the row is only a label.
        auto* profile = linkRow(colors, QStringLiteral("linkedin-logo"), QStringLiteral("LinkedIn"), {},
            QStringLiteral("arrow-square-out"), open(env((QByteArray(prefix) + "URL").constData())));
        column->addWidget(profile);
        // The card has no parent yet; it gets one when it joins the row below, so each card
        // collected here must be added there.
        people << person;
    }
    // The heading is added even when no people are configured, because the maker's row below
    // always follows it.
    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Built by").toUpper(), {}));
    if (!people.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // Equal stretch: two cards share the width, and a single card takes all of it.
        for (QWidget* person : people)
            row->addWidget(person, 1);
        body->addLayout(row);
    }
    auto* makerButton = linkRow(colors, QStringLiteral("code"), maker, {}, QStringLiteral("arrow-square-out"),
        open(env("ABOUT_MAKER_URL")));
    body->addWidget(makerButton, 0, Qt::AlignHCenter);

    // Credits for what this build ships (assets/NOTICE).
    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Content credits").toUpper(), {}));
    auto* credits = card(colors);
    auto* creditsColumn = new QVBoxLayout(credits);
    creditsColumn->setContentsMargins(18, 14, 18, 10);
    creditsColumn->addWidget(text(QStringLiteral("The Quran text, its English translation and transliteration, and the Quranic du'as "
                                                 "are compiled with gratitude from quran-json by Risan Bagja Pradana (Tanzil text, "
                                                 "Saheeh International translation), shared under CC BY-SA 4.0."),
        AppTypography::_base(400, 13, 1.45), colors.textSecondary));
    creditsColumn->addWidget(linkRow(colors, QStringLiteral("book-open"), QStringLiteral("CC BY-SA 4.0"),
        QStringLiteral("creativecommons.org"), QStringLiteral("arrow-square-out"),
        open(QStringLiteral("https://creativecommons.org/licenses/by-sa/4.0/"))));
    body->addWidget(credits);

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Get in touch").toUpper(), {}));
    auto* contact = card(colors);
    auto* contactColumn = new QVBoxLayout(contact);
    contactColumn->setContentsMargins(14, 4, 14, 4);
    const QString email = env("SUPPORT_EMAIL");
    // The same test on `email` picks both the text and the action, so the fallback text never
    // comes with a link. The subject's spaces are written as %20 because they are part of an
    // address, and they follow the "?", outside the path that isOpenable() examines.
    contactColumn->addWidget(linkRow(colors, QStringLiteral("envelope-simple"), QStringLiteral("Email"),
        email.isEmpty() ? notSetUpValue() : email, QStringLiteral("arrow-square-out"),
        open(email.isEmpty() ? QString() : QStringLiteral("mailto:") + email + QStringLiteral("?subject=Velunor%20App%20Feedback"))));
    contactColumn->addWidget(hairline(colors));
    const QString site = env("SITE_URL");
    // Shows only the host but opens the full configured address, path included.
    contactColumn->addWidget(linkRow(colors, QStringLiteral("globe"), QStringLiteral("Website"),
        site.isEmpty() ? notSetUpValue() : domainOf(site), QStringLiteral("arrow-square-out"), open(site)));
    body->addWidget(contact);

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Legal").toUpper(), {}));
    auto* legal = card(colors);
    auto* legalColumn = new QVBoxLayout(legal);
    legalColumn->setContentsMargins(14, 4, 14, 4);
    // This row and the next pass their own action instead of using open(), since they lead to a
    // page in the app and not to an address. The caret in place of the open-in-new glyph tells the
    // user so.
    legalColumn->addWidget(linkRow(colors, QStringLiteral("shield-check"), QStringLiteral("Privacy Policy"), {},
        QStringLiteral("caret-right"), [this] { detached(PhonePageKit::push(this, AccountScreens::privacy)); }));
    legalColumn->addWidget(hairline(colors));
    legalColumn->addWidget(linkRow(colors, QStringLiteral("text-align-left"), QStringLiteral("Terms of Service"), {},
        QStringLiteral("caret-right"), [this] { detached(PhonePageKit::push(this, AccountScreens::terms)); }));
    body->addWidget(legal);

    // The sentence is split in three so the heart can be a coloured glyph, and the stretches at
    // both ends keep the group centred. The spaces inside the two texts are part of the gap around
    // the heart.
    auto* made = new QHBoxLayout;
    made->addStretch();
    made->addWidget(text(QStringLiteral("Made with "), AppTypography::_base(400, 13), colors.textSecondary, false));
    auto* heart = new GlyphIcon(Glyph::named(QStringLiteral("heart")), 14);
    heart->setFill(true);
    heart->setColor(colors.error);
    made->addWidget(heart);
    made->addWidget(text(QStringLiteral(" for the Ummah"), AppTypography::_base(400, 13), colors.textSecondary, false));
    made->addStretch();
    body->addLayout(made);
    // The footer lines wrap: at a large text size they would otherwise widen the whole page past the window.
    auto* rights = text(rightsLine(), AppTypography::_base(400, 12), colors.textTertiary);
    rights->setObjectName(QStringLiteral("aboutRights"));
    rights->setAlignment(Qt::AlignCenter);
    body->addWidget(rights);
    QString iconSite = env("ABOUT_ICON_SITE_URL");
    // The credit text is shown in every case. Without a configured site the area has no action and
    // the text ends after the licence, with no dash or host.
    auto* iconCredit = new TapArea(open(iconSite));
    iconCredit->setAccessibleName(QStringLiteral("Icon credit"));
    auto* iconLine = new QHBoxLayout(iconCredit);
    iconLine->setContentsMargins(0, 0, 0, 0);
    auto* iconText = text(QStringLiteral("Icons by Phosphor Icons (MIT License)")
            + (iconSite.isEmpty() ? QString() : QStringLiteral(" - ") + domainOf(iconSite)),
        AppTypography::_base(400, 11), colors.textTertiary);
    // Works on a copy of the label's font after the text style has been applied, so the size and
    // weight stay and only the underline is added.
    QFont underlined = iconText->font();
    underlined.setUnderline(true);
    iconText->setFont(underlined);
    iconText->setAlignment(Qt::AlignCenter);
    iconLine->addWidget(iconText);
    body->addWidget(iconCredit);
}
