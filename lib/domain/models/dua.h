#pragma once

#include <QString>
#include <QVariantMap>

#include <stdexcept>

// A library row whose column holds a value of the wrong type.
class LibraryTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row of the duas pack's table `duas`; texts absent in the pack are empty.
struct Dua {
    qint64 id = 0;
    QString category;
    QString title;
    QString arabicText;
    QString englishTranslation;
    QString transliteration;
    QString reference;
    QString arabicReference;
    QString virtue;
    QString explanation;

    static Dua fromRow(const QVariantMap& row);
    bool operator==(const Dua&) const = default;
};

// One row of the duas pack's table `feelings_duas`.
struct FeelingDua {
    qint64 id = 0;
    QString title;
    QString arabicText;
    QString transliteration;
    QString translation;
    QString source;
    QString arabicReference;
    QString virtue;
    QString explanation;

    static FeelingDua fromRow(const QVariantMap& row);
    bool operator==(const FeelingDua&) const = default;
};

// A dua category: the raw `duas.category` value, numeric prefix included ("12. Travel").
struct DuaCategory {
    QString name;
    bool operator==(const DuaCategory&) const = default;
};
