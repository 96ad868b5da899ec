#include "data/services/whatsapp_number.h"

#include "data/services/desktop_coordinate_resolver.h"
#include "platform/preferences/preferences.h"

#include <QLocale>

#include <phonenumbers/phonenumberutil.h>

#include <set>
#include <string>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

bool isKnownPhoneRegion(const std::string& region)
{
    static const std::set<std::string> regions = [] {
        std::set<std::string> out;
        PhoneNumberUtil::GetInstance()->GetSupportedRegions(&out);
        return out;
    }();
    return regions.count(region) > 0;
}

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
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QLatin1Char('+')))
        return digits;
    PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    const std::string text = trimmed.toStdString();
    for (const QString& hint : regionHints) {
        const std::string region = hint.toUpper().toStdString();
        if (!isKnownPhoneRegion(region))
            continue;
        PhoneNumber parsed;
        if (util->Parse(text, region, &parsed) != PhoneNumberUtil::NO_PARSING_ERROR)
            continue;
        std::string parsedRegion;
        util->GetRegionCodeForNumber(parsed, &parsedRegion);
        if (!util->IsValidNumberForRegion(parsed, parsedRegion))
            continue;
        std::string national;
        util->GetNationalSignificantNumber(parsed, &national);
        return QString::number(util->GetCountryCodeForRegion(region)) + QString::fromStdString(national);
    }
    return std::nullopt;
}

QString PhoneRegionService::currentRegionCode(const QString& code)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    const QString upper = code.toUpper();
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
