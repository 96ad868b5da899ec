#pragma once

#include "domain/models/dua.h"
#include "domain/models/hadith.h"

#include <QString>
#include <QUrl>

// The plain texts the library readers share, each closed by the same footer.
namespace LibraryShareTexts {

// "From Velunor - ..." and "Get it here: <link>".
QString footer(const QUrl& storeLink);
QString dua(const Dua& dua, const QUrl& storeLink);
QString feelingDua(const QString& feeling, const FeelingDua& dua, const QUrl& storeLink);
QString hadith(const Hadith& hadith, const QString& collectionTitle, const QUrl& storeLink);

} // namespace LibraryShareTexts
