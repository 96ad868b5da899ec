#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

// One family of feelings on the feelings screen; the pack files each feeling's
// duas under "Feeling " + its name.
struct FeelingGroup {
    QString name;
    QString arabicWord;
    QString iconName; // an outlined icon of the material set
    QRgb tint = 0;
    QStringList feelings;
    bool operator==(const FeelingGroup&) const = default;
};

// The three families, in the order shown.
const QList<FeelingGroup>& feelingGroups();
// The tint of the first family naming the feeling exactly (case counts); 0xFF8E7FA3 otherwise.
QRgb feelingFamilyTint(const QString& feelingName);
// Families with only the feelings whose name contains the trimmed query, ignoring
// case; families left empty are dropped. An empty query keeps everything.
QList<FeelingGroup> filterFeelingGroups(const QString& query);
// The pack category of a feeling's duas.
inline QString feelingDuaCategory(const QString& feelingName) { return QStringLiteral("Feeling ") + feelingName; }
