/*
 * Checks the Sri Lanka lookups of HijriCacheService end to end: they go through BackendClient to a
 * local HTTP server, whose handler answers from the rows a test has added. A test fills `rows`,
 * sets `failing` or drops the client first, then awaits a lookup and compares the date it returns,
 * the requests the server saw and what was left in the preferences. The client, the preferences
 * instance and the service's state are shared by the process, so the fixture sets them up before a
 * test and clears them after it.
 */
#include "data/services/hijri_cache_service.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "utils/day_key.h"

#include "platform/backend/await_task.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

// The announced-dates table behind a local server speaking the backend's REST dialect.
class SriLankaHijriBackendTest : public testing::Test {
protected:
    void SetUp() override
    {
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
        HijriCacheService::resetForTesting();
        // With no source injected, the lookups reach the server through BackendClient, which is
        // the path under test.
        HijriCacheService::setSriLankaSource(nullptr);
        BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        server.on("GET", "/rest/v1/sri_lanka_hijri", [this](const HttpServerRequest& request) {
            // Read when a request arrives, not when the handler is registered, so a test may
            // change `failing` and `rows` after SetUp.
            if (failing)
                return HttpServerResponse::json(R"({"message":"unavailable"})", 503);
            return HttpServerResponse::json(QByteArray::fromStdString(answer(request).dump()));
        });
    }

    void TearDown() override
    {
        BackendClient::reset();
        HijriCacheService::resetForTesting();
        // The instance is a raw pointer to `_preferences`, so it is cleared before the fixture's
        // members are destroyed.
        Preferences::setInstanceForTesting(nullptr);
    }

    // Applies the date filters, order and limit of one request to `rows`.
    nlohmann::json answer(const HttpServerRequest& request) const
    {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& row : rows) {
            const QString date = QString::fromStdString(row["date"].get<std::string>());
            bool keep = true;
            // A repeated "date" parameter narrows the result: "gte.2025-03-01" with
            // "lte.2025-03-31" keeps March only. ISO dates sort as text in calendar order, so
            // plain string comparison is enough. An operator not listed here rejects the row.
            for (const QString& filter : request.queryValues("date")) {
                const QString op = filter.section('.', 0, 0);
                const QString value = filter.section('.', 1);
                keep = keep && ((op == "eq" && date == value) || (op == "gte" && date >= value) ||
                                (op == "lte" && date <= value) || (op == "lt" && date < value) ||
                                (op == "gt" && date > value));
            }
            if (keep)
                found.push_back(row);
        }
        const QString order = request.queryValue("order");
        std::sort(found.begin(), found.end(), [&](const nlohmann::json& a, const nlohmann::json& b) {
            return order == "date.desc" ? a["date"] > b["date"] : a["date"] < b["date"];
        });
        // An absent limit is a null string and leaves the result whole; the minimum keeps resize
        // from adding null rows when fewer were found.
        if (const QString limit = request.queryValue("limit"); !limit.isNull())
            found.resize(std::min<size_t>(found.size(), limit.toUInt()));
        return nlohmann::json(found);
    }

    void addRow(const char* date, int day, const char* monthEn, const char* monthAr, int year)
    {
        rows.push_back({{"date", date}, {"hijri_day", day}, {"hijri_month_en", monthEn}, {"hijri_month_ar", monthAr},
                        {"hijri_year", year}});
    }

    HttpServer server;
    nlohmann::json rows = nlohmann::json::array();
    bool failing = false;

    Preferences& prefs() { return *_preferences; }

private:
    // Declared before `_preferences`, so the database object is destroyed before the directory
    // that holds its file.
    TempDir _dir;
    std::unique_ptr<Preferences> _preferences;
};

TEST_F(SriLankaHijriBackendTest, DayAndMonthQueriesThroughTheClient)
{
    addRow("2025-02-28", 29, "Shaban", "شعبان", 1446);
    addRow("2025-03-02", 1, "Ramazan", "رمضان", 1446);
    addRow("2025-04-01", 2, "Shawwal", "شوال", 1446);

    // No row for the day: the day query, then the month's three queries.
    const HijriDateInfo info =
        awaitTask(HijriCacheService::getHijriForDate(QDate(2025, 3, 20), QStringLiteral("Sri Lanka")));
    // 20 March is 18 days after 1 Ramazan on 2 March, hence day 19. The backend's spelling
    // "Ramazan" comes back as "Ramadan".
    EXPECT_EQ(info, (HijriDateInfo{19, 9, 1446, "Ramadan"}));

    const QList<HttpServerRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].queryValues("date"), QStringList{"eq.2025-03-20"});
    EXPECT_EQ(requests[0].queryValue("limit"), "1");
    EXPECT_EQ(requests[0].queryValue("select"), "*");

    // Sorted before comparing, so the check does not depend on the order in which the three month
    // queries arrive.
    QStringList monthFilters;
    for (int i = 1; i < 4; ++i)
        monthFilters << requests[i].queryValues("date").join('&') + " order=" + requests[i].queryValue("order") +
                            " limit=" + requests[i].queryValue("limit");
    monthFilters.sort();
    EXPECT_EQ(monthFilters, (QStringList{"gt.2025-03-31 order=date.asc limit=1",
                                         "gte.2025-03-01&lte.2025-03-31 order= limit=",
                                         "lt.2025-03-01 order=date.desc limit=1"}));
    EXPECT_FALSE(requests[1].header("apikey").isEmpty());

    // Between 29 Sha'ban (28 Feb) and 1 Ramadan (2 March) Sha'ban has 30 days.
    EXPECT_EQ(awaitTask(HijriCacheService::getHijriForDate(QDate(2025, 3, 1), QStringLiteral("Sri Lanka"))),
              (HijriDateInfo{30, 8, 1446, "Sha'ban"}));
    EXPECT_EQ(prefs().getString("hijri_meta_2025-03"), "mixed");
}

TEST_F(SriLankaHijriBackendTest, ServerErrorFallsBackToTheConverter)
{
    failing = true;
    const HijriDateInfo info =
        awaitTask(HijriCacheService::getHijriForDate(QDate(2025, 1, 31), QStringLiteral("Sri Lanka")));
    EXPECT_EQ(info, (HijriDateInfo{1, 8, 1446, "Sha'ban"}));
    // One request only: after the failed day query the month's queries are not sent.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(SriLankaHijriBackendTest, NoClientFallsBackToTheConverter)
{
    BackendClient::reset();
    const QMap<int, HijriDateInfo> days =
        awaitTask(HijriCacheService::getHijriForMonth(QDate(2025, 1, 1), QStringLiteral("Sri Lanka")));
    EXPECT_EQ(days.size(), 31);
    EXPECT_EQ(days.value(31), (HijriDateInfo{1, 8, 1446, "Sha'ban"}));
    // The month is still complete, but no meta entry is stored for days worked out without the
    // backend.
    EXPECT_FALSE(prefs().getString("hijri_meta_2025-01"));
    EXPECT_EQ(server.requestCount(), 0);
}

}  // namespace
