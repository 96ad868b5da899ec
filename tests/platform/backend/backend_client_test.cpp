#include "platform/backend/backend_client.h"

#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include "await_task.h"

#include <QFile>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using nlohmann::json;
using testing::ElementsAre;
using testing::Pair;

namespace {

using Items = QList<QPair<QString, QString>>;

// Splits "(a,\"b,c\",d)" at the commas that are outside double quotes.
QStringList splitList(const QString& list)
{
    EXPECT_TRUE(list.startsWith('(') && list.endsWith(')')) << list.toStdString();
    const QString inner = list.mid(1, list.size() - 2);
    QStringList parts;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (quoted && c == '\\' && i + 1 < inner.size()) {
            current += c;
            current += inner[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

// Reads one value the way the backend does: a quoted value loses its quotes and escapes.
QString unquote(const QString& value)
{
    if (!value.startsWith('"'))
        return value;
    EXPECT_TRUE(value.endsWith('"') && value.size() >= 2) << value.toStdString();
    QString out;
    for (qsizetype i = 1; i < value.size() - 1; ++i) {
        if (value[i] == '\\')
            ++i;
        out += value[i];
    }
    return out;
}

class BackendClientTest : public testing::Test {
protected:
    BackendClientTest()
        : client(server.url(), QStringLiteral("anon-key"))
    {
        server.on("*", "/rest/v1/items", HttpServerResponse::json(R"([{"id":1}])"));
    }

    HttpServerRequest only()
    {
        EXPECT_EQ(server.requestCount(), 1);
        return server.lastRequest();
    }

    HttpServer server;
    BackendClient client;
};

} // namespace

TEST_F(BackendClientTest, RequestShapes)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<json>(BackendClient&)> call;
        QByteArray method;
        QString path;
        Items query;
        QByteArray prefer;
        QByteArray accept;
        json body; // null: no body expected
    };
    const std::vector<Case> cases = {
        {"select with embedded rows and order",
            [](BackendClient& c) {
                return c.from("items").select("*, replies:feature_request_replies(id, author_role)")
                    .order("vote_count", false).execute();
            },
            "GET", "/rest/v1/items",
            {{"select", "*,replies:feature_request_replies(id,author_role)"}, {"order", "vote_count.desc"}}, {},
            "application/json", nullptr},
        {"every comparison filter",
            [](BackendClient& c) {
                return c.from("items").select("id").eq("a", 1).neq("b", "x").gt("c", 2.5).gte("d", qint64(3))
                    .lt("e", "2024-01-01T00:00:00Z").lte("f", true).like("g", "%p%").ilike("h", "%Q%")
                    .in("i", {"x", 7}).isNull("j").execute();
            },
            "GET", "/rest/v1/items",
            {{"select", "id"}, {"a", "eq.1"}, {"b", "neq.x"}, {"c", "gt.2.5"}, {"d", "gte.3"},
                {"e", "lt.2024-01-01T00:00:00Z"}, {"f", "lte.true"}, {"g", "like.%p%"}, {"h", "ilike.%Q%"},
                {"i", "in.(\"x\",\"7\")"}, {"j", "is.null"}},
            {}, "application/json", nullptr},
        {"or filter and two sort keys with nulls",
            [](BackendClient& c) {
                return c.from("items").select()
                    .orFilter({BackendCondition::eq("a", 1), BackendCondition::isNull("b"),
                        BackendCondition::in("c", {"p", "q"})})
                    .order("category").order("created_at", false, false).order("n", true, true).execute();
            },
            "GET", "/rest/v1/items",
            {{"select", "*"}, {"or", "(a.eq.\"1\",b.is.null,c.in.(\"p\",\"q\"))"},
                {"order", "category.asc,created_at.desc.nullslast,n.asc.nullsfirst"}},
            {}, "application/json", nullptr},
        {"limit and single row",
            [](BackendClient& c) { return c.from("items").select().eq("id", 9).limit(1).single().execute(); },
            "GET", "/rest/v1/items", {{"select", "*"}, {"id", "eq.9"}, {"limit", "1"}}, {},
            "application/vnd.pgrst.object+json", nullptr},
        {"range becomes offset and limit",
            [](BackendClient& c) { return c.from("items").select().range(1000, 1999).execute(); },
            "GET", "/rest/v1/items", {{"select", "*"}, {"limit", "1000"}, {"offset", "1000"}}, {},
            "application/json", nullptr},
        {"insert without reading back",
            [](BackendClient& c) { return c.from("items").insert({{"name", "n"}}).execute(); },
            "POST", "/rest/v1/items", {}, "return=minimal", "application/json", json{{"name", "n"}}},
        {"insert reading the row back",
            [](BackendClient& c) { return c.from("items").insert({{"name", "n"}}).select().execute(); },
            "POST", "/rest/v1/items", {{"select", "*"}}, "return=representation", "application/json",
            json{{"name", "n"}}},
        {"upsert ignoring duplicates",
            [](BackendClient& c) {
                return c.from("items")
                    .upsert(json::array({{{"a", 1}}}), "user_id,prayer_date,prayer_name", true).execute();
            },
            "POST", "/rest/v1/items", {{"on_conflict", "user_id,prayer_date,prayer_name"}},
            "resolution=ignore-duplicates,return=minimal", "application/json", json::array({{{"a", 1}}})},
        {"upsert merging duplicates",
            [](BackendClient& c) { return c.from("items").upsert({{"id", "u"}}).execute(); },
            "POST", "/rest/v1/items", {}, "resolution=merge-duplicates,return=minimal", "application/json",
            json{{"id", "u"}}},
        {"update with a filter",
            [](BackendClient& c) { return c.from("items").update({{"status", "left"}}).eq("id", "f1").execute(); },
            "PATCH", "/rest/v1/items", {{"id", "eq.f1"}}, "return=minimal", "application/json",
            json{{"status", "left"}}},
        {"delete with a filter",
            [](BackendClient& c) { return c.from("items").remove().eq("id", 4).execute(); },
            "DELETE", "/rest/v1/items", {{"id", "eq.4"}}, "return=minimal", "application/json", nullptr},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        EXPECT_NO_THROW(awaitTask(c.call(client)));
        const HttpServerRequest r = only();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.query, c.query);
        EXPECT_EQ(r.header("prefer"), c.prefer);
        EXPECT_EQ(r.header("accept"), c.accept);
        EXPECT_EQ(r.header("apikey"), "anon-key");
        EXPECT_EQ(r.header("authorization"), "Bearer anon-key");
        if (c.body.is_null()) {
            EXPECT_TRUE(r.body.isEmpty());
        } else {
            EXPECT_EQ(r.header("content-type"), "application/json");
            EXPECT_EQ(json::parse(r.body.toStdString()), c.body);
        }
    }
}

TEST_F(BackendClientTest, ProceduresAndFunctions)
{
    server.on("POST", "/rest/v1/rpc/toggle_feature_vote", HttpServerResponse::json(R"({"voted":true,"vote_count":4})"));
    server.on("POST", "/rest/v1/rpc/leave_family", HttpServerResponse::text("", 204));
    server.on("POST", "/functions/v1/notify-feature-upvote", HttpServerResponse::text("queued"));
    server.on("POST", "/functions/v1/echo", [](const HttpServerRequest& r) { return HttpServerResponse::json(r.body); });

    const json vote = awaitTask(client.rpc("toggle_feature_vote", {{"p_request_id", "r1"}, {"p_user_id", "u1"}}));
    EXPECT_EQ(vote, (json{{"voted", true}, {"vote_count", 4}}));
    EXPECT_EQ(server.lastRequest().header("accept"), "application/json");
    EXPECT_EQ(json::parse(server.lastRequest().body.toStdString()), (json{{"p_request_id", "r1"}, {"p_user_id", "u1"}}));

    EXPECT_TRUE(awaitTask(client.rpc("leave_family", {{"p_family_id", "f"}})).is_null());
    EXPECT_EQ(awaitTask(client.functions().invoke("notify-feature-upvote", {{"request_id", "r"}})), json("queued"));
    EXPECT_EQ(awaitTask(client.functions().invoke("echo", {{"a", 1}})), (json{{"a", 1}}));
    EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer anon-key");
}

TEST_F(BackendClientTest, SessionTokenReplacesTheKeyInTheBearerOnly)
{
    QString token = "session-token";
    client.setAccessTokenProvider([&token] { return token; });
    awaitTask(client.from("items").select().execute());
    EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer session-token");
    EXPECT_EQ(server.lastRequest().header("apikey"), "anon-key");

    token.clear(); // signed out
    awaitTask(client.from("items").select().execute());
    EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer anon-key");
}

// Whatever a user types, the server sees one filter holding exactly that text.
TEST_F(BackendClientTest, HostileFilterValuesStayLiteral)
{
    const QStringList hostile = {
        "a,b", "(x)", "a.b", "k:v", R"(say "hi")", R"(back\slash)", "50%", "st*r", "two words", "a&b=c",
        "1+1", "#frag", "?q", "%26", "ünï ✓", R"("),(or.eq.1)", "x.eq.1,y.eq.2", R"(\")", "", " lead",
    };
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.toStdString());

        server.clearRequests();
        awaitTask(client.from("items").select("id").eq("name", value).execute());
        EXPECT_EQ(only().query, (Items{{"select", "id"}, {"name", "eq." + value}}));

        server.clearRequests();
        awaitTask(client.from("items").select("id").ilike("name", "%" + value + "%").execute());
        EXPECT_EQ(only().query, (Items{{"select", "id"}, {"name", "ilike.%" + value + "%"}}));

        server.clearRequests();
        awaitTask(client.from("items").select("id").in("name", {value, "plain"}).execute());
        {
            const HttpServerRequest r = only();
            ASSERT_EQ(r.query.size(), 2);
            ASSERT_EQ(r.query[1].first, "name");
            ASSERT_TRUE(r.query[1].second.startsWith("in."));
            const QStringList items = splitList(r.query[1].second.mid(3));
            ASSERT_EQ(items.size(), 2);
            EXPECT_EQ(unquote(items[0]), value);
            EXPECT_EQ(unquote(items[1]), "plain");
        }

        server.clearRequests();
        awaitTask(client.from("items").select("id")
                      .orFilter({BackendCondition::ilike("english_text", "%" + value + "%"),
                          BackendCondition::eq("status", value)})
                      .execute());
        {
            const HttpServerRequest r = only();
            ASSERT_EQ(r.query.size(), 2);
            ASSERT_EQ(r.query[1].first, "or");
            const QStringList conditions = splitList(r.query[1].second);
            ASSERT_EQ(conditions.size(), 2);
            EXPECT_TRUE(conditions[0].startsWith("english_text.ilike.\""));
            EXPECT_EQ(unquote(conditions[0].mid(QString("english_text.ilike.").size())), "%" + value + "%");
            EXPECT_TRUE(conditions[1].startsWith("status.eq.\""));
            EXPECT_EQ(unquote(conditions[1].mid(QString("status.eq.").size())), value);
        }
    }
}

TEST_F(BackendClientTest, RawQueryEscapesQuerySyntax)
{
    awaitTask(client.from("items").select("id").eq("name", "a&b=c+d#e").execute());
    const QByteArray raw = only().rawQuery;
    EXPECT_EQ(raw.count('&'), 1) << raw.toStdString();
    EXPECT_EQ(raw.count('='), 2) << raw.toStdString();
    EXPECT_FALSE(raw.contains('+')) << raw.toStdString();
    EXPECT_FALSE(raw.contains('#')) << raw.toStdString();
}

TEST_F(BackendClientTest, RefusalsBecomeBackendExceptions)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString code;
        QString message;
        QString details;
        QString hint;
    };
    const std::vector<Case> cases = {
        {"table error", 409, R"({"code":"23505","message":"duplicate key value","details":"Key (id)=(1) already exists.","hint":null})",
            "23505", "duplicate key value", "Key (id)=(1) already exists.", ""},
        {"raised by a procedure", 400, R"({"code":"P0001","message":"feedback_limit_reached","details":null,"hint":"wait a day"})",
            "P0001", "feedback_limit_reached", "", "wait a day"},
        {"function error", 500, R"({"error":"boom"})", "", "boom", "", ""},
        {"storage error", 404, R"({"statusCode":"404","error":"not_found","message":"Object not found"})",
            "not_found", "Object not found", "", ""},
        {"plain text", 503, "upstream unavailable", "", "upstream unavailable", "", ""},
        {"empty body", 401, "", "", "HTTP 401", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/rest/v1/failing", HttpServerResponse::json(c.body, c.status));
        try {
            awaitTask(client.from("failing").select().execute());
            ADD_FAILURE() << "no exception";
        } catch (const BackendException& e) {
            EXPECT_EQ(e.kind(), BackendException::Kind::Backend);
            EXPECT_EQ(e.httpStatus(), c.status);
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.details(), c.details);
            EXPECT_EQ(e.hint(), c.hint);
            EXPECT_STREQ(e.what(), c.message.toUtf8().constData());
        }
    }
}

TEST_F(BackendClientTest, SingleAndMaybeSingleShapes)
{
    server.on("GET", "/rest/v1/rows", HttpServerResponse::json("[]"), {{"n", "eq.0"}});
    server.on("GET", "/rest/v1/rows", HttpServerResponse::json(R"([{"id":1}])"), {{"n", "eq.1"}});
    server.on("GET", "/rest/v1/rows", HttpServerResponse::json(R"([{"id":1},{"id":2}])"), {{"n", "eq.2"}});
    server.on("GET", "/rest/v1/rows", HttpServerResponse::json(R"({"id":1})"), {{"n", "eq.object"}});
    server.on("GET", "/rest/v1/rows",
        HttpServerResponse::json(R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned","details":"The result contains 0 rows","hint":null})",
            406),
        {{"n", "eq.none"}});

    auto maybe = [&](const char* n) { return awaitTask(client.from("rows").select().eq("n", n).maybeSingle().execute()); };
    auto single = [&](const char* n) { return awaitTask(client.from("rows").select().eq("n", n).single().execute()); };

    EXPECT_TRUE(maybe("0").is_null());
    EXPECT_EQ(maybe("1"), (json{{"id", 1}}));
    EXPECT_EQ(server.lastRequest().header("accept"), "application/json");
    EXPECT_EQ(single("object"), (json{{"id", 1}}));
    EXPECT_EQ(single("1"), (json{{"id", 1}}));

    for (const char* n : {"2", "none", "0"}) {
        SCOPED_TRACE(n);
        const bool isMaybe = QByteArray(n) == "2";
        try {
            isMaybe ? maybe(n) : single(n);
            ADD_FAILURE() << "no exception";
        } catch (const BackendException& e) {
            EXPECT_EQ(e.code(), "PGRST116");
            EXPECT_EQ(e.httpStatus(), 406);
        }
    }
}

TEST_F(BackendClientTest, DeadlineFollowsTheAppClock)
{
    FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()));
    server.on("GET", "/rest/v1/slow", HttpServerResponse::stalled());
    client.setRequestTimeoutMs(10'000);

    auto pending = client.from("slow").select().execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }));
    clock.advanceMs(9'999);
    clock.advanceMs(1);
    try {
        awaitTask(std::move(pending));
        ADD_FAILURE() << "no time-out";
    } catch (const BackendException& e) {
        EXPECT_EQ(e.kind(), BackendException::Kind::Timeout);
    }

    // A fast answer leaves no timer behind.
    awaitTask(client.from("items").select().execute());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(BackendClientTest, NetworkFailureIsNotABackendRefusal)
{
    const quint16 port = server.port();
    BackendClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port == 1 ? 2 : 1)), "k");
    try {
        awaitTask(unreachable.from("items").select().execute());
        ADD_FAILURE() << "no exception";
    } catch (const BackendException& e) {
        EXPECT_EQ(e.kind(), BackendException::Kind::Network);
        EXPECT_EQ(e.httpStatus(), 0);
    }
}

TEST(BackendClientSetup, InstanceExistsOnlyAfterInitialize)
{
    BackendClient::reset();
    EXPECT_FALSE(BackendClient::isInitialized());
    try {
        BackendClient::instance();
        ADD_FAILURE() << "no exception";
    } catch (const BackendException& e) {
        EXPECT_EQ(e.kind(), BackendException::Kind::NotConfigured);
    }

    for (const char* bad : {"", "not a url", "ftp://host", "file:///tmp/x", "http://"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(BackendClient::initialize(QUrl(bad), "key"), std::invalid_argument);
        EXPECT_FALSE(BackendClient::isInitialized());
    }
    EXPECT_THROW(BackendClient::initialize(QUrl("https://x.example"), ""), std::invalid_argument);

    BackendClient::initialize(QUrl("https://x.example/"), "key");
    ASSERT_TRUE(BackendClient::isInitialized());
    EXPECT_EQ(BackendClient::instance().urlFor("/rest/v1/t").toString(), "https://x.example/rest/v1/t");
    BackendClient::reset();
}

TEST_F(BackendClientTest, CredentialsNeverFollowARedirectToAnotherOrigin)
{
    HttpServer elsewhere;
    elsewhere.on("*", "/landing", HttpServerResponse::json(R"({"access_token":"x","refresh_token":"y"})"));
    const QByteArray target = elsewhere.url("/landing").toEncoded();
    for (const int status : {301, 302, 307, 308})
        server.on("*", QStringLiteral("/moved-%1").arg(status), HttpServerResponse::json("{}", status).withHeader("Location", target));
    client.setAccessTokenProvider([] { return QStringLiteral("session-token"); });

    struct Call {
        const char* name;
        std::function<QCoro::Task<>(int status)> run;
    };
    const auto moved = [](int status, const char* rest) { return QStringLiteral("/moved-%1%2").arg(status).arg(QString::fromLatin1(rest)); };
    const Call calls[] = {
        {"procedure", [&](int status) -> QCoro::Task<> {
             BackendClient::Request request;
             request.method = "POST";
             request.path = moved(status, "");
             request.body = R"({"refresh_token":"secret-refresh"})";
             co_await client.send(std::move(request));
         }},
        {"table query", [&](int status) -> QCoro::Task<> {
             BackendClient::Request request;
             request.method = "GET";
             request.path = moved(status, "");
             request.query = {{QStringLiteral("select"), QStringLiteral("*")}};
             co_await client.send(std::move(request));
         }},
    };
    for (const Call& call : calls) {
        for (const int status : {301, 302, 307, 308}) {
            SCOPED_TRACE(std::string(call.name) + " " + std::to_string(status));
            try {
                awaitTask(call.run(status));
                ADD_FAILURE() << "a redirect was taken as success";
            } catch (const BackendException& e) {
                EXPECT_EQ(e.httpStatus(), status);
            }
        }
    }
    // The real procedure and table paths as the client builds them.
    server.on("*", "/rest/v1/rpc/toggle", HttpServerResponse::json("{}", 307).withHeader("Location", target));
    server.on("*", "/rest/v1/profiles", HttpServerResponse::json("{}", 308).withHeader("Location", target));
    EXPECT_THROW(awaitTask(client.rpc("toggle", {{"refresh_token", "secret-refresh"}})), BackendException);
    EXPECT_THROW(awaitTask(client.from("profiles").select().execute()), BackendException);
    EXPECT_EQ(elsewhere.requestCount(), 0) << "the other origin received a request";
}

TEST_F(BackendClientTest, AStorageDownloadKeepsItsCredentialsAtHome)
{
    HttpServer elsewhere;
    elsewhere.on("GET", "/copy", HttpServerResponse::text("stolen"));
    server.on("GET", "/storage/v1/object/packs/duas.sqlite",
        HttpServerResponse::text("", 302).withHeader("Location", elsewhere.url("/copy").toEncoded()));
    TempDir dir;
    EXPECT_THROW(awaitTask(client.storage().from("packs").download("duas.sqlite", dir.file("duas.sqlite"))), BackendException);
    EXPECT_EQ(elsewhere.requestCount(), 0);
    EXPECT_FALSE(QFile::exists(dir.file("duas.sqlite")));

    // A download that carries nothing may follow its redirect.
    server.on("GET", "/public", HttpServerResponse::text("", 302).withHeader("Location", elsewhere.url("/copy").toEncoded()));
    HttpDownloader plain;
    EXPECT_EQ(awaitTask(plain.download(server.url("/public"), dir.file("public.txt"))), 6);
    ASSERT_EQ(elsewhere.requestCount(), 1);
    EXPECT_FALSE(elsewhere.lastRequest().hasHeader("authorization"));
}

TEST(BackendClientSetup, PlainHttpIsRefusedExceptToThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://backend.example", true},
        {"http://127.0.0.1:54321", true},
        {"http://localhost:54321", true},
        {"http://backend.example", false},
        {"http://10.0.0.5", false},
        {"https://user:pass@backend.example", false},
    };
    for (const auto& [address, accepted] : cases) {
        SCOPED_TRACE(address);
        if (accepted)
            EXPECT_NO_THROW(BackendClient(QUrl(QString::fromLatin1(address)), "key"));
        else
            EXPECT_THROW(BackendClient(QUrl(QString::fromLatin1(address)), "key"), std::invalid_argument);
    }
}
