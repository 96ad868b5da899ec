/*
 * Keeps the seerah timeline as one fixed table in source and turns an event id into its position
 * there. The table is built on the first call of seerahEvents(), and later calls hand out the same
 * list, so an index from seerahIndexOf() stays valid for the whole run. A caller goes from id to
 * index and back into the list, and the event that follows is at the next index while that is
 * below the size. The order of the entries therefore carries meaning: moving one changes both the
 * timeline and what comes next.
 */
#include "domain/models/seerah_event.h"

// Returns a reference to a function-local static. C++ builds it once, even when several threads
// make the first call together, and it is const, so readers share it without locking.
const QList<SeerahEvent>& seerahEvents()
{
    // Entries are filled by position, so the values must follow the field order of SeerahEvent.
    // Several neighbouring fields are texts, and swapping two of them would still compile. An era
    // is given just where a period opens, at "birth" and "hijrah"; an entry with no era belongs to
    // the last one set above it, so "badr" falls under the Medinan period. The three quote values
    // at the end must be set or left out together, because hasQuote() looks at the Arabic text
    // alone. Each id must be unique, since the lookup stops at the first match.
    static const QList<SeerahEvent> events {
        { QStringLiteral("birth"), QStringLiteral("Meccan Period · 570–622 CE"), QStringLiteral("Year of the Elephant"),
            QStringLiteral("Birth in Makkah"),
            QStringLiteral("Prophet Muhammad (peace be upon him) is born into the Banu Hashim clan of the Quraysh."),
            { QStringLiteral("He was born in Makkah in the Year of the Elephant, named after the army that marched on the Kaaba "
                             "with war elephants that year and was turned back."),
                QStringLiteral("His father died before he was born and his mother when he was six. He was raised by his "
                               "grandfather and then by his uncle.") },
            std::nullopt, std::nullopt, std::nullopt },
        { QStringLiteral("first_revelation"), std::nullopt, QStringLiteral("Age 40"), QStringLiteral("The First Revelation"),
            QStringLiteral("Angel Jibreel appears in the Cave of Hira, revealing the first verses of Surah Al-Alaq."),
            { QStringLiteral("At forty he often withdrew into solitude in the Cave of Hira, on the mountain overlooking Makkah. "
                             "There his life changed."),
                QStringLiteral("The angel commanded him, \"Read!\" He answered that he could not read; the angel embraced him "
                               "and recited the first verses to be revealed."),
                QStringLiteral("He returned home shaken. His wife comforted him and became the first to accept his message.") },
            QStringLiteral("اقْرَأْ بِاسْمِ رَبِّكَ الَّذِي خَلَقَ"), QStringLiteral("Read, in the name of your Lord who created."),
            QStringLiteral("Surah Al-Alaq, 96:1") },
        { QStringLiteral("isra_miraj"), std::nullopt, QStringLiteral("Age 51"), QStringLiteral("The Night Journey (Isra and Mi'raj)"),
            QStringLiteral("A miraculous night journey from Makkah to Jerusalem, then through the heavens."),
            { QStringLiteral("In one night he was taken from the Sacred Mosque in Makkah to the Farthest Mosque in Jerusalem, "
                             "the Isra, and then up through the heavens, the Mi'raj."),
                QStringLiteral("It came in a hard time, after the deaths of his wife and his uncle, and is remembered as comfort "
                               "in the midst of hardship.") },
            std::nullopt, std::nullopt, std::nullopt },
        { QStringLiteral("hijrah"), QStringLiteral("Medinan Period · 622–632 CE"), QStringLiteral("Age 53"),
            QStringLiteral("The Hijrah to Madinah"),
            QStringLiteral("Emigration from Makkah to Yathrib, marking the start of the Islamic calendar."),
            { QStringLiteral("As persecution grew, he and his companions emigrated to Yathrib, which afterwards took the name "
                             "Madinah, the City."),
                QStringLiteral("The Hijrah begins the Islamic lunar calendar. It founded the first Muslim community with a social "
                               "and political order of its own.") },
            std::nullopt, std::nullopt, std::nullopt },
        { QStringLiteral("badr"), std::nullopt, QStringLiteral("Year 2 AH"), QStringLiteral("The Battle of Badr"),
            QStringLiteral("The first major battle between the Muslims and the Quraysh of Makkah."),
            { QStringLiteral("A small, poorly equipped Muslim force met a much larger Meccan army at the wells of Badr. The "
                             "Qur'an describes the victory as a turning point for the young community in Madinah.") },
            std::nullopt, std::nullopt, std::nullopt },
        { QStringLiteral("conquest"), std::nullopt, QStringLiteral("Year 8 AH"), QStringLiteral("The Conquest of Makkah"),
            QStringLiteral("The Prophet returns to Makkah peacefully, and grants a general amnesty to its people."),
            { QStringLiteral("After years of conflict he entered Makkah with a large force that met almost no resistance, and "
                             "declared a general amnesty instead of retribution."),
                QStringLiteral("The idols around the Kaaba were removed, and it was restored to the worship of the one God.") },
            std::nullopt, std::nullopt, std::nullopt },
        { QStringLiteral("farewell"), std::nullopt, QStringLiteral("Year 10 AH"), QStringLiteral("The Farewell Sermon"),
            QStringLiteral("A final address delivered during his last pilgrimage, outlining core principles for the community."),
            { QStringLiteral("On his only complete pilgrimage he addressed a vast gathering: the sanctity of life and property, "
                             "the equality of all people, and the rights between spouses."),
                QStringLiteral("He passed away a few months later in Madinah, in the year 11 AH.") },
            std::nullopt, std::nullopt, std::nullopt },
    };
    return events;
}

// Scans from the front and compares ids exactly, including case: "hijrah" gives 3, while "Hijrah"
// or an empty id gives -1. With so few entries a linear scan is enough, and no separate index has
// to be kept in step with the table.
int seerahIndexOf(const QString& id)
{
    const QList<SeerahEvent>& events = seerahEvents();
    for (int i = 0; i < events.size(); ++i)
        if (events[i].id == id)
            return i;
    // Check for -1 before using the result. Adding one to it unchecked, to reach the following
    // event, would give 0 and land on "birth".
    return -1;
}
