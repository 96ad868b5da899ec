#pragma once

#include <QString>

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
    // missing, or the library is from another build (its stamp differs from the
    // program's), with error() naming the file and why (and the log, once).
    // Every symbol is bound at load, so a library that needs one the program
    // lacks fails to load instead of ending the program at the first call.
    template <typename Entry>
    const Entry* entry(const char* symbol)
    {
        return static_cast<const Entry*>(_entry(symbol));
    }

    QString error() const { return _error; }

    // The folder the program's libraries are in (where this one was loaded from).
    static QString folder();

    // This build's stamp; each library loaded on first use carries the same one
    // under `stampSymbol` (cmake/VelunorBuildStamp.cmake).
    static const char* buildStamp();
    static constexpr const char* stampSymbol = "velunorLibraryBuildStamp";

private:
    const void* _entry(const char* symbol);
    const void* _load(const char* symbol);

    QString _baseName;
    void* _handle = nullptr;
    const void* _resolved = nullptr;
    bool _tried = false;
    QString _error;
};
