/*
 * Reduces a phone number to international digits and builds the ordered list of regions to try
 * when it has no leading "+". Numbers with the sign are settled by picking out their digits; the
 * rest go, together with the hints, to a phone library reached through a lazy loader. The hints
 * come from the stored country and the system's locale names, normalised so that one region
 * appears once.
 */
#include "data/services/whatsapp_number.h"

#include "data/services/desktop_coordinate_resolver.h"
#include "data/services/phone_number_library.h"
#include "engine/lazy_library.h"
#include "platform/preferences/preferences.h"

#include <QLocale>

namespace {

// The first occurrence wins, so a region that turns up again keeps its earlier, more likely place.
void appendRegionHint(QStringList& hints, const QString& code)
{
    const QString upper = code.trimmed().toUpper();
    if (!upper.isEmpty() && !hints.contains(upper))
        hints.append(upper);
}

// The region subtag of "en-GB", "en_LK" or "zh-Hant-TW"; empty without one.
QString regionOfLocaleName(const QString& name)
{
    const QStringList parts = QString(name).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
    // Starts after the language subtag. In "zh-Hant-TW" the four-letter script is passed over and
    // "TW" is returned.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part.size() == 2 && part.at(0).isLetter() && part.at(1).isLetter())
            return part.toUpper();
    }
    return {};
}

} // namespace

std::optional<QString> WhatsAppNumber::digitsFor(const QString& number, const QStringList& regionHints)
{
    const QString trimmed = number.trimmed();
    QString digits;
    for (const QChar c : trimmed) {
        // Accepts ASCII digits only, so separators and digits of other scripts drop out: "+94
        // 77-123" becomes "9477123".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QLatin1Char('+')))
        return digits;
    // Shared by all calls and constructed on the first number that gets this far; numbers with "+"
    // have returned already.
    static LazyLibrary library(QStringLiteral("velunor_phone"));
    const PhoneNumberLibrary::Entry* entry = library.entry<PhoneNumberLibrary::Entry>("velunorPhoneEntry");
    if (!entry)
        return std::nullopt;
    return entry->internationalDigits(trimmed, regionHints);
}

QString PhoneRegionService::currentRegionCode(const QString& code)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    const QString upper = code.toUpper();
    // A code outside the table answers itself in upper case: "dd" gives "DE", "fr" gives "FR".
    return replaced.value(upper, upper);
}

QStringList PhoneRegionService::regionHintsFor(const std::optional<QString>& userCountry, const QStringList& localeNames)
{
    QStringList hints;
    if (userCountry && !userCountry->trimmed().isEmpty()) {
        const QString country = userCountry->trimmed();
        const bool isCode = country.size() == 2 && country.at(0).isLetter() && country.at(1).isLetter();
        appendRegionHint(hints, isCode ? country : DesktopCoordinateResolver::builtInCountryCode(country));
    }
    for (const QString& name : localeNames) {
        const QString region = regionOfLocaleName(name);
        // Replacing old codes before the duplicate check lets "de-DD" and "de-DE" end as a single
        // "DE".
        if (!region.isEmpty())
            appendRegionHint(hints, currentRegionCode(region));
    }
    return hints;
}

QStringList PhoneRegionService::regionHints()
{
    std::optional<QString> country;
    try {
        country = Preferences::instance().getString(QStringLiteral("user_country"));
    } catch (const std::exception&) {
        // No readable country: the locales alone give the hints.
    }
    return regionHintsFor(country, QLocale::system().uiLanguages());
}
