/*
 * Turns one snapshot of the shared store into the texts, row states and colours that the popover
 * draws. PopoverDR holds the key-value snapshot and parses its times; PopoverState::refresh()
 * copies a snapshot, the theme mode and the current time into fields, and the getters derive their
 * values from those fields without opening the store again. Call refresh() before using them:
 * until then no prayer has a time and the rows and countdown show dashes. Colours pass through
 * dark() and themed(), which choose between stored theme values and the built-in constants.
 */
#include "host/popover_state.h"

#include "engine/app_clock.h"
#include "host/app_group_store.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

struct PopoverRoleFallback {
    const char* role;
    std::uint32_t dark;
    std::uint32_t light;
};

// Looked up by role name in palette(); these apply when no theme is active or the theme's stored
// value is not six hex digits.
constexpr std::array<PopoverRoleFallback, 6> kPopoverRoleFallbacks{{
    {"text", 0xEEF2EC, 0x16201B},
    {"text2", 0xA3B0A8, 0x56635B},
    {"text3", 0x7A8880, 0x6F7A72},
    {"raised", 0x1A2520, 0xFAF8F3},
    {"highlight", 0xE3C07E, 0x8A6528},
    {"on_highlight", 0x0B110F, 0xFFFFFF},
}};

constexpr std::uint32_t kPositiveDark = 0x5CC197;
constexpr std::uint32_t kPositiveLight = 0x2E7D5A;
constexpr std::uint32_t kPlainTextLight = 0x16201B;
// Fraction of the way to white that positiveText() moves each channel: 0x5C (92) becomes 92 + 163
// * 0.45 = 165.35.
constexpr double kPositiveTextLift = 0.45;
// This id counts as no theme, so themed() is false for it and the "desktop_" colour keys are not
// consulted.
const QString kDefaultThemeId = QStringLiteral("emerald_teal");

// Six hexadecimal digits, nothing else.
std::optional<std::uint32_t> popoverHex(const QString& text)
{
    // toUInt() alone would also take a "0x" prefix or fewer digits, so the form is checked first.
    static const QRegularExpression sixHexDigits(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!sixHexDigits.match(text).hasMatch())
        return std::nullopt;
    return text.toUInt(nullptr, 16);
}

} // namespace

void PopoverVisibility::setVisible(bool visible)
{
    if (visible == _isVisible)
        return;
    // Stored before the signal goes out, so a slot that asks isVisible() already gets the new
    // value.
    _isVisible = visible;
    emit visibilityChanged(visible);
}

PopoverDR PopoverDR::open(const QString& path) { return PopoverDR(AppGroupStore::read(path)); }

std::optional<QDateTime> PopoverDR::date(const QString& key) const
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{3})$"));
    const QRegularExpressionMatch match = pattern.match(str(key));
    if (!match.hasMatch())
        return std::nullopt;
    const auto part = [&match](int i) { return match.captured(i).toInt(); };
    const QDate day(part(1), part(2), part(3));
    const QTime time(part(4), part(5), part(6), part(7));
    // The pattern lets impossible digits through, such as month 13 or hour 25; they are turned
    // away here.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // The zone is attached, not converted to: the text carries no offset, so the same digits name
    // another instant when the app's zone differs.
    return QDateTime(day, time, AppClock::zone());
}

const QStringList& PopoverState::names()
{
    // This order is the row order, and the lower-cased names form the store keys that refresh()
    // reads.
    static const QStringList prayers{QStringLiteral("Fajr"), QStringLiteral("Dhuhr"), QStringLiteral("Asr"),
        QStringLiteral("Maghrib"), QStringLiteral("Isha")};
    return prayers;
}

void PopoverState::refresh(const PopoverDR& store, qint64 themeMode, const QDateTime& now)
{
    // The whole snapshot is kept because shortTime() and the theme colours look up further keys in
    // it later.
    _store = store;
    _now = now;
    _prayerName = store.str(QStringLiteral("next_prayer_name"));
    _prayerTime = store.date(QStringLiteral("next_prayer_time_raw"));
    _windowStart = store.date(QStringLiteral("window_start_time_raw"));
    _current = store.str(QStringLiteral("current_prayer"));
    _scene = store.str(QStringLiteral("sky_scene"));
    if (_scene.isEmpty())
        _scene = QStringLiteral("Isha");
    _city = store.str(QStringLiteral("user_city"));
    _hijri = store.str(QStringLiteral("hijri_date"));
    _accentDark = store.str(QStringLiteral("accent_dark"));
    _accentLight = store.str(QStringLiteral("accent_light"));
    _desktopThemeId = store.str(QStringLiteral("desktop_theme_id"));
    _appearance = themeMode;
    // Without the clear, each refresh would append five more entries and rows() would keep finding
    // the oldest ones.
    _times.clear();
    // "Fajr" is read from "fajr_time_raw"; a missing or malformed time still gets an entry, just
    // without a value.
    for (const QString& name : names())
        _times.push_back({name, store.date(name.toLower() + QStringLiteral("_time_raw"))});
}

RowState PopoverState::rowState(const QString& name, const QString& displayName,
    const std::optional<QDateTime>& time) const
{
    // Next wins over current, and both win over the clock. Next is matched by display name but
    // current by plain name, so on a Friday a stored next prayer of "Jummah" marks the Dhuhr row,
    // while a stored "Dhuhr" does not.
    if (!_prayerName.isEmpty() && _prayerName == displayName)
        return RowState::next;
    if (_current == name)
        return RowState::current;
    if (!time)
        return RowState::upcoming;
    // A prayer whose time equals now already counts as passed.
    return *time <= _now ? RowState::passed : RowState::upcoming;
}

QString PopoverState::displayName(const QString& name, const std::optional<QDateTime>& time)
{
    // The weekday is taken in the app's zone, since the same instant can fall on another day
    // elsewhere. Without a time the name stays "Dhuhr".
    if (name == QLatin1String("Dhuhr") && time && time->toTimeZone(AppClock::zone()).date().dayOfWeek() == Qt::Friday)
        return QStringLiteral("Jummah");
    return name;
}

std::vector<PopoverState::Row> PopoverState::rows() const
{
    std::vector<Row> rows;
    for (const QString& name : names()) {
        const auto entry = std::find_if(_times.begin(), _times.end(), [&](const PrayerTime& t) { return t.name == name; });
        const std::optional<QDateTime> time = entry == _times.end() ? std::nullopt : entry->time;
        const QString shown = displayName(name, time);
        rows.push_back({name, shown, arabicName(shown), time ? shortTime(*time) : QStringLiteral("—"),
            rowState(name, shown, time)});
    }
    return rows;
}

QString PopoverState::countdown() const
{
    if (!_prayerTime)
        return QStringLiteral("—");
    // Part seconds are cut off: 3,725,900 ms left gives 3725 s, shown as "01:02:05". A prayer time
    // already behind now gives "00:00:00".
    const qint64 seconds = std::max<qint64>(0, (_prayerTime->toMSecsSinceEpoch() - _now.toMSecsSinceEpoch()) / 1000);
    return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

QString PopoverState::subtitle() const
{
    if (!_prayerTime)
        return QStringLiteral("Open Velunor and choose your city");
    QString text = QStringLiteral("at ") + shortTime(*_prayerTime);
    if (!_city.isEmpty())
        text += QStringLiteral(" · ") + _city;
    return text;
}

std::optional<double> PopoverState::progress() const
{
    // Requiring the window to end after it starts also keeps the span above zero for the division
    // below.
    if (!_windowStart || !_prayerTime || *_prayerTime <= *_windowStart || _now < *_windowStart)
        return std::nullopt;
    const double span = static_cast<double>(_windowStart->msecsTo(*_prayerTime));
    const double done = static_cast<double>(_windowStart->msecsTo(_now));
    // Ninety minutes into a six-hour window gives 0.25; once the prayer time has gone by, the
    // clamp holds the result at 1.
    return std::clamp(done / span, 0.0, 1.0);
}

QString PopoverState::shortTime(const QDateTime& time) const
{
    const QDateTime local = time.toTimeZone(AppClock::zone());
    const bool use24 = _store.str(QStringLiteral("time_format_24h")) == QLatin1String("1");
    // The C locale keeps digits and AM/PM the same whatever the user's language; 13:05 reads
    // "13:05" or "1:05 PM".
    return QLocale::c().toString(local, use24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

std::optional<QString> PopoverState::arabicName(const QString& name)
{
    static const QHash<QString, QString> arabic{
        {QStringLiteral("Fajr"), QStringLiteral("الفجر")},
        {QStringLiteral("Dhuhr"), QStringLiteral("الظهر")},
        {QStringLiteral("Jummah"), QStringLiteral("الجمعة")},
        {QStringLiteral("Asr"), QStringLiteral("العصر")},
        {QStringLiteral("Maghrib"), QStringLiteral("المغرب")},
        {QStringLiteral("Isha"), QStringLiteral("العشاء")},
    };
    // rows() passes the display name, which is why "Jummah" has its own entry beside "Dhuhr".
    const auto it = arabic.constFind(name);
    if (it == arabic.constEnd())
        return std::nullopt;
    return *it;
}

bool PopoverState::dark() const
{
    if (_appearance == 2)
        return true;
    if (_appearance == 0)
        return _systemDark;
    // Mode 1 and any value other than 0 or 2 end up light.
    return false;
}

bool PopoverState::themed() const { return !_desktopThemeId.isEmpty() && _desktopThemeId != kDefaultThemeId; }

QColor PopoverState::palette(const QString& role) const
{
    const auto fallback = std::find_if(kPopoverRoleFallbacks.begin(), kPopoverRoleFallbacks.end(),
        [&](const PopoverRoleFallback& f) { return role == QLatin1String(f.role); });
    // An unknown role falls back to 0, which is black.
    const std::uint32_t builtIn = fallback == kPopoverRoleFallbacks.end() ? 0 : (dark() ? fallback->dark : fallback->light);
    if (themed()) {
        // For "text2" in the dark appearance the key is "desktop_text2_dark".
        const QString key = QStringLiteral("desktop_") + role + (dark() ? QStringLiteral("_dark") : QStringLiteral("_light"));
        if (const std::optional<std::uint32_t> stored = popoverHex(_store.str(key)))
            return popoverColor(*stored);
    }
    return popoverColor(builtIn);
}

std::uint32_t PopoverState::positiveHex() const
{
    // Sources in order: the theme's own colour, the stored accent for the appearance, then the
    // built-in constant. An invalid text at one step falls through to the next.
    if (themed()) {
        const QString key = dark() ? QStringLiteral("desktop_positive_dark") : QStringLiteral("desktop_positive_light");
        if (const std::optional<std::uint32_t> stored = popoverHex(_store.str(key)))
            return *stored;
    }
    if (const std::optional<std::uint32_t> accent = popoverHex(dark() ? _accentDark : _accentLight))
        return *accent;
    return dark() ? kPositiveDark : kPositiveLight;
}

QColor PopoverState::positiveText() const
{
    const std::uint32_t rgb = positiveHex();
    if (!dark())
        return popoverColor(rgb);
    // Moves a channel part of the way to 255 and so never past it, which keeps the fromRgbF()
    // arguments within 0 to 1.
    const auto lift = [](std::uint32_t c) { return c + (255 - c) * kPositiveTextLift; };
    return QColor::fromRgbF(lift((rgb >> 16) & 0xFF) / 255.0, lift((rgb >> 8) & 0xFF) / 255.0, lift(rgb & 0xFF) / 255.0);
}

QColor PopoverState::hairline() const
{
    if (themed()) {
        // The line is the theme's text colour at low opacity, so it follows the theme without a
        // stored key of its own.
        QColor text = palette(QStringLiteral("text"));
        text.setAlphaF(dark() ? 0.11 : 0.08);
        return text;
    }
    return dark() ? popoverColor(0xFFFFFF, 0.07) : popoverColor(kPlainTextLight, 0.08);
}

QColor PopoverState::active() const
{
    if (themed())
        return popoverColor(positiveHex(), dark() ? 0.18 : 0.10);
    return dark() ? popoverColor(0xFFFFFF, 0.06) : popoverColor(kPlainTextLight, 0.06);
}

QColor popoverColor(std::uint32_t rgb, double opacity)
{
    QColor color(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
    color.setAlphaF(opacity);
    return color;
}
