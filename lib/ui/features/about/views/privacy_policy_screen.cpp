/*
 * Supplies the wording of the privacy policy and hands it to LegalPage, which keeps the sections
 * and shows them. The constructor passes the title, the Arabic watermark, their sizes and the list
 * from content(); after that this class takes no part in layout or painting. content() is static
 * and holds no state, so the text can be read without building a page. The support address and the
 * web site are asked for on each call, but a page keeps the list it was built with.
 */
#include "ui/features/about/views/privacy_policy_screen.h"

// content() runs while the arguments for the base class are worked out, before the LegalPage part
// exists. This works because it and the two functions it calls are static; reading a member there
// would touch an object not yet built. 21 and 40 are the title and watermark sizes, set for each
// page: the terms page passes 20 and 42.
PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget* parent)
    : LegalPage(QStringLiteral("Privacy Policy"), 21, QStringLiteral("خُصُوصِيَّة"), 40, content(), parent)
{
    // Equal to AccountScreens::privacy, the name AccountRoutes also puts on a placeholder for this
    // page, so the two strings have to change together.
    setObjectName(QStringLiteral("PrivacyPolicyScreen"));
}

// Each body is one string made of adjacent literals, which the language joins with nothing in
// between, so a piece that ends in mid-sentence carries its own trailing space. A double line
// break parts paragraphs and a single one parts list items: without the "\n" after "support
// requests." two bullets would run together on one line.
QList<LegalPage::Section> PrivacyPolicyScreen::content()
{
    // Fills %1 in four bodies, each of which calls arg() itself. The other bodies are used as
    // typed, so a %1 added to one of them without its own arg() would stay in the text.
    const QString email = supportEmail();
    // Needed by the last section alone, through the two-argument arg(). That form fills %1 and %2
    // in one pass, so an address that held "%2" would come through unchanged, while two chained
    // calls would put the site into it.
    const QString site = siteUrl();
    // The sections state what is stored, where it goes and what is sent to whom, so a change to
    // the app's data handling calls for a matching change here. The section on changes points to
    // the "Last Updated" date, which is LegalPage::lastUpdated; the terms page shares that
    // constant, and editing it moves the date for both.
    return {
        {QStringLiteral("Introduction"),
            QStringLiteral("Welcome to Velunor. Your privacy matters to us. This policy explains how we collect, use, "
                           "disclose and safeguard your information when you use the app.\n\nBy using Velunor you agree "
                           "to the collection and use of information as this policy describes.")},
        {QStringLiteral("Information We Collect"),
            QStringLiteral("• Account data: when you sign in with Google or Apple, your name, e-mail address and profile "
                           "picture from that account.\n"
                           "• Location: with your permission, or the city you choose, for prayer times, the qibla and "
                           "nearby masjids. Coordinates are sent to the places search when you look up a city or masjid "
                           "and to the map tile service when a map is shown.\n"
                           "• Usage data: prayer tracking, streaks and preferences, kept on this computer; when you use "
                           "Spiritual Buddy or Family Circle, the prayer windows and statuses you share are published to "
                           "our servers for the people you linked.\n"
                           "• Device information: the app version, sent with support requests and content pack checks.\n"
                           "• Audio preferences: your chosen reciter and playback settings, kept on this computer; "
                           "recitations are streamed from outside sources.")},
        {QStringLiteral("How We Use Your Information"),
            QStringLiteral("• Prayer times for your city: in Sri Lanka from the official timetable on our servers, "
                           "elsewhere calculated on this computer\n"
                           "• The qibla direction\n"
                           "• Your prayer history and streaks\n"
                           "• Sync and sharing with your buddy or family when you are signed in\n"
                           "• Prayer alerts, raised on this computer while Velunor runs (no push messages are used)\n"
                           "• Quran audio playback\n"
                           "• Updates of the duas and Quran content packs\n"
                           "• Improving the service and answering support requests")},
        {QStringLiteral("Prayer Time Calculations"),
            QStringLiteral("Outside Sri Lanka, prayer times are calculated entirely on this computer from your city's "
                           "coordinates. For cities in Sri Lanka the day's times come from the official timetable "
                           "held on our servers, which receive the name of your city's prayer zone, not your "
                           "coordinates.")},
        {QStringLiteral("Audio & Microphone"),
            QStringLiteral("The call to prayer is played at prayer times by Velunor itself, also while its window is "
                           "closed. Quran recitations are streamed from outside hosting services. The microphone is "
                           "never used or recorded.")},
        {QStringLiteral("Data Storage"),
            QStringLiteral("Your data is kept in two places:\n\n"
                           "• On this computer: prayer data, streak history, preferences and cached content in local "
                           "databases. Your sign-in session is kept in the system keyring, never in plain files.\n"
                           "• In the cloud (Supabase), when you are signed in: your account, what you share with a "
                           "buddy or family, and your community posts, protected with appropriate security measures.")},
        {QStringLiteral("Third-Party Services"),
            QStringLiteral("These services have their own privacy policies:\n\n"
                           "• Google Sign-In and Sign in with Apple, for authentication\n"
                           "• Supabase, for cloud storage\n"
                           "• The places search and the map tile service, which receive the text you search for and "
                           "the coordinates of what is shown\n"
                           "• Quran audio providers, which receive nothing beyond ordinary request metadata\n\n"
                           "We are not responsible for their practices.")},
        {QStringLiteral("Background Processing & Battery"),
            QStringLiteral("Velunor keeps running in the status area so that alerts arrive on time, and can start when "
                           "you log in if you allow it. It uses that time only for prayer times, alerts and Quran "
                           "audio, never to collect data in the background.")},
        {QStringLiteral("Your Rights"),
            QStringLiteral("You can access and correct your data, delete your account and its data from the account "
                           "page, turn alerts off and stop sharing your location in the settings, and ask for an export "
                           "of your data at %1.").arg(email)},
        {QStringLiteral("Your Legal Rights (GDPR & CCPA)"),
            QStringLiteral("In the EU and EEA you also have the rights to data portability, to restrict processing, to "
                           "complain to a supervisory authority and to withdraw your consent. Residents of California "
                           "have the rights to know, to delete and to opt out of sale. We never sell personal data. "
                           "Send requests to %1.").arg(email)},
        {QStringLiteral("Data Retention"),
            QStringLiteral("We keep data only as long as needed. After an account is deleted its personal data is "
                           "deleted or anonymised within 30 days. Data on this computer is removed when you remove "
                           "Velunor and its data folder.")},
        {QStringLiteral("Children's Privacy"),
            QStringLiteral("Velunor is not directed at children under 13 and does not knowingly collect their data. A "
                           "parent who believes we hold such data should write to %1; we delete it promptly.").arg(email)},
        {QStringLiteral("Changes to This Policy"),
            QStringLiteral("We announce material changes by posting the new policy in the app and updating the \"Last "
                           "Updated\" date. Using Velunor afterwards means you accept them.")},
        {QStringLiteral("Contact Us"),
            QStringLiteral("Questions about this policy: %1, or visit %2.").arg(email, site)},
    };
}
