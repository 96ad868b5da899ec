/*
 * Supplies the wording of the terms of service to LegalPage, which does the displaying. Building
 * the page calls content() once and gives the finished list to the base class; nothing is read
 * again later, so a page that is already open keeps its contact details. There is no state here
 * beyond the text.
 */
#include "ui/features/about/views/terms_screen.h"

// The section list is made before any part of this object exists, which is possible only because
// content() is static. The shorter watermark word is given 42 and the title 20, against 40 and 21
// on the privacy page.
TermsScreen::TermsScreen(QWidget* parent)
    : LegalPage(QStringLiteral("Terms of Service"), 20, QStringLiteral("شُرُوط"), 42, content(), parent)
{
    // Has to stay equal to AccountScreens::terms, since AccountRoutes names its placeholder for
    // this page with that string.
    setObjectName(QStringLiteral("TermsScreen"));
}

// Returns a new list on every call. Several list items may share one source line: in "• Qibla
// finder\n• Prayer tracking and streaks\n" the line breaks, not the layout of the source, decide
// where an item ends. A blank line after an introduction such as "You agree not to:" keeps it
// apart from its list.
QList<LegalPage::Section> TermsScreen::content()
{
    // Only the closing contact section uses this and the site; the other bodies are fixed text and
    // make no call to arg().
    const QString email = supportEmail();
    // Takes the place of %2. Both values go into a single arg() call, so neither is searched for
    // markers after it has been put in.
    const QString site = siteUrl();
    // Some sections lean on others: "Privacy" makes the privacy policy part of these terms, and
    // "Termination" lists by subject the provisions that survive, so removing or renaming one of
    // those means changing that list too. The service description names the features one by one,
    // and "User Accounts" says which of them need an account; both have to follow the app when its
    // features change.
    return {
        {QStringLiteral("Agreement to Terms"),
            QStringLiteral("By downloading, installing or using Velunor you accept these terms and our privacy policy. "
                           "If you do not agree, please do not use Velunor.")},
        {QStringLiteral("Description of Service"),
            QStringLiteral("Velunor offers:\n\n"
                           "• Prayer times for your city\n• Qibla finder\n• Prayer tracking and streaks\n"
                           "• Hijri calendar and Islamic events\n• Quran reading and recitations\n• Duas and hadith\n"
                           "• Digital tasbih\n• Desktop widgets\n• Iqamah countdown and reminders\n• Progress analytics\n\n"
                           "Velunor is provided \"as is\". Please verify prayer times with your local mosque or Islamic "
                           "authority.")},
        {QStringLiteral("User Accounts"),
            QStringLiteral("If you create an account you must give accurate information, keep your sign-in safe, keep "
                           "your information current and answer for all activity on your account. The core features "
                           "work without an account; an account is needed for sync and sharing. Accounts that break "
                           "these terms or are used maliciously may be ended.")},
        {QStringLiteral("Quran Audio & Content"),
            QStringLiteral("Recitations are for personal, non-commercial religious use. They are streamed from outside "
                           "sources and belong to their reciters and publishers: do not download, redistribute or use "
                           "them commercially. We do not claim any recitation to be the sole authoritative one. "
                           "Streaming needs an internet connection, and every reciter may not always be available.")},
        {QStringLiteral("Acceptable Use"),
            QStringLiteral("You agree not to:\n\n"
                           "• Use Velunor unlawfully\n• Try to gain unauthorised access to our systems\n"
                           "• Disrupt the app or its servers\n• Copy or reverse engineer proprietary content\n"
                           "• Send harmful code or spam\n• Impersonate others\n• Circumvent protective measures")},
        {QStringLiteral("Intellectual Property"),
            QStringLiteral("The design, content and features of Velunor belong to its makers. Quran text and audio "
                           "belong to their rights holders; fonts and data sources are used under their own licences.")},
        {QStringLiteral("Religious Disclaimer"),
            QStringLiteral("The Islamic content is for information and spiritual guidance. Calculated prayer times may "
                           "differ from your mosque's announcements. Duas, hadith and Quranic content come from authentic "
                           "collections, but rulings need qualified scholars; Velunor issues no fatwas and follows no "
                           "single school of jurisprudence. Tracking, streaks and iqamah reminders are aids, not "
                           "religious judgements, and iqamah times are your own offsets.")},
        {QStringLiteral("Limitation of Liability"),
            QStringLiteral("To the extent the law allows, we are not liable for indirect, incidental, special, "
                           "consequential or punitive damages, including prayers missed through an alert that did not "
                           "arrive, inaccurate times, data loss or interruptions.")},
        {QStringLiteral("Disclaimer of Warranties"),
            QStringLiteral("Velunor is provided \"as is\" and \"as available\", without warranties of merchantability, "
                           "fitness for a purpose or non-infringement. We do not promise uninterrupted or error-free "
                           "operation.")},
        {QStringLiteral("Privacy"),
            QStringLiteral("Your use of Velunor is governed by our privacy policy, part of these terms by reference: it "
                           "explains how location, audio and alerts are handled.")},
        {QStringLiteral("Changes to Terms"),
            QStringLiteral("We may change these terms at any time and announce material changes in the app or by "
                           "e-mail. Using Velunor afterwards means you accept them.")},
        {QStringLiteral("Termination"),
            QStringLiteral("We may end or suspend access at once for any reason, including a breach of these terms. "
                           "Provisions that by their nature survive (intellectual property, the disclaimer of "
                           "warranties, the limitation of liability) survive.")},
        {QStringLiteral("Governing Law"),
            QStringLiteral("These terms are governed by the laws of the jurisdiction in which the makers of Velunor "
                           "operate, whose courts have exclusive jurisdiction.")},
        {QStringLiteral("Contact Us"),
            QStringLiteral("Questions about these terms: %1, or visit %2.").arg(email, site)},
    };
}
