#pragma once

#include <QString>

#include <memory>

class QLibrary;

// One of the program's own libraries that start-up does not need, loaded on
// first use from the folder the program's libraries are in: what it links
// (Qt Multimedia and its codecs, Qt Pdf, libphonenumber, Qt Positioning) costs
// milliseconds to tens of milliseconds to map and relocate, paid now only when
// it is used.
class LazyLibrary {
public:
    // `baseName` without prefix or suffix: "velunor_media" is libvelunor_media.so.
    explicit LazyLibrary(QString baseName);
    ~LazyLibrary();
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The entry point `symbol` (an extern "C" function without arguments that
    // answers a pointer), called once; null when the library or the symbol is
    // missing, with error() saying which (and the log, once).
    template <typename Entry>
    const Entry* entry(const char* symbol)
    {
        return static_cast<const Entry*>(_entry(symbol));
    }

    QString error() const { return _error; }

    // The folder the program's libraries are in (where this one was loaded from).
    static QString folder();

private:
    const void* _entry(const char* symbol);
    const void* _load(const char* symbol);

    QString _baseName;
    std::unique_ptr<QLibrary> _library;
    const void* _resolved = nullptr;
    bool _tried = false;
    QString _error;
};
