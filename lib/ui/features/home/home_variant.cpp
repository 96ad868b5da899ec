/*
 * Keeps one shared presentation value in memory above a stored preference and signals listeners
 * when it changes. Until load() or setPresentation() has run, presentation() gives the immersive
 * default. _loaded is raised after the read, so it marks a finished load, not a started one.
 */
#include "ui/features/home/home_variant.h"

#include "platform/preferences/preferences.h"

HomeVariant& HomeVariant::instance()
{
    static HomeVariant variant;
    return variant;
}

QString HomeVariant::presentation() { return instance()._presentation; }

void HomeVariant::_set(const QString& value)
{
    if (_presentation == value)
        return;
    _presentation = value;
    emit presentationChanged(value);
}

QCoro::Task<> HomeVariant::load()
{
    HomeVariant& self = instance();
    if (self._loaded)
        co_return;
    const std::optional<QString> stored = Preferences::instance().getString(QString::fromLatin1(preferenceKey));
    self._set(stored.value_or(QString::fromLatin1(immersive)));
    self._loaded = true;
}

QCoro::Task<QString> HomeVariant::getPresentation()
{
    co_await load();
    co_return presentation();
}

QCoro::Task<> HomeVariant::setPresentation(QString value)
{
    Preferences::instance().setString(QString::fromLatin1(preferenceKey), value);
    instance()._set(value);
    co_return;
}

void HomeVariant::resetForTesting()
{
    // Assigns the field directly instead of through _set, so listeners get no signal.
    HomeVariant& self = instance();
    self._loaded = false;
    self._presentation = QString::fromLatin1(immersive);
}
