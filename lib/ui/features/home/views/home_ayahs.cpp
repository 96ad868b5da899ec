/*
 * Supplies the verse and the heading that the home shows for a prayer window or a rest day. The
 * verses sit in fixed lists, one for each sky state and one for rest days. A picker turns the date
 * into a day number and takes the remainder by the list's length, so the same date and state give
 * the same verse and nothing is remembered between calls. The pickers return references into
 * function-local static lists, which live until the program ends, so a caller may hold on to what
 * it gets.
 */
#include "ui/features/home/views/home_ayahs.h"

#include "engine/app_clock.h"

namespace {

// The five lists are built together on the first call, whatever the state, because their
// declarations come before the switch. Later calls only choose one. The lists are const, so
// indexing them through the returned reference does not detach or copy them.
const QList<WindowAyah>& windowList(HomeSkyState state)
{
    // The order of the entries is the order in which the days show them. Adding, removing or
    // moving a verse changes the remainder or the place it points to, and with it the verse that
    // falls on a given date.
    static const QList<WindowAyah> fajr{
        {QStringLiteral("﴿ إِنَّ قُرْءَانَ ٱلْفَجْرِ كَانَ مَشْهُودًا ﴾"),
         QStringLiteral("Indeed, the recitation of dawn is ever witnessed."),
         QStringLiteral("Al-Isra · 17:78")},
        {QStringLiteral("﴿ وَٱلْفَجْرِ (١) وَلَيَالٍ عَشْرٍ (٢) ﴾"),
         QStringLiteral("By the dawn, and by the ten nights."),
         QStringLiteral("Al-Fajr · 89:1-2")},
        {QStringLiteral("﴿ وَٱلصُّبْحِ إِذَآ أَسْفَرَ ﴾"),
         QStringLiteral("And by the morning when it brightens."),
         QStringLiteral("Al-Muddaththir · 74:34")},
        {QStringLiteral("﴿ فَالِقُ ٱلْإِصْبَاحِ وَجَعَلَ ٱلَّيْلَ سَكَنًا ﴾"),
         QStringLiteral("He is the cleaver of daybreak and has made the night for rest."),
         QStringLiteral("Al-An'am · 6:96")},
    };
    static const QList<WindowAyah> dhuhr{
        {QStringLiteral("﴿ وَلَهُ ٱلْحَمْدُ فِى ٱلسَّمَـٰوَٰتِ وَٱلْأَرْضِ وَعَشِيًّا وَحِينَ تُظْهِرُونَ ﴾"),
         QStringLiteral("To Him is due all praise in the heavens and the earth - in the evening and when you are at noon."),
         QStringLiteral("Ar-Rum · 30:18")},
        {QStringLiteral("﴿ إِنَّنِىٓ أَنَا۠ ٱللَّهُ لَآ إِلَـٰهَ إِلَّآ أَنَا۠ فَٱعْبُدْنِى وَأَقِمِ ٱلصَّلَوٰةَ لِذِكْرِىٓ ﴾"),
         QStringLiteral("Indeed, I am Allah. There is no deity except Me, so worship Me and establish prayer for My remembrance."),
         QStringLiteral("Ta-Ha · 20:14")},
        {QStringLiteral("﴿ إِنَّ ٱلصَّلَوٰةَ تَنْهَىٰ عَنِ ٱلْفَحْشَآءِ وَٱلْمُنكَرِ وَلَذِكْرُ ٱللَّهِ أَكْبَرُ ﴾"),
         QStringLiteral("Indeed, prayer prohibits immorality and wrongdoing, and the remembrance of Allah is greater."),
         QStringLiteral("Al-'Ankabut · 29:45")},
        {QStringLiteral("﴿ وَٱسْتَعِينُوا۟ بِٱلصَّبْرِ وَٱلصَّلَوٰةِ ﴾"),
         QStringLiteral("And seek help through patience and prayer."),
         QStringLiteral("Al-Baqarah · 2:45")},
    };
    static const QList<WindowAyah> asr{
        {QStringLiteral("﴿ وَٱلْعَصْرِ (١) إِنَّ ٱلْإِنسَـٰنَ لَفِى خُسْرٍ (٢) إِلَّا ٱلَّذِينَ ءَامَنُوا۟ ﴾"),
         QStringLiteral("By time - indeed, mankind is in loss, except those who believe and do righteous deeds."),
         QStringLiteral("Al-Asr · 103:1-3")},
        {QStringLiteral("﴿ حَـٰفِظُوا۟ عَلَى ٱلصَّلَوَٰتِ وَٱلصَّلَوٰةِ ٱلْوُسْطَىٰ ﴾"),
         QStringLiteral("Maintain with care the prayers, and the middle prayer."),
         QStringLiteral("Al-Baqarah · 2:238")},
        {QStringLiteral("﴿ يَـٰٓأَيُّهَا ٱلَّذِينَ ءَامَنُوا۟ ٱسْتَعِينُوا۟ بِٱلصَّبْرِ وَٱلصَّلَوٰةِ إِنَّ ٱللَّهَ مَعَ ٱلصَّـٰبِرِينَ ﴾"),
         QStringLiteral("O you who believe, seek help through patience and prayer. Indeed, Allah is with the patient."),
         QStringLiteral("Al-Baqarah · 2:153")},
        {QStringLiteral("﴿ رَبِّ ٱجْعَلْنِى مُقِيمَ ٱلصَّلَوٰةِ وَمِن ذُرِّيَّتِى ﴾"),
         QStringLiteral("My Lord, make me an establisher of prayer, and [many] from my descendants."),
         QStringLiteral("Ibrahim · 14:40")},
    };
    static const QList<WindowAyah> maghrib{
        {QStringLiteral("﴿ فَسُبْحَـٰنَ ٱللَّهِ حِينَ تُمْسُونَ وَحِينَ تُصْبِحُونَ ﴾"),
         QStringLiteral("So glorify Allah when you reach the evening and when you rise in the morning."),
         QStringLiteral("Ar-Rum · 30:17")},
        {QStringLiteral("﴿ وَسَبِّحْ بِحَمْدِ رَبِّكَ قَبْلَ طُلُوعِ ٱلشَّمْسِ وَقَبْلَ ٱلْغُرُوبِ ﴾"),
         QStringLiteral("And exalt [Allah] with praise of your Lord before the rising of the sun and before its setting."),
         QStringLiteral("Qaf · 50:39")},
        {QStringLiteral("﴿ وَهُوَ ٱلَّذِى جَعَلَ لَكُمُ ٱلَّيْلَ لِبَاسًا وَٱلنَّوْمَ سُبَاتًا وَجَعَلَ ٱلنَّهَارَ نُشُورًا ﴾"),
         QStringLiteral("And it is He who has made the night for you as clothing and sleep a means for rest, and has made the day a resurrection."),
         QStringLiteral("Al-Furqan · 25:47")},
        {QStringLiteral("﴿ وَمِنْ ءَانَآئِ ٱلَّيْلِ فَسَبِّحْ وَأَطْرَافَ ٱلنَّهَارِ ﴾"),
         QStringLiteral("And [also] during periods of the night exalt Him, and at the ends of the day."),
         QStringLiteral("Ta-Ha · 20:130")},
    };
    static const QList<WindowAyah> isha{
        {QStringLiteral("﴿ وَمِنَ ٱلَّيْلِ فَتَهَجَّدْ بِهِۦ نَافِلَةً لَّكَ ﴾"),
         QStringLiteral("And in part of the night, pray with it as an extra offering for you."),
         QStringLiteral("Al-Isra · 17:79")},
        {QStringLiteral("﴿ يَـٰٓأَيُّهَا ٱلْمُزَّمِّلُ (١) قُمِ ٱلَّيْلَ إِلَّا قَلِيلًا (٢) ﴾"),
         QStringLiteral("O you who wraps himself [in clothing], arise [to pray] the night, except for a little."),
         QStringLiteral("Al-Muzzammil · 73:1-2")},
        {QStringLiteral("﴿ تَتَجَافَىٰ جُنُوبُهُمْ عَنِ ٱلْمَضَاجِعِ يَدْعُونَ رَبَّهُمْ خَوْفًا وَطَمَعًا ﴾"),
         QStringLiteral("Their sides part from their beds, invoking their Lord in fear and hope."),
         QStringLiteral("As-Sajdah · 32:16")},
        {QStringLiteral("﴿ وَٱلَّذِينَ يَبِيتُونَ لِرَبِّهِمْ سُجَّدًا وَقِيَـٰمًا ﴾"),
         QStringLiteral("And those who spend the night to their Lord prostrating and standing [in prayer]."),
         QStringLiteral("Al-Furqan · 25:64")},
    };
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a state is added. Isha leaves the switch instead of returning inside it, which
    // gives the function a return value on its last path too.
    switch (state) {
    case HomeSkyState::fajr:
        return fajr;
    case HomeSkyState::dhuhr:
        return dhuhr;
    case HomeSkyState::asr:
        return asr;
    case HomeSkyState::maghrib:
        return maghrib;
    case HomeSkyState::isha:
        break;
    }
    return isha;
}

// Used in place of the window lists on a rest day, whatever the sky state is. Its six entries are
// longer than a window list, so its turn comes round after six days instead of four.
const QList<WindowAyah>& restList()
{
    static const QList<WindowAyah> list{
        {QStringLiteral("﴿ فَٱذْكُرُونِىٓ أَذْكُرْكُمْ وَٱشْكُرُوا۟ لِى وَلَا تَكْفُرُونِ ﴾"),
         QStringLiteral("So remember Me; I will remember you. Be grateful to Me and do not deny Me."),
         QStringLiteral("Al-Baqarah · 2:152")},
        {QStringLiteral("﴿ أَلَا بِذِكْرِ ٱللَّهِ تَطْمَئِنُّ ٱلْقُلُوبُ ﴾"),
         QStringLiteral("Truly, in the remembrance of Allah do hearts find rest."),
         QStringLiteral("Ar-Ra'd · 13:28")},
        {QStringLiteral("﴿ وَٱلذَّٰكِرِينَ ٱللَّهَ كَثِيرًا وَٱلذَّٰكِرَٰتِ أَعَدَّ ٱللَّهُ لَهُم مَّغْفِرَةً وَأَجْرًا عَظِيمًا ﴾"),
         QStringLiteral("The men and women who remember Allah often - Allah has prepared for them forgiveness and a great reward."),
         QStringLiteral("Al-Ahzab · 33:35")},
        {QStringLiteral("﴿ لَا يُكَلِّفُ ٱللَّهُ نَفْسًا إِلَّا وُسْعَهَا ﴾"),
         QStringLiteral("Allah does not burden a soul beyond what it can bear."),
         QStringLiteral("Al-Baqarah · 2:286")},
        {QStringLiteral("﴿ فَإِنَّ مَعَ ٱلْعُسْرِ يُسْرًا (٥) إِنَّ مَعَ ٱلْعُسْرِ يُسْرًا (٦) ﴾"),
         QStringLiteral("For indeed, with hardship comes ease. Indeed, with hardship comes ease."),
         QStringLiteral("Ash-Sharh · 94:5-6")},
        {QStringLiteral("﴿ وَقَالَ رَبُّكُمُ ٱدْعُونِىٓ أَسْتَجِبْ لَكُمْ ﴾"),
         QStringLiteral("Your Lord has said: call upon Me - I will respond to you."),
         QStringLiteral("Ghafir · 40:60")},
    };
    return list;
}

} // namespace

// QDate counts the days of a year from 1, hence the subtraction: 1 January gives 0, 31 December
// gives 364, or 365 in a leap year. The date has to be valid, since dayOfYear() is 0 for an
// invalid one and the result, −1, is no list index.
int ayahDayNumber(QDate date) { return date.dayOfYear() - 1; }

const WindowAyah& todaysWindowAyah(HomeSkyState state, QDate date)
{
    // For 10 February the day number is 40, and 40 % 4 = 0 picks the first verse; the next day
    // picks the second. The count restarts with the year: 31 December of a common year has 364 % 4
    // = 0, so the first verse comes on that day and again on 1 January.
    const QList<WindowAyah>& list = windowList(state);
    return list[ayahDayNumber(date) % list.size()];
}

const WindowAyah& todaysRestAyah(QDate date)
{
    // Same rule with six entries: 10 February has 40 % 6 = 4 and so gets the fifth verse.
    const QList<WindowAyah>& list = restList();
    return list[ayahDayNumber(date) % list.size()];
}

QString windowAyahLabel(HomeSkyState state, bool restDay)
{
    // A rest day is settled first, so the state has no influence on its heading.
    if (restDay)
        return QStringLiteral("REMEMBRANCE FOR TODAY");
    // Indexed by the enum's number, so the order must stay that of HomeSkyState, from fajr as 0 to
    // isha as 4. A new state needs its name here at the same place.
    static const char* names[] = {"FAJR", "DHUHR", "ASR", "MAGHRIB", "ISHA"};
    return QStringLiteral("AYAH OF THE %1 WINDOW").arg(QString::fromLatin1(names[static_cast<int>(state)]));
}
