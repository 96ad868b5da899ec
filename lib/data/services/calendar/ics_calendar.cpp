/*
 * Turns iCalendar text into busy intervals in UTC. `parse` reads all lines into events and time
 * zones in one pass, keeping times as written; `expand` walks recurrences over those wall times
 * with libical; `resolve` applies the zone afterwards, so a weekly 09:00 meeting stays at 09:00
 * across a daylight-saving change. `collectBusyBlocks` joins these steps and filters by range. A
 * value that names no real date throws, and the catch in `busyBlocks` then answers an empty list
 * for the whole feed.
 */
#include "data/services/calendar/ics_calendar.h"

#include "engine/app_clock.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// A recurrence that would take longer than this to walk is cut short, so a
// hostile feed cannot keep the event loop busy for minutes.
constexpr int maxRecurrenceSteps = 100000;
// Margin around the requested range while expanding: the range is in UTC but occurrences are wall
// times, which differ from UTC by less than a day. The exact test follows once the zone is
// applied.
constexpr qint64 twoDaysSecs = 2 * 24 * 3600;

struct Prop {
    QString name;
    QHash<QString, QString> params;
    QString value;
};

// A written 09:00 in Europe/Paris is held as 09:00 UTC with `tzid` beside it; it becomes a real
// instant only through `resolve`.
struct DateValue {
    QDateTime wall; // written fields held as UTC, no zone applied yet
    bool isUtc = false;
    bool isDate = false;
    std::optional<QString> tzid;
};

// One VEVENT as read. An event with `recurrenceId` stands in for a single occurrence of the series
// that has the same `uid`.
struct Event {
    std::optional<QString> uid;
    std::optional<DateValue> start;
    std::optional<DateValue> end;
    std::optional<qint64> durationSecs;
    std::optional<QString> rrule;
    std::optional<DateValue> recurrenceId;
    QList<DateValue> exdates;
    bool cancelled = false;
    // Set by either of two properties and not cleared by the other, so one of them is enough to
    // free the time.
    bool free = false;
};

// One STANDARD or DAYLIGHT section. `onset` is the wall time from which `offsetTo` applies; both
// offsets are seconds east of UTC.
struct Observance {
    std::optional<QDateTime> onset;
    int offsetFrom = 0;
    int offsetTo = 0;
    std::optional<QString> rrule;
};

struct VTimezone {
    QList<Observance> observances;
};

// Holds an open VTIMEZONE until its END line, since TZID may come after the observances. A zone
// without TZID is dropped there.
struct TzBuilder {
    std::optional<QString> tzid;
    QList<Observance> observances;
};

struct Parsed {
    QList<Event> events;
    QHash<QString, VTimezone> timezones;
};

// Thrown for values that match the syntax but name no real date or time.
struct ImpossibleValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const QSet<QByteArray>& knownZoneIds()
{
    // Only names the zone database lists are looked up: a TZID from the feed
    // never reaches the file system as a path.
    static const QSet<QByteArray> ids = [] {
        const QList<QByteArray> all = QTimeZone::availableTimeZoneIds();
        return QSet<QByteArray>(all.begin(), all.end());
    }();
    return ids;
}

// `DTSTART;TZID=Europe/Paris:20240501T090000` gives the name DTSTART, the parameter TZID and the
// value after the colon. Names and parameter keys are upper-cased for lookup, while values stay as
// written.
std::optional<Prop> parseProp(const QString& line)
{
    bool inQuotes = false;
    qsizetype colon = -1;
    // The value starts at the first colon outside quotes, because a quoted parameter may hold
    // colons of its own: `X;A="a:b":v` has the value `v`.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (c == QLatin1Char(':') && !inQuotes) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return std::nullopt;

    QStringList pieces;
    QString current;
    inQuotes = false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (c == QLatin1Char(';') && !inQuotes) {
            pieces.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    pieces.append(current);

    Prop prop;
    prop.name = pieces.first().toUpper();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype eq = pieces[i].indexOf(QLatin1Char('='));
        // Skips a piece without `=` or with nothing before it.
        if (eq < 1)
            continue;
        QString value = pieces[i].mid(eq + 1);
        value.remove(QLatin1Char('"'));
        prop.params.insert(pieces[i].left(eq).toUpper(), value);
    }
    prop.value = line.mid(colon + 1);
    return prop;
}

// QDateTime would just become invalid for February 30 or hour 25; throwing keeps such a value out
// of the later arithmetic.
QDateTime wallTime(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        throw ImpossibleValue("impossible date or time");
    return QDateTime(date, time, QTimeZone::utc());
}

// `20240501` is a date at midnight, `20240501T0930` gets second 0, and a closing `Z` marks UTC.
// Text of another shape gives no value, whereas the right shape with an impossible date throws
// from `wallTime`.
std::optional<DateValue> parseDateValue(const QString& raw, const QHash<QString, QString>& params)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:T(\\d{2})(\\d{2})(\\d{2})?(Z)?)?$"));
    const auto m = pattern.match(raw.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    DateValue v;
    const bool hasTime = m.capturedLength(4) > 0;
    v.wall = wallTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                      hasTime ? m.captured(4).toInt() : 0, hasTime ? m.captured(5).toInt() : 0,
                      m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
    v.isUtc = m.capturedLength(7) > 0;
    // An explicit VALUE=DATE makes it a date even when a time is written.
    v.isDate = !hasTime || params.value(QStringLiteral("VALUE")).toUpper() == QLatin1String("DATE");
    if (params.contains(QStringLiteral("TZID")))
        v.tzid = params.value(QStringLiteral("TZID"));
    return v;
}

// `P1DT2H30M` gives 86400 + 7200 + 1800 = 95400 seconds, and `-PT15M` gives -900. A bare `P`
// matches as 0, which the length check in `collectBusyBlocks` drops.
std::optional<qint64> parseDuration(const QString& raw)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-])?P(?:(\\d+)W)?(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?)?$"));
    const auto m = pattern.match(raw.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Numbers beyond this many digits are no real duration; they would overflow.
    for (int i = 2; i <= 6; ++i) {
        if (m.capturedLength(i) > 9)
            return std::nullopt;
    }
    const qint64 days = m.captured(2).toLongLong() * 7 + m.captured(3).toLongLong();
    const qint64 secs = days * 86400 + m.captured(4).toLongLong() * 3600 + m.captured(5).toLongLong() * 60
                      + m.captured(6).toLongLong();
    return m.captured(1) == QLatin1String("-") ? -secs : secs;
}

// The sign covers all parts: `-0330` gives -(10800 + 1800) = -12600. Unreadable text counts as no
// offset.
int parseUtcOffset(const QString& raw)
{
    static const QRegularExpression pattern(QStringLiteral("^([+-])(\\d{2})(\\d{2})(\\d{2})?$"));
    const auto m = pattern.match(raw.trimmed());
    if (!m.hasMatch())
        return 0;
    const int secs = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60 + m.captured(4).toInt();
    return m.captured(1) == QLatin1String("-") ? -secs : secs;
}

Parsed parse(const QString& text)
{
    static const QRegularExpression fold(QStringLiteral("\\r?\\n[ \\t]"));
    static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
    QString unfolded = text;
    // Long lines are folded with a line break and a blank. They must be joined before the split,
    // or the second half would be read as a property of its own.
    unfolded.remove(fold);

    Parsed parsed;
    QStringList stack;
    std::optional<Event> event;
    std::optional<TzBuilder> builder;
    std::optional<Observance> observance;

    const QStringList lines = unfolded.split(lineBreak, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const auto prop = parseProp(line);
        if (!prop)
            continue;
        const QString& name = prop->name;
        if (name == QLatin1String("BEGIN")) {
            const QString component = prop->value.toUpper();
            stack.append(component);
            // The stack already holds this component, so size 2 means an event directly inside the
            // outermost one.
            if (component == QLatin1String("VEVENT") && stack.size() == 2)
                event = Event{};
            else if (component == QLatin1String("VTIMEZONE"))
                builder = TzBuilder{};
            else if ((component == QLatin1String("STANDARD") || component == QLatin1String("DAYLIGHT")) && builder)
                observance = Observance{};
            continue;
        }
        if (name == QLatin1String("END")) {
            if (!stack.isEmpty())
                stack.removeLast();
            const QString component = prop->value.toUpper();
            if (component == QLatin1String("VEVENT") && event) {
                parsed.events.append(*event);
                event.reset();
            } else if ((component == QLatin1String("STANDARD") || component == QLatin1String("DAYLIGHT")) && builder
                       && observance) {
                builder->observances.append(*observance);
                observance.reset();
            } else if (component == QLatin1String("VTIMEZONE") && builder) {
                // When a feed defines the same TZID twice, the later definition replaces the
                // earlier.
                if (builder->tzid)
                    parsed.timezones.insert(*builder->tzid, VTimezone{builder->observances});
                builder.reset();
            }
            continue;
        }
        if (stack.isEmpty())
            continue;
        const QString& top = stack.last();
        // Only the innermost open component receives a property. An alarm inside an event may have
        // its own DURATION, which must not overwrite the event's.
        if (top == QLatin1String("VEVENT") && event) {
            if (name == QLatin1String("UID"))
                event->uid = prop->value;
            else if (name == QLatin1String("DTSTART"))
                event->start = parseDateValue(prop->value, prop->params);
            else if (name == QLatin1String("DTEND"))
                event->end = parseDateValue(prop->value, prop->params);
            else if (name == QLatin1String("RECURRENCE-ID"))
                event->recurrenceId = parseDateValue(prop->value, prop->params);
            else if (name == QLatin1String("DURATION"))
                event->durationSecs = parseDuration(prop->value);
            else if (name == QLatin1String("RRULE"))
                event->rrule = prop->value;
            else if (name == QLatin1String("EXDATE")) {
                // One EXDATE line may list several values that share its parameters, and further
                // EXDATE lines add to the list.
                for (const QString& piece : prop->value.split(QLatin1Char(','))) {
                    if (auto value = parseDateValue(piece, prop->params))
                        event->exdates.append(*value);
                }
            } else if (name == QLatin1String("STATUS"))
                event->cancelled = prop->value.trimmed().toUpper() == QLatin1String("CANCELLED");
            else if (name == QLatin1String("TRANSP") && prop->value.trimmed().toUpper() == QLatin1String("TRANSPARENT"))
                event->free = true;
            else if (name == QLatin1String("X-MICROSOFT-CDO-BUSYSTATUS")
                     && prop->value.trimmed().toUpper() == QLatin1String("FREE"))
                event->free = true;
        } else if (top == QLatin1String("VTIMEZONE") && builder) {
            if (name == QLatin1String("TZID"))
                builder->tzid = prop->value;
        } else if ((top == QLatin1String("STANDARD") || top == QLatin1String("DAYLIGHT")) && observance) {
            if (name == QLatin1String("DTSTART")) {
                if (auto value = parseDateValue(prop->value, prop->params))
                    observance->onset = value->wall;
            } else if (name == QLatin1String("TZOFFSETFROM"))
                observance->offsetFrom = parseUtcOffset(prop->value);
            else if (name == QLatin1String("TZOFFSETTO"))
                observance->offsetTo = parseUtcOffset(prop->value);
            else if (name == QLatin1String("RRULE"))
                observance->rrule = prop->value;
        }
    }
    return parsed;
}

// No zone is set, so libical steps through plain wall time and daylight-saving changes do not
// shift the occurrences.
icaltimetype toIcal(const QDateTime& wall)
{
    icaltimetype t = icaltime_null_time();
    const QDate d = wall.date();
    const QTime tm = wall.time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.hour = tm.hour();
    t.minute = tm.minute();
    t.second = tm.second();
    return t;
}

QDateTime fromIcal(const icaltimetype& t) { return wallTime(t.year, t.month, t.day, t.hour, t.minute, t.second); }

QDateTime truncatedToSeconds(const QDateTime& t)
{
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), QTimeZone::utc());
}

// The expander: occurrences of `rule` from `start` in wall-as-UTC form, later
// than `after` (when given) and earlier than `before`. No value when the rule
// cannot be read.
std::optional<QList<QDateTime>> expand(const QString& rule, const QDateTime& start,
                                       const std::optional<QDateTime>& after, const QDateTime& before)
{
    const QByteArray ruleText = rule.trimmed().toUtf8();
    // `icalerrno` keeps its value between calls; without clearing it, an error from an earlier
    // rule would be blamed on this one.
    icalerror_clear_errno();
    const icalrecurrencetype recurrence = icalrecurrencetype_from_string(ruleText.constData());
    if (recurrence.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR)
        return std::nullopt;
    // The unique_ptr frees the iterator on every way out, including a throw from `fromIcal`.
    std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> it(
        icalrecur_iterator_new(recurrence, toIcal(start)), icalrecur_iterator_free);
    if (!it)
        return std::nullopt;
    // Jumping ahead is only allowed for rules without COUNT; it keeps long-running
    // frequent rules cheap.
    if (after && recurrence.count == 0 && start < *after)
        icalrecur_iterator_set_start(it.get(), toIcal(*after));

    QList<QDateTime> out;
    for (int step = 0; step < maxRecurrenceSteps; ++step) {
        const icaltimetype next = icalrecur_iterator_next(it.get());
        // A null time marks the end of the rule, for example when its COUNT or UNTIL is reached.
        if (icaltime_is_null_time(next))
            break;
        const QDateTime occurrence = fromIcal(next);
        // Occurrences come in rising order, so the first one at or past the bound ends the walk.
        if (occurrence >= before)
            break;
        // A rule with COUNT is walked from its first occurrence, so those before the window are
        // dropped here. They use up steps as well.
        if (after && occurrence <= *after)
            continue;
        out.append(occurrence);
    }
    return out;
}

// Finds the offset of the last transition that is not after `wall`. With 3600 from 2023-10-29 and
// 7200 from 2024-03-31, a time in July 2024 gets 7200.
int offsetAt(const VTimezone& zone, const QDateTime& wall)
{
    struct Transition {
        QDateTime onset;
        int offsetTo;
    };
    QList<Transition> transitions;
    const int year = wall.date().year();
    // For a time in 2024 the window runs from 2023-01-01 to 2026-01-01. The year before is needed
    // because in January the change of the previous autumn still applies.
    const QDateTime lower(QDate(year - 1, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime upper(QDate(year + 2, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const auto& observance : zone.observances) {
        if (!observance.onset)
            continue;
        std::optional<QList<QDateTime>> occurrences;
        if (observance.rrule) {
            const QDateTime onset = truncatedToSeconds(*observance.onset);
            occurrences = expand(*observance.rrule, onset, onset < lower ? std::optional(lower) : std::nullopt, upper);
        }
        // Without a rule, or with one that cannot be read, the onset counts as a single
        // transition.
        if (!occurrences) {
            transitions.append({*observance.onset, observance.offsetTo});
            continue;
        }
        for (const auto& onset : *occurrences)
            transitions.append({onset, observance.offsetTo});
    }
    if (transitions.isEmpty())
        return 0;
    // Sections stand in the feed's order, not by time. A stable sort keeps that order for equal
    // onsets, so the later section wins in the loop below.
    std::stable_sort(transitions.begin(), transitions.end(),
                     [](const Transition& a, const Transition& b) { return a.onset < b.onset; });
    // Applies to times before the first transition. The list has a first element, as a transition
    // was found above.
    int offset = zone.observances.first().offsetFrom;
    for (const auto& transition : transitions) {
        if (transition.onset > wall)
            break;
        offset = transition.offsetTo;
    }
    return offset;
}

// Puts the same clock reading into `zone`; converting with toTimeZone would keep the instant and
// change the reading.
QDateTime inZone(const QDateTime& wall, const QTimeZone& zone) { return QDateTime(wall.date(), wall.time(), zone); }

QDateTime resolve(const DateValue& value, const Parsed& parsed)
{
    // A UTC time is already an instant, so a TZID beside it is ignored.
    if (value.isUtc)
        return value.wall;
    if (!value.tzid)
        return inZone(value.wall, AppClock::zone());
    const QString& tzid = *value.tzid;
    QStringList candidates{tzid};
    // Some feeds put a prefix before the zone name: `/x/y/Europe/Paris` also offers `Europe/Paris`
    // as a candidate, after the full text.
    if (tzid.contains(QLatin1Char('/'))) {
        const QStringList parts = tzid.split(QLatin1Char('/'));
        if (parts.size() >= 2)
            candidates.append(parts[parts.size() - 2] + QLatin1Char('/') + parts.last());
    }
    for (const QString& name : candidates) {
        const QByteArray id = name.toUtf8();
        if (knownZoneIds().contains(id))
            return inZone(value.wall, QTimeZone(id));
    }
    // `wall` is held as UTC, so taking off the offset gives the instant: 09:00 at +7200 becomes
    // 07:00 UTC. The lookup uses the full TZID, as the feed defines it.
    if (const auto it = parsed.timezones.constFind(tzid); it != parsed.timezones.constEnd())
        return value.wall.addSecs(-offsetAt(*it, value.wall));
    return inZone(value.wall, AppClock::zone());
}

QList<BusyBlock> collectBusyBlocks(const QString& text, const QDateTime& fromAny, const QDateTime& toAny)
{
    const QDateTime from = fromAny.toUTC();
    const QDateTime to = toAny.toUTC();
    const Parsed parsed = parse(text);

    // Instants that a separate event replaces, by UID. They are gathered before any block is
    // built, because the replacement may stand before or after its series. Cancelled ones count
    // too: they remove the occurrence and add nothing themselves.
    QHash<QString, QSet<qint64>> overridden;
    for (const auto& event : parsed.events) {
        if (event.uid && event.recurrenceId)
            overridden[*event.uid].insert(resolve(*event.recurrenceId, parsed).toMSecsSinceEpoch());
    }

    QList<BusyBlock> blocks;
    for (const auto& event : parsed.events) {
        if (event.cancelled || event.free)
            continue;
        if (!event.start || event.start->isDate)
            continue;
        const QDateTime start = resolve(*event.start, parsed);
        // The end wins over a duration. The length is measured once, between instants, and is used
        // for each occurrence; an event with neither, or with a length of zero or less, is
        // skipped.
        std::optional<qint64> lengthMs;
        if (event.end && !event.end->isDate)
            lengthMs = start.msecsTo(resolve(*event.end, parsed));
        else if (event.durationSecs)
            lengthMs = *event.durationSecs * 1000;
        if (!lengthMs || *lengthMs <= 0)
            continue;

        QList<QDateTime> occurrences;
        std::optional<QList<QDateTime>> expanded;
        if (event.rrule) {
            // Goes back by the event's length as well, since an occurrence that began earlier may
            // reach into the range. For a range from May 10 00:00 and a 3-hour event the bound is
            // May 7 21:00.
            const QDateTime lowerBound = truncatedToSeconds(from.addMSecs(-*lengthMs).addSecs(-twoDaysSecs));
            const QDateTime upperBound = truncatedToSeconds(to.addSecs(twoDaysSecs));
            const QDateTime startWall = event.start->wall;
            expanded = expand(*event.rrule, startWall,
                              startWall < lowerBound ? std::optional(lowerBound) : std::nullopt, upperBound);
        }
        if (expanded) {
            QSet<qint64> excluded = event.uid ? overridden.value(*event.uid) : QSet<qint64>();
            for (const auto& exdate : event.exdates) {
                if (!exdate.isDate)
                    excluded.insert(resolve(exdate, parsed).toMSecsSinceEpoch());
            }
            // Keeps the zone of the series while `wall` changes, so each occurrence gets the
            // offset of its own date. Exclusions are compared as instants, so an EXDATE in UTC
            // matches a series written with a TZID.
            DateValue occurrence = *event.start;
            for (const auto& wall : *expanded) {
                occurrence.wall = wall;
                const QDateTime instant = resolve(occurrence, parsed);
                if (!excluded.contains(instant.toMSecsSinceEpoch()))
                    occurrences.append(instant);
            }
        } else {
            // An event without a readable rule counts once, at its own start; this includes events
            // that replace an occurrence.
            occurrences.append(start);
        }

        for (const auto& s : occurrences) {
            const QDateTime e = s.addMSecs(*lengthMs);
            // Touching the range is not enough: for 09:00 to 17:00, an event from 08:00 to 09:00
            // is left out. Blocks keep their full length, are not cut to the range, and follow the
            // feed's order.
            if (e > from && s < to)
                blocks.append({s.toUTC(), e.toUTC()});
        }
    }
    return blocks;
}

} // namespace

QList<BusyBlock> IcsCalendar::busyBlocks(const QString& text, const QDateTime& from, const QDateTime& to)
{
    // The libical setting is process-wide, so it is made once, before the first rule is read.
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        // libical would otherwise abort the process on a rule it cannot read.
        icalerror_set_errors_are_fatal(0);
        knownZoneIds();
    });
    try {
        return collectBusyBlocks(text, from, to);
    } catch (const std::exception&) {
        return {};
    }
}
