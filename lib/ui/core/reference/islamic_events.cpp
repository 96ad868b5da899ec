/*
 * Holds a fixed table of notable Hijri days and looks one up by month and day. The table is built
 * on the first request and kept for the rest of the process, so what the lookup hands out points
 * straight into it. Lookup goes through the same text key the table is written with, which makes
 * the key format the contract between the two. Every entry here has its weekly flag off.
 */
#include "ui/core/reference/islamic_events.h"

namespace {

// Keys are typed by hand and must match what key() produces, so they carry no leading zeros. An
// entry keyed "09-01" would never be found, while "9-1" is. Should two entries share a key, find()
// returns the earlier one.
QList<KeyedIslamicEvent> makeFixedEvents()
{
    // One entry covers one day, so this three-day occasion appears under 12-11, 12-12 and 12-13
    // with a shared title and colour.
    const QString tashreeq = QStringLiteral("Days of Tashreeq");
    const QColor redAccent(0xFF, 0x52, 0x52);
    return {
        {QStringLiteral("1-1"),
         {QStringLiteral("Islamic New Year"),
          QStringLiteral("The beginning of the new Hijri year. Culturally observed; not a prescribed day of worship."),
          QColor(0x9C, 0x27, 0xB0), false, false}},
        {QStringLiteral("1-10"),
         {QStringLiteral("Ashura"),
          QStringLiteral("Recommended to fast. The Prophet ﷺ fasted this day and said it expiates the sins of the "
                         "previous year (Sahih Muslim)."),
          QColor(0xFF, 0x98, 0x00), true, false}},
        {QStringLiteral("3-12"),
         {QStringLiteral("Mawlid al-Nabi"),
          QStringLiteral("Observed as the Prophet's ﷺ birthday. Viewpoints vary; not established as a worship "
                         "festival in Sahih texts."),
          QColor(0x60, 0x7D, 0x8B), false, false}},
        {QStringLiteral("9-1"),
         {QStringLiteral("Ramadan Start"),
          QStringLiteral("The blessed month of fasting begins. 'When Ramadan enters, the gates of Paradise are "
                         "opened...' (Bukhari)."),
          QColor(0x00, 0x96, 0x88), true, false}},
        {QStringLiteral("9-17"),
         {QStringLiteral("Battle of Badr"),
          QStringLiteral("The first major battle in Islamic history, where Allah granted victory to the believers "
                         "despite being outnumbered. 'Allah had already given you victory at Badr while you were "
                         "few in number…' (Qur'an 3:123)."),
          QColor(0x3F, 0x51, 0xB5), true, false}},
        {QStringLiteral("10-1"),
         {QStringLiteral("Eid al-Fitr"),
          QStringLiteral("Festival of breaking the fast. A day of joy, charity (Zakat al-Fitr), and prayer "
                         "established by Allah."),
          QColor(0x4C, 0xAF, 0x50), true, false}},
        {QStringLiteral("12-9"),
         {QStringLiteral("Day of Arafah"),
          QStringLiteral("The best day of the year. Fasting it expiates sins of the past and coming year "
                         "(Sahih Muslim)."),
          QColor(0xFF, 0xC1, 0x07), true, false}},
        {QStringLiteral("12-10"),
         {QStringLiteral("Eid al-Adha"),
          QStringLiteral("Festival of Sacrifice. One of the two confirmed Eids in Islam."),
          QColor(0xC6, 0x28, 0x28), true, false}},
        {QStringLiteral("12-11"),
         {tashreeq, QStringLiteral("Days of eating, drinking, and remembering Allah following Eid."), redAccent,
          true, false}},
        {QStringLiteral("12-12"),
         {tashreeq, QStringLiteral("Days of eating, drinking, and remembering Allah."), redAccent, true, false}},
        {QStringLiteral("12-13"), {tashreeq, QStringLiteral("Last day of Tashreeq."), redAccent, true, false}},
    };
}

}  // namespace

const QList<KeyedIslamicEvent>& IslamicEventsData::fixedEvents()
{
    // Initialised once, on the first call, and constant from then on, which is what keeps the
    // pointers from find() valid.
    static const QList<KeyedIslamicEvent> events = makeFixedEvents();
    return events;
}

QString IslamicEventsData::key(int month, int day)
{
    // The dash keeps days apart that would otherwise run together: 1 and 11 give "1-11", 11 and 1
    // give "11-1".
    return QStringLiteral("%1-%2").arg(month).arg(day);
}

const IslamicEvent* IslamicEventsData::find(int month, int day)
{
    const QString wanted = key(month, day);
    for (const KeyedIslamicEvent& entry : fixedEvents()) {
        if (entry.key == wanted)
            return &entry.event;
    }
    // Ordinary days end here, and so do impossible ones such as month 13, since the arguments are
    // not range-checked.
    return nullptr;
}
