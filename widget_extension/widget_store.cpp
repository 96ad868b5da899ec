/*
 * Reads the shared store into snapshots and turns their texts into dates and theme colours. Each
 * read() opens the file at path() again, so values that must agree should come from one Snapshot,
 * not from separate static calls. WidgetPalette keeps its own snapshot and does not see later
 * changes.
 */
#include "widget_extension/widget_store.h"

#include "engine/app_clock.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"

#include <QRegularExpression>

namespace {

QString g_widgetStorePath;

} // namespace

QString WidgetStore::path()
{
    if (!g_widgetStorePath.isEmpty())
        return g_widgetStorePath;
    return AppPaths::support() + QStringLiteral("/group.com.quillmark.velunor.sqlite");
}

void WidgetStore::setPath(const QString& path) { g_widgetStorePath = path; }

WidgetStore::Snapshot WidgetStore::read()
{
    try {
        // Only PreferenceError becomes an empty snapshot; other exceptions reach the caller.
        return Snapshot(Preferences(path(), true).stringValues());
    } catch (const PreferenceError&) {
        // Not written yet or unreadable: every key reads as empty and the views show their empty states.
        return Snapshot();
    }
}

std::optional<QDateTime> WidgetStore::parseDate(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{3})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    // The pattern checks digits, not ranges: "2024-02-30T10:00:00.000" matches it but is no real
    // day, so it gives nothing.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, AppClock::zone());
}

std::optional<QDateTime> WidgetStore::Snapshot::date(const QString& key) const
{
    const QString text = string(key);
    if (text.isEmpty())
        return std::nullopt;
    return WidgetStore::parseDate(text);
}

bool WidgetPalette::themed() const
{
    const QString theme = _store.string(QStringLiteral("desktop_theme_id"));
    // "emerald_teal" counts as unthemed, so pick() ignores colours stored beside it.
    return !theme.isEmpty() && theme != QLatin1String("emerald_teal");
}

std::uint32_t WidgetPalette::pick(const QString& role, std::uint32_t fallback) const
{
    // The role "card" in the dark scheme reads "desktop_card_dark".
    const QString key = QStringLiteral("desktop_") + role + (_dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
    const QString stored = _store.string(key);
    if (!themed() || stored.size() != 6)
        return fallback;
    // toUInt() gives 0 for text it cannot read, which would pass for black, so every character is
    // checked first.
    for (const QChar c : stored) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return fallback;
    }
    return stored.toUInt(nullptr, 16);
}
