#include "engine/lazy_library.h"

#include <QDebug>
#include <QFileInfo>
#include <QFile>

#include <dlfcn.h>

LazyLibrary::LazyLibrary(QString baseName) : _baseName(std::move(baseName)) { }

// The library stays loaded: objects it made may outlive this handle.
LazyLibrary::~LazyLibrary() = default;

QString LazyLibrary::folder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LazyLibrary::folder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

const void* LazyLibrary::_load(const char* symbol)
{
    const QString path = folder() + QStringLiteral("/lib") + _baseName + QStringLiteral(".so");
    // dlopen itself, with the whole path: the error then names this file. Never
    // unloaded: objects it made may outlive this handle.
    _handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!_handle) {
        const char* why = dlerror();
        _error = why ? QString::fromLocal8Bit(why) : QStringLiteral("%1 cannot be loaded").arg(path);
        if (!_error.contains(path))
            _error = path + QStringLiteral(": ") + _error;
        return nullptr;
    }
    using Stamp = const char* (*)();
    const auto stamp = reinterpret_cast<Stamp>(dlsym(_handle, stampSymbol));
    if (!stamp || qstrcmp(stamp(), buildStamp()) != 0) {
        _error = QStringLiteral("%1 is from another build of the program").arg(path);
        return nullptr;
    }
    using Entry = const void* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(_handle, symbol));
    if (!entry) {
        _error = QStringLiteral("%1 has no entry point %2").arg(path, QString::fromLatin1(symbol));
        return nullptr;
    }
    _resolved = entry();
    if (!_resolved)
        _error = QStringLiteral("%1 gave no entry").arg(path);
    return _resolved;
}

const void* LazyLibrary::_entry(const char* symbol)
{
    if (_tried)
        return _resolved;
    _tried = true;
    const void* found = _load(symbol);
    // Told once: the load is never tried again.
    if (!found)
        qWarning().noquote() << "A library of the program cannot be loaded:" << _error;
    return found;
}
