#pragma once

#include <QString>
#include <QStringList>

// The app's faces. Every one is a file among the app's assets, registered at
// start; nothing is fetched at run time.
class AppFonts {
public:
    static inline const QString inter = QStringLiteral("Inter");
    // Inter with tabular digits (made by tools/gen_fonts.py; Qt 6.4 cannot turn "tnum" on).
    static inline const QString interTabular = QStringLiteral("Inter Tabular");
    static inline const QString instrumentSerif = QStringLiteral("Instrument Serif");
    static inline const QString poppins = QStringLiteral("Poppins");
    // The name the Reem Kufi face is used under; mapped onto its file's family.
    static inline const QString reemKufi = QStringLiteral("ReemKufi");
    static inline const QString amiri = QStringLiteral("Amiri");
    static inline const QString amiriQuran = QStringLiteral("Amiri Quran");
    // The name Quran text is drawn under; mapped onto Amiri Regular, whose
    // Arabic coverage includes every mark the shipped Quran text uses.
    static inline const QString tanzilHafs = QStringLiteral("TanzilHafs");
    // The achievement badges' glyph font.
    static inline const QString materialIconsRound = QStringLiteral("Material Icons Round");

    // Registers every font file under <assets>/fonts once per process and
    // answers the families registered (sorted, no repeats).
    static QStringList registerAll();
};
