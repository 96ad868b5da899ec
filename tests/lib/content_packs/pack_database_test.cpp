// PackDatabase reads rows through statements it keeps between calls: a kept
// statement must never hand back another call's bindings or rows.
#include "data/services/content_pack_service.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

class PackDatabaseRowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        const QString path = _dir.file(QStringLiteral("rows.sqlite"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        QString sql = QStringLiteral("CREATE TABLE items (id INTEGER, name TEXT, weight REAL, data BLOB, note TEXT);");
        for (int id = 1; id <= 6; ++id)
            sql += QStringLiteral("INSERT INTO items VALUES (%1, 'n%1', %1.5, x'0%1', NULL);").arg(id);
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        pack = PackDatabase::open(path);
    }

    QList<qint64> ids(const QString& sql, const QVariantList& arguments) const
    {
        QList<qint64> found;
        pack->forEachRow(sql, arguments, [&found](const PackRow& row) { found << row.value("id").toLongLong(); });
        return found;
    }

    TempDir _dir;
    std::shared_ptr<PackDatabase> pack;
};

const QString idsAbove = QStringLiteral("SELECT id FROM items WHERE id > ? ORDER BY id");

TEST_F(PackDatabaseRowsTest, AKeptStatementTakesEachCallsBindingsAndStartsAtTheFirstRow)
{
    const struct {
        QVariantList arguments;
        QList<qint64> expected;
    } calls[] = {
        { { 4 }, { 5, 6 } },
        { { 0 }, { 1, 2, 3, 4, 5, 6 } },
        { { QVariant() }, {} }, // NULL binds: nothing is greater than NULL
        { { 5 }, { 6 } },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ids(idsAbove, call.arguments), call.expected) << call.arguments.value(0).toString().toStdString();

    // A visitor that stops half-way leaves no run behind for the next call.
    EXPECT_THROW(pack->forEachRow(idsAbove, { 0 }, [](const PackRow&) { throw std::runtime_error("stop"); }),
        std::runtime_error);
    EXPECT_EQ(ids(idsAbove, { 3 }), (QList<qint64> { 4, 5, 6 }));
    EXPECT_THROW(ids(idsAbove, {}), ContentPackError);
    EXPECT_EQ(ids(idsAbove, { 2 }), (QList<qint64> { 3, 4, 5, 6 }));
}

TEST_F(PackDatabaseRowsTest, TheSameTextRunInsideItsOwnVisitorReadsItsOwnRows)
{
    QList<QList<qint64>> inner;
    QList<qint64> outer;
    pack->forEachRow(idsAbove, { 3 }, [&](const PackRow& row) {
        outer << row.value("id").toLongLong();
        inner << ids(idsAbove, { row.value("id") });
    });
    EXPECT_EQ(outer, (QList<qint64> { 4, 5, 6 }));
    EXPECT_EQ(inner, (QList<QList<qint64>> { { 5, 6 }, { 6 }, {} }));
}

TEST_F(PackDatabaseRowsTest, ManyDistinctTextsEachKeepTheirOwnAnswer)
{
    // More texts than the database keeps compiled, asked twice over.
    for (int round = 0; round < 2; ++round)
        for (int limit = 0; limit < 40; ++limit) {
            const QString sql = QStringLiteral("SELECT id FROM items WHERE id > ? ORDER BY id LIMIT %1").arg(limit);
            EXPECT_EQ(ids(sql, { 1 }).size(), std::min(limit, 5)) << limit;
        }
}

TEST_F(PackDatabaseRowsTest, RowsReadByNameMatchTheMapsOfQuery)
{
    const QString sql = QStringLiteral("SELECT * FROM items WHERE id = ?");
    const QVariantMap map = pack->query(sql, { 2 }).value(0);
    QVariantMap byName;
    pack->forEachRow(sql, { 2 }, [&byName](const PackRow& row) {
        for (const char* name : { "id", "name", "weight", "data", "note" })
            byName.insert(QString::fromLatin1(name), row.value(name));
        EXPECT_FALSE(row.value("missing").isValid());
        EXPECT_EQ(row.columnCount(), 5);
    });
    EXPECT_EQ(byName, map);
    EXPECT_EQ(map.value(QStringLiteral("id")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(map.value(QStringLiteral("name")), QStringLiteral("n2"));
    EXPECT_EQ(map.value(QStringLiteral("weight")).toDouble(), 2.5);
    EXPECT_EQ(map.value(QStringLiteral("data")).toByteArray(), QByteArray("\x02", 1));
    EXPECT_TRUE(map.value(QStringLiteral("note")).isNull());
}

} // namespace
