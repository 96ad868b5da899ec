/*
 * Feeds small iCalendar texts to IcsCalendar::busyBlocks() and compares the blocks it returns with
 * expected UTC instants. The cases cover time zones, line folding, events that do not block time,
 * recurrence, nesting and malformed input. feed() wraps the events in a calendar and sets the line
 * ending, while spans() reduces the result to plain pairs for comparison. The device zone comes
 * from the fixture's FakeClock, which matters for times that name no usable zone.
 */
#include "data/services/calendar/ics_calendar.h"
#include "lib/notifications/desktop_alert_day.h"
#include "lib/notifications/notify_test_support.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()); }

// The body must end with a newline, because END:VCALENDAR is appended directly to it. Texts are
// written with plain newlines and converted in one go, so a test can run the same feed with either
// ending.
QString feed(const QString& body, const QString& newline = QStringLiteral("\r\n"))
{
    QString text = QStringLiteral("BEGIN:VCALENDAR\nVERSION:2.0\n") + body + QStringLiteral("END:VCALENDAR\n");
    text.replace(QStringLiteral("\n"), newline);
    return text;
}

// Converts both ends to UTC, so expected values can be written with utc() whatever zone the event
// used.
QList<QPair<QDateTime, QDateTime>> spans(const QList<BusyBlock>& blocks)
{
    QList<QPair<QDateTime, QDateTime>> out;
    for (const auto& b : blocks)
        out.append({b.start.toUTC(), b.end.toUTC()});
    return out;
}

class IcsParser : public ::testing::Test {
protected:
    // The device zone matters for floating times; London crosses both clock changes in 2026.
    FakeClock clock{utc(2026, 3, 1, 12, 0), london};
    // The default range is the whole of 2026, so a case with a single event elsewhere in that year
    // needs no range of its own.
    const QDateTime from = utc(2026, 1, 1, 0, 0);
    const QDateTime to = utc(2027, 1, 1, 0, 0);
};

TEST_F(IcsParser, ResolvesEachKindOfStartTime)
{
    struct Case {
        const char* name;
        QString event;
        QDateTime start;
    };
    // This zone name is not an IANA one, so its offset has to come from the rules in the feed:
    // +0200 from the last Sunday of March, +0100 from the last Sunday of October.
    const QString vtimezone = QStringLiteral(
        "BEGIN:VTIMEZONE\nTZID:W. Europe Standard Time\n"
        "BEGIN:STANDARD\nDTSTART:16010101T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\nEND:STANDARD\n"
        "BEGIN:DAYLIGHT\nDTSTART:16010101T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\nEND:DAYLIGHT\n"
        "END:VTIMEZONE\n");
    // The offset must be that of the event's date, not of today: the clock stands at 1 March, yet
    // 09:00 on 30 March is 08:00 UTC because London changed the day before. Other sums: New York
    // in July is four hours behind, so 09:00 is 13:00 UTC, and Tokyo is nine ahead, so 09:00 is
    // 00:00 UTC. For the prefixed id, the zone is found at the end of the path.
    const Case cases[] = {
        {"utc", "DTSTART:20260710T090000Z", utc(2026, 7, 10, 9, 0)},
        {"iana summer", "DTSTART;TZID=Europe/London:20260710T090000", utc(2026, 7, 10, 8, 0)},
        {"iana winter", "DTSTART;TZID=Europe/London:20261210T090000", utc(2026, 12, 10, 9, 0)},
        {"quoted tzid", "DTSTART;TZID=\"America/New_York\":20260710T090000", utc(2026, 7, 10, 13, 0)},
        {"prefixed tzid", "DTSTART;TZID=/example.org/20050126_1/Asia/Tokyo:20260710T090000", utc(2026, 7, 10, 0, 0)},
        {"feed vtimezone summer", "DTSTART;TZID=W. Europe Standard Time:20260710T090000", utc(2026, 7, 10, 7, 0)},
        {"feed vtimezone winter", "DTSTART;TZID=W. Europe Standard Time:20261210T090000", utc(2026, 12, 10, 8, 0)},
        {"device zone after spring change", "DTSTART:20260330T090000", utc(2026, 3, 30, 8, 0)},
        {"device zone after autumn change", "DTSTART:20261026T090000", utc(2026, 10, 26, 9, 0)},
        {"unknown tzid falls back to device zone", "DTSTART;TZID=Nowhere/Special:20260710T090000", utc(2026, 7, 10, 8, 0)},
        {"seconds optional", "DTSTART:20260710T0900Z", utc(2026, 7, 10, 9, 0)},
    };
    for (const auto& c : cases) {
        const QString text = feed(vtimezone + "BEGIN:VEVENT\nUID:a\n" + c.event + "\nDURATION:PT1H\nEND:VEVENT\n");
        const auto blocks = IcsCalendar::busyBlocks(text, from, to);
        ASSERT_EQ(blocks.size(), 1) << c.name;
        EXPECT_EQ(blocks[0].start, c.start) << c.name;
        EXPECT_EQ(blocks[0].start.msecsTo(blocks[0].end), 3600 * 1000) << c.name;
    }
}

TEST_F(IcsParser, FoldedLinesWithEitherLineEnding)
{
    for (const QString newline : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        // Unfolding removes the line break and one space or tab. "DTE" and "ND:" must join into
        // DTEND, or the event would have no end and give no block.
        const QString text = feed(QStringLiteral("BEGIN:VEVENT\nUID:a\nDESCRIPTION:first part\n  second part\n\tthird part\n"
                                                 "DTSTART:20260710T090000Z\nDTE\n ND:20260710T100000Z\nEND:VEVENT\n"),
                                  newline);
        EXPECT_EQ(spans(IcsCalendar::busyBlocks(text, from, to)),
                  (QList<QPair<QDateTime, QDateTime>>{{utc(2026, 7, 10, 9, 0), utc(2026, 7, 10, 10, 0)}}))
            << (newline == "\n" ? "LF" : "CRLF");
    }
}

TEST_F(IcsParser, EventsThatMakeNobodyBusy)
{
    // Each entry is dropped for its own reason: all-day dates, a cancelled or transparent event, a
    // "free" marker in any letter case, or no positive length. A DTEND that is only a date gives a
    // timed event no end. Property names may be lower case, as the kept event below shows, but the
    // "t" and "z" inside a time may not. In the last entry the later STATUS wins, and TRANSP still
    // excludes it.
    const char* cases[] = {
        "DTSTART;VALUE=DATE:20260710\nDTEND;VALUE=DATE:20260711",
        "DTSTART:20260710\nDURATION:P1D",
        "DTSTART:20260710T090000Z\nDURATION:PT1H\nSTATUS:CANCELLED",
        "DTSTART:20260710T090000Z\nDURATION:PT1H\nTRANSP:TRANSPARENT",
        "DTSTART:20260710T090000Z\nDURATION:PT1H\nX-MICROSOFT-CDO-BUSYSTATUS:free",
        "DTSTART:20260710T090000Z",
        "DTSTART:20260710T090000Z\nDURATION:PT0S",
        "DTSTART:20260710T090000Z\nDTEND:20260710T080000Z",
        "DTSTART:20260710T090000Z\nDTEND;VALUE=DATE:20260711",
        "DTSTART:20260710t090000z\nDURATION:PT1H",
        "DTSTART:20260710T090000Z\nDURATION:PT1H\nSTATUS:CANCELLED\nSTATUS:CONFIRMED\nTRANSP:TRANSPARENT",
    };
    for (const char* c : cases) {
        const QString text = feed(QStringLiteral("BEGIN:VEVENT\nUID:a\n%1\nEND:VEVENT\n").arg(QLatin1String(c)));
        EXPECT_TRUE(IcsCalendar::busyBlocks(text, from, to).isEmpty()) << c;
    }
    // The last STATUS wins, and a timed event whose DTEND is a date falls back on DURATION.
    const QString kept = feed(QStringLiteral("BEGIN:VEVENT\nSTATUS:CANCELLED\nSTATUS:CONFIRMED\ndtstart:20260710T090000Z\n"
                                             "DTEND;VALUE=DATE:20260711\nDURATION:PT30M\nEND:VEVENT\n"));
    EXPECT_EQ(IcsCalendar::busyBlocks(kept, from, to).size(), 1);
}

TEST_F(IcsParser, RecurrenceWithExdateAndMovedOccurrence)
{
    // COUNT=4 yields 26 March and 2, 9 and 16 April. The excluded 9 April still uses up one of the
    // four, so no 23 April appears. The second event has the same UID and replaces the 16 April
    // occurrence, moving it from 10:00 to 15:00, which is 14:00 UTC.
    const QString text = feed(QStringLiteral(
        "BEGIN:VEVENT\nUID:weekly\nDTSTART;TZID=Europe/London:20260326T100000\nDTEND;TZID=Europe/London:20260326T110000\n"
        "RRULE:FREQ=WEEKLY;COUNT=4\nEXDATE;TZID=Europe/London:20260409T100000\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:weekly\nRECURRENCE-ID;TZID=Europe/London:20260416T100000\n"
        "DTSTART;TZID=Europe/London:20260416T150000\nDTEND;TZID=Europe/London:20260416T160000\nEND:VEVENT\n"));
    // 26 March is still GMT, 2 April is BST: the wall time stays 10:00 across the change.
    EXPECT_EQ(spans(IcsCalendar::busyBlocks(text, from, to)),
              (QList<QPair<QDateTime, QDateTime>>{{utc(2026, 3, 26, 10, 0), utc(2026, 3, 26, 11, 0)},
                                                  {utc(2026, 4, 2, 9, 0), utc(2026, 4, 2, 10, 0)},
                                                  {utc(2026, 4, 16, 14, 0), utc(2026, 4, 16, 15, 0)}}));
}

TEST_F(IcsParser, RecurrenceIsExpandedOnlyAroundTheRange)
{
    const QString text = feed(QStringLiteral("BEGIN:VEVENT\nUID:d\nDTSTART:20200101T120000Z\nDURATION:PT1H\n"
                                             "RRULE:FREQ=DAILY\nEND:VEVENT\n"));
    // The rule has been running since 2020. The 24 October occurrence ends at 13:00, just as the
    // range begins, and that of 27 October starts at 12:00, just as it ends, so two remain.
    const auto blocks = IcsCalendar::busyBlocks(text, utc(2026, 10, 24, 13, 0), utc(2026, 10, 27, 12, 0));
    EXPECT_EQ(spans(blocks), (QList<QPair<QDateTime, QDateTime>>{{utc(2026, 10, 25, 12, 0), utc(2026, 10, 25, 13, 0)},
                                                                 {utc(2026, 10, 26, 12, 0), utc(2026, 10, 26, 13, 0)}}))
        << "a block ending exactly at `from` or starting exactly at `to` is left out";

    // UNTIL is inclusive: the occurrence on 3 July starts exactly at the limit and is counted,
    // which makes three.
    const QString until = feed(QStringLiteral("BEGIN:VEVENT\nUID:u\nDTSTART:20260701T120000Z\nDURATION:PT1H\n"
                                              "RRULE:FREQ=DAILY;UNTIL=20260703T120000Z\nEND:VEVENT\n"));
    EXPECT_EQ(IcsCalendar::busyBlocks(until, from, to).size(), 3);
}

// An event whose rule cannot be understood still blocks its first occurrence instead of vanishing.
TEST_F(IcsParser, AnUnreadableRuleGivesOneBlockAtTheStart)
{
    const QString text = feed(QStringLiteral("BEGIN:VEVENT\nUID:x\nDTSTART:20260710T090000Z\nDURATION:PT1H\n"
                                             "RRULE:FREQ=SOMETIMES\nEND:VEVENT\n"));
    EXPECT_EQ(spans(IcsCalendar::busyBlocks(text, from, to)),
              (QList<QPair<QDateTime, QDateTime>>{{utc(2026, 7, 10, 9, 0), utc(2026, 7, 10, 10, 0)}}));
}

TEST_F(IcsParser, OnlyEventsDirectlyInsideTheCalendarAreRead)
{
    // The alarm's five-minute DURATION must not be taken for the event's, so the block lasts one
    // hour. The second event sits inside a VTODO and is skipped, although it is complete in
    // itself.
    const QString text = feed(QStringLiteral(
        "BEGIN:VEVENT\nUID:a\nDTSTART:20260710T090000Z\nBEGIN:VALARM\nTRIGGER:-PT15M\nDURATION:PT5M\nEND:VALARM\n"
        "DURATION:PT1H\nEND:VEVENT\n"
        "BEGIN:VTODO\nBEGIN:VEVENT\nUID:b\nDTSTART:20260711T090000Z\nDURATION:PT1H\nEND:VEVENT\nEND:VTODO\n"));
    EXPECT_EQ(spans(IcsCalendar::busyBlocks(text, from, to)),
              (QList<QPair<QDateTime, QDateTime>>{{utc(2026, 7, 10, 9, 0), utc(2026, 7, 10, 10, 0)}}));
}

TEST_F(IcsParser, ColonInsideAQuotedParameterDoesNotEndTheName)
{
    // The name part ends at the first colon outside quotes, and the semicolon inside them does not
    // start a parameter. Splitting at the colon in "a:b;c" would lose both the zone and the time.
    const QString text = feed(QStringLiteral("BEGIN:VEVENT\nUID:a\nDTSTART;X-NOTE=\"a:b;c\";TZID=\"Europe/London\":20260710T090000\n"
                                             "DURATION:PT1H\nEND:VEVENT\n"));
    const auto blocks = IcsCalendar::busyBlocks(text, from, to);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].start, utc(2026, 7, 10, 8, 0));
}

TEST_F(IcsParser, MalformedInputGivesAnEmptyList)
{
    // These texts bypass feed(), so they can be empty, unbalanced or without a final line ending.
    // 31 February and hour 25 are refused rather than rolled over to a later day, and the duration
    // has more digits than a 64-bit integer can hold.
    const char* cases[] = {
        "",
        "not a calendar at all",
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20260231T090000Z\nDURATION:PT1H\nEND:VEVENT\nEND:VCALENDAR",
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20260710T250000Z\nDURATION:PT1H\nEND:VEVENT\nEND:VCALENDAR",
        "END:VEVENT\nEND:VCALENDAR\nEND:X",
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20260710T090000Z\nDURATION:P99999999999999999999W\nEND:VEVENT\nEND:VCALENDAR",
    };
    for (const char* c : cases)
        EXPECT_TRUE(IcsCalendar::busyBlocks(QString::fromLatin1(c), from, to).isEmpty()) << c;
}

TEST_F(IcsParser, VTimezoneOffsets)
{
    struct Case {
        const char* zone;
        const char* wall;
        QDateTime expected;
    };
    // Three zones defined by the feed itself: one with yearly changes, one with no rules at all
    // and one with a single fixed offset.
    const QString cet = QStringLiteral(
        "BEGIN:VTIMEZONE\nTZID:Custom\n"
        "BEGIN:STANDARD\nDTSTART:19701025T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\n"
        "BEGIN:DAYLIGHT\nDTSTART:19700329T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\n"
        "END:VTIMEZONE\nBEGIN:VTIMEZONE\nTZID:Empty\nEND:VTIMEZONE\n"
        "BEGIN:VTIMEZONE\nTZID:Fixed\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0530\nTZOFFSETTO:+0530\nEND:STANDARD\nEND:VTIMEZONE\n");
    // A zone that is defined but empty counts as UTC, so 12:00 stays 12:00. That differs from an
    // undefined name, which falls back on the device zone and would give 11:00 UTC in July. At
    // +0530, 12:00 becomes 06:30 UTC.
    const Case cases[] = {
        {"Custom", "20260710T120000", utc(2026, 7, 10, 10, 0)},
        {"Custom", "20261210T120000", utc(2026, 12, 10, 11, 0)},
        {"Empty", "20260710T120000", utc(2026, 7, 10, 12, 0)},
        {"Fixed", "20260710T120000", utc(2026, 7, 10, 6, 30)},
    };
    for (const auto& c : cases) {
        const QString text = feed(cet + QStringLiteral("BEGIN:VEVENT\nDTSTART;TZID=%1:%2\nDURATION:PT1H\nEND:VEVENT\n")
                                            .arg(QLatin1String(c.zone), QLatin1String(c.wall)));
        const auto blocks = IcsCalendar::busyBlocks(text, from, to);
        ASSERT_EQ(blocks.size(), 1) << c.zone << " " << c.wall;
        EXPECT_EQ(blocks[0].start, c.expected) << c.zone << " " << c.wall;
    }
}

TEST_F(IcsParser, OpenEndedRuleAndRangeInAnotherZone)
{
    // `from`/`to` may come in any zone; they are compared as instants.
    const QString text = feed(QStringLiteral("BEGIN:VEVENT\nUID:w\nDTSTART;TZID=Europe/London:20260105T090000\n"
                                             "DURATION:PT8H\nRRULE:FREQ=WEEKLY;BYDAY=MO\nEND:VEVENT\n"));
    // Midnight in London on Monday 26 October. Fourteen days later is midnight on Monday 9
    // November, before that day's 09:00 start, so two Mondays match. London is back on GMT by
    // then, so the wall times equal UTC.
    const QDateTime f(QDate(2026, 10, 26), QTime(0, 0), london);
    const auto blocks = IcsCalendar::busyBlocks(text, f, f.addDays(14));
    EXPECT_EQ(spans(blocks), (QList<QPair<QDateTime, QDateTime>>{{utc(2026, 10, 26, 9, 0), utc(2026, 10, 26, 17, 0)},
                                                                 {utc(2026, 11, 2, 9, 0), utc(2026, 11, 2, 17, 0)}}));
}

} // namespace
