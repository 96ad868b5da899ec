/*
 * Turns a nationally written phone number into calling code plus national digits with
 * libphonenumber. The exported entry point hands out a table holding internationalDigits, which
 * tries the region hints in order and returns at the first that yields a valid number.
 */
#include "data/services/phone_number_library.h"

#include <phonenumbers/phonenumberutil.h>

#include <set>
#include <string>

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

bool isKnownPhoneRegion(const std::string& region)
{
    // Filled once, on the first lookup; hints outside this set are skipped before any parsing.
    static const std::set<std::string> regions = [] {
        std::set<std::string> out;
        PhoneNumberUtil::GetInstance()->GetSupportedRegions(&out);
        return out;
    }();
    return regions.count(region) > 0;
}

std::optional<QString> internationalDigits(const QString& number, const QStringList& regionHints)
{
    PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    const std::string text = number.toStdString();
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

} // namespace

extern "C" Q_DECL_EXPORT const void* velunorPhoneEntry()
{
    // Static, because the caller keeps only a pointer to it. The caller must read it as
    // PhoneNumberLibrary::Entry.
    static const PhoneNumberLibrary::Entry entry{internationalDigits};
    return &entry;
}
