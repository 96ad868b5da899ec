/*
 * Checks the conversion between Gregorian and Umm al-Qura dates over the whole table and at its
 * edges. One text dump of every day is used twice: compared line by line with the output of the
 * hijri-converter package under node, and hashed against a recorded digest that needs no node. The
 * dump therefore has to match the script's output byte for byte. Further tests convert each day
 * there and back, and pin the answers for dates, months and days that do not exist in the table.
 */
#include "support/test_env.h"
#include "utils/umm_al_qura.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One line per Gregorian day: "yyyy-MM-dd <year>-<month>-<day>", or "none" outside
// the table (where the package's converter answers NaN fields).
QString lineFor(QDate date)
{
    // Month and day of the Hijri date are not padded, as in the script below: 2025-03-01 gives
    // "2025-03-01 1446-9-1".
    const auto hijri = UmmAlQura::fromGregorian(date);
    const QString h = hijri ? QStringLiteral("%1-%2-%3").arg(hijri->year).arg(hijri->month).arg(hijri->day)
                            : QStringLiteral("none");
    return date.toString(Qt::ISODate) + QLatin1Char(' ') + h;
}

// From the day before the table to the day after it.
const QDate kFirstChecked(1937, 3, 13);
const QDate kLastChecked(2077, 11, 17);

QByteArray converterDump()
{
    // Every line ends in a newline, the last one too. The recorded digest depends on that.
    QByteArray dump;
    for (QDate d = kFirstChecked; d <= kLastChecked; d = d.addDays(1))
        dump += lineFor(d).toUtf8() + '\n';
    return dump;
}

TEST(UmmAlQuraTable, MatchesThePackageOnEveryDayWhenNodeIsAvailable)
{
    // The result is empty when node is not on the search path, and the test is then skipped, not
    // failed.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString package = TestEnv::sourceDir() + QStringLiteral("/tools/node_modules/hijri-converter");
    if (node.isEmpty() || !QFile::exists(package + QStringLiteral("/index.js")))
        GTEST_SKIP() << "node or tools/node_modules/hijri-converter missing; the digest test still covers every day";

    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("dump.js"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script gets the package path and both end dates as arguments. It steps in UTC by
    // 86400000 ms, one day, so no clock change can skip or repeat a date. JavaScript counts months
    // from 0, hence the - 1 going in and the + 1 coming out.
    file.write(R"(const h = require(process.argv[2]);
const [y0, m0, d0] = process.argv[3].split("-").map(Number);
const [y1, m1, d1] = process.argv[4].split("-").map(Number);
const out = [];
for (let t = Date.UTC(y0, m0 - 1, d0); t <= Date.UTC(y1, m1 - 1, d1); t += 86400000) {
  const d = new Date(t);
  const r = h.toHijri(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate());
  const valid = [r.hy, r.hm, r.hd].every(Number.isInteger);
  out.push(`${d.toISOString().slice(0, 10)} ${valid ? `${r.hy}-${r.hm}-${r.hd}` : "none"}`);
}
process.stdout.write(out.join("\n") + "\n");
)");
    // Closing flushes the buffered text, without which node could read an incomplete script.
    file.close();

    QProcess process;
    process.start(node, {script, package, kFirstChecked.toString(Qt::ISODate), kLastChecked.toString(Qt::ISODate)});
    // False when node could not be started or runs longer than 60 seconds. The exit code means
    // something only after this.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // The final newline leaves an empty last element in both lists, so the sizes still agree.
    const QList<QByteArray> expected = process.readAllStandardOutput().split('\n');
    const QList<QByteArray> actual = converterDump().split('\n');
    ASSERT_EQ(expected.size(), actual.size());
    int mismatches = 0;
    // Stops after ten differences, since a table shifted by one day would otherwise report tens of
    // thousands. The size check above keeps actual[i] in range.
    for (qsizetype i = 0; i < expected.size() && mismatches < 10; ++i) {
        if (expected[i] != actual[i]) {
            ++mismatches;
            ADD_FAILURE() << "package: " << expected[i].toStdString() << " ours: " << actual[i].toStdString();
        }
    }
}

// The digest of the package's dump for every day, made once with node and kept
// as a fixture, so the comparison also runs where node is missing.
TEST(UmmAlQuraTable, MatchesTheRecordedDigestOfEveryDay)
{
    QFile fixture(TestEnv::fixture(QStringLiteral("timetables/umm_al_qura_days.sha256")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // The fixture must hold the bare digest in lower case, as toHex writes it; trimming removes
    // just the surrounding white space.
    const QByteArray expected = fixture.readAll().trimmed();
    EXPECT_EQ(QCryptographicHash::hash(converterDump(), QCryptographicHash::Sha256).toHex().toStdString(),
              expected.toStdString());
}

TEST(UmmAlQuraTable, RoundTripsEveryDayOfTheTable)
{
    for (QDate d(1937, 3, 14); d <= QDate(2077, 11, 16); d = d.addDays(1)) {
        const auto hijri = UmmAlQura::fromGregorian(d);
        ASSERT_TRUE(hijri.has_value()) << d.toString(Qt::ISODate).toStdString();
        // Assertions end the test at the first bad day, as one wrong month length would upset many
        // days after it.
        ASSERT_EQ(UmmAlQura::toGregorian(hijri->year, hijri->month, hijri->day), d);
        ASSERT_LE(hijri->day, UmmAlQura::monthLength(hijri->year, hijri->month));
    }
}

TEST(UmmAlQuraTable, AnswersNothingOutsideTheTable)
{
    EXPECT_FALSE(UmmAlQura::fromGregorian(QDate(1937, 3, 13)));
    EXPECT_FALSE(UmmAlQura::fromGregorian(QDate(2077, 11, 17)));
    EXPECT_FALSE(UmmAlQura::fromGregorian(QDate()));
    EXPECT_FALSE(UmmAlQura::inRange(QDate(1937, 3, 13)));
    EXPECT_TRUE(UmmAlQura::inRange(QDate(1937, 3, 14)));
    EXPECT_TRUE(UmmAlQura::inRange(QDate(2077, 11, 16)));
    // 1355 and 1501 lie just outside the covered years. An unknown month answers an invalid date
    // or the length 0, and so do months 0 and 13 of a covered year.
    EXPECT_FALSE(UmmAlQura::toGregorian(1355, 12, 29).isValid());
    EXPECT_FALSE(UmmAlQura::toGregorian(1501, 1, 1).isValid());
    EXPECT_EQ(UmmAlQura::monthLength(1355, 12), 0);
    EXPECT_EQ(UmmAlQura::monthLength(1501, 1), 0);
    EXPECT_EQ(UmmAlQura::monthLength(1446, 13), 0);
    EXPECT_EQ(UmmAlQura::monthLength(1446, 0), 0);
}

TEST(UmmAlQuraTable, RejectsDaysBeyondTheMonth)
{
    struct Case {
        int year, month, day;
        bool valid;
    };
    // Ramadan 1446 has 29 days, Sha'ban 1364 is the table's one 28-day month.
    for (const Case& c : {Case{1446, 9, 29, true}, Case{1446, 9, 30, false}, Case{1446, 9, 0, false},
                          Case{1364, 8, 28, true}, Case{1364, 8, 29, false}, Case{1500, 12, 30, true}}) {
        EXPECT_EQ(UmmAlQura::toGregorian(c.year, c.month, c.day).isValid(), c.valid)
            << c.year << '-' << c.month << '-' << c.day;
    }
    // Fixed pairs catch a table that is shifted as a whole, which the round trip cannot notice
    // because both directions would shift alike.
    EXPECT_EQ(UmmAlQura::toGregorian(1446, 9, 1), QDate(2025, 3, 1));
    EXPECT_EQ(UmmAlQura::toGregorian(1447, 1, 1), QDate(2025, 6, 26));
}

}  // namespace
