/*
 * Holds the fixed families of feelings and answers two questions from them: which tint belongs to
 * a feeling, and which feelings match a search text. Both walk the same shared list in order and
 * leave it unchanged; the filter hands back copies.
 */
#include "domain/models/feeling_groups.h"

const QList<FeelingGroup>& feelingGroups()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each feeling's name is also part of its pack category ("Urge to Sin" becomes "Feeling
    // Urge to Sin"), so changing a name here changes which duas are looked up.
    static const QList<FeelingGroup> groups {
        { QStringLiteral("Struggling"), QStringLiteral("ضِيق"), QStringLiteral("healing"), 0xFF8E7FA3,
            { QStringLiteral("Sad"), QStringLiteral("Anxious"), QStringLiteral("Angry"), QStringLiteral("Overwhelmed"),
                QStringLiteral("Depressed"), QStringLiteral("Scared"), QStringLiteral("Lonely"), QStringLiteral("Hurt"),
                QStringLiteral("Tired"), QStringLiteral("Lost"), QStringLiteral("Desperate"), QStringLiteral("Defeated"),
                QStringLiteral("Humiliated"), QStringLiteral("Unloved"), QStringLiteral("Weak"), QStringLiteral("Guilty"),
                QStringLiteral("Regret"), QStringLiteral("Rage"), QStringLiteral("Hatred"), QStringLiteral("Suicidal"),
                QStringLiteral("Urge to Sin") } },
        { QStringLiteral("Unsettled"), QStringLiteral("قَلَق"), QStringLiteral("waves"), 0xFF6FA8DC,
            { QStringLiteral("Uncertain"), QStringLiteral("Confused"), QStringLiteral("Doubtful"), QStringLiteral("Nervous"),
                QStringLiteral("Uneasy"), QStringLiteral("Insecure"), QStringLiteral("Irritated"), QStringLiteral("Impatient"),
                QStringLiteral("Indecisive"), QStringLiteral("Jealous"), QStringLiteral("Envious"), QStringLiteral("Bored"),
                QStringLiteral("Lazy"), QStringLiteral("Greedy"), QStringLiteral("Offended"), QStringLiteral("Disbelief"),
                QStringLiteral("Hypocritical"), QStringLiteral("Nostalgic"), QStringLiteral("Desire"),
                QStringLiteral("Aroused") } },
        { QStringLiteral("Uplifted"), QStringLiteral("سَكِينَة"), QStringLiteral("sunny"), 0xFFC9A227,
            { QStringLiteral("Grateful"), QStringLiteral("Happy"), QStringLiteral("Peaceful"), QStringLiteral("Content"),
                QStringLiteral("Love"), QStringLiteral("Confident"), QStringLiteral("Determined"),
                QStringLiteral("Satisfied"), QStringLiteral("Curious"), QStringLiteral("Anticipation") } },
    };
    return groups;
}

QRgb feelingFamilyTint(const QString& feelingName)
{
    for (const FeelingGroup& group : feelingGroups())
        if (group.feelings.contains(feelingName))
            return group.tint;
    // Equal to the tint of the first family, so an unlisted name, or "sad" in lower case, gets
    // that family's colour. The value is written in both places and has to be changed in both.
    return 0xFF8E7FA3;
}

QList<FeelingGroup> filterFeelingGroups(const QString& query)
{
    // Trimming comes first so that a query of spaces counts as empty and keeps every family.
    const QString wanted = query.trimmed().toLower();
    if (wanted.isEmpty())
        return feelingGroups();
    QList<FeelingGroup> kept;
    for (const FeelingGroup& group : feelingGroups()) {
        // Copying the whole family keeps its name, Arabic word, icon and tint; only the feelings
        // are refilled.
        FeelingGroup copy = group;
        copy.feelings.clear();
        // The query "lo" keeps Lonely, Lost and Unloved in the first family and Love in the third;
        // the second has no match and is dropped.
        for (const QString& feeling : group.feelings)
            if (feeling.toLower().contains(wanted))
                copy.feelings.append(feeling);
        if (!copy.feelings.isEmpty())
            kept.append(copy);
    }
    return kept;
}
