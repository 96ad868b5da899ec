/*
 * Serves Quran text, translations, reciters and recitation audio from the content pack's database,
 * from bundled JSON assets and, for some reciters, from an online timings service. Lists, surahs
 * and pages are read synchronously on first use and then kept in memory; a failed read is logged,
 * rethrown and not kept, so the next call tries again. fetchAudioTimings picks the source by
 * reciter id: the bundled catalogue, the pack's word timings or the online service. Audio
 * addresses must pass isAllowedRemoteAddress before they are handed out.
 */
#include "data/repositories/quran_repository.h"

#include "data/services/app_log.h"
#include "data/services/content_pack_service.h"
#include "engine/asset_bundle.h"
#include "engine/guarded_zone.h"
#include "platform/network/json_get.h"
#include "platform/network/remote_address.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// Pads with zeros: 7 becomes "007" and 114 stays "114". Audio file names join two of these, so
// surah 2, ayah 255 is "002255".
QString quranRepoThreeDigits(int number) { return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')); }

// A count of 3 gives "?,?,?". The count must be at least 1, or the IN list built from it would be
// empty; the loop in _readVersesByIds guarantees that.
QString quranRepoPlaceholders(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QLatin1Char(','));
}

void quranRepoRequireChapter(int chapter)
{
    if (chapter < 1 || chapter > 114)
        throw QuranError(QStringLiteral("There is no surah %1.").arg(chapter).toStdString());
}

// A missing column and SQL NULL both read as 0. A value of another type throws instead of being
// converted, so the text "12" is an error and not 12.
int quranRepoInt(const QVariant& value, const char* key)
{
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.typeId() != QMetaType::LongLong)
        throw QuranTypeError(std::string("Column ") + key + " is not an integer");
    return static_cast<int>(value.toLongLong());
}

// For rows from query(). The map answers an unknown name with an invalid QVariant, so a column the
// query did not select reads as 0.
int quranRepoIntColumn(const QVariantMap& row, const char* key) { return quranRepoInt(row.value(QString::fromLatin1(key)), key); }

int quranRepoIntColumn(const PackRow& row, const char* key) { return quranRepoInt(row.value(key), key); }

QuranWord quranRepoWord(const PackRow& row)
{
    return QuranWord::fromColumns([&row](const char* name) { return row.value(name); });
}

// Takes only what is the same in each reader. The key, page, id and words are left to the caller,
// because the readers by surah, page and id fill them differently.
QuranVerse quranRepoVerseFromFirstRow(const PackRow& first)
{
    QuranVerse verse;
    verse.verseNumber = quranRepoIntColumn(first, "verse_number");
    verse.hizbNumber = quranRepoIntColumn(first, "hizb_number");
    verse.juzNumber = quranRepoIntColumn(first, "juz_number");
    return verse;
}

} // namespace

// Members are handed out as const: QCoro's task moves from a non-const lvalue given to co_return.

QuranRepository::QuranRepository(
    std::shared_ptr<ContentPackService> pack, QuranServiceSettings settings, std::shared_ptr<QNetworkAccessManager> network)
    : _pack(std::move(pack))
    , _settings(std::move(settings))
    , _network(network ? std::move(network) : std::make_shared<QNetworkAccessManager>())
{
}

QuranRepository::~QuranRepository() = default;

// Tells whether a folder may be placed in the middle of an archive path. It must end with a slash,
// since the file name is appended directly. "name/sub/" passes; "", "/", "/name/", "name//sub/"
// and "name/../sub/" do not.
bool QuranRepository::isSafeArchiveFolder(const QString& folder)
{
    static const QRegularExpression segment(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (!folder.endsWith(QLatin1Char('/')) || folder.size() < 2)
        return false;
    // The final slash is cut first, as split would otherwise yield an empty last part, which the
    // pattern refuses.
    const QStringList parts = folder.chopped(1).split(QLatin1Char('/'));
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        // Dots are allowed within a name, so "." and ".." match the pattern and need their own
        // test.
        return segment.match(part).hasMatch() && part != QLatin1String("..") && part != QLatin1String(".");
    });
}

// ---- text ----

QList<Surah> QuranRepository::_readSurahs() const
{
    QList<Surah> surahs;
    for (const QVariantMap& row : _pack->db()->query(QStringLiteral("SELECT * FROM quran_surahs ORDER BY id")))
        surahs.append(Surah::fromRow(row));
    return surahs;
}

QCoro::Task<QList<Surah>> QuranRepository::fetchSurahList()
{
    if (_surahs)
        co_return std::as_const(*_surahs);
    try {
        _surahs = _readSurahs();
    } catch (...) {
        consolePrint(QStringLiteral("Error fetching surahs: ") + GuardedZone::describe(std::current_exception()));
        throw;
    }
    co_return std::as_const(*_surahs);
}

QList<Juz> QuranRepository::_readJuzs() const
{
    QList<Juz> juzs;
    for (const QVariantMap& row : _pack->db()->query(QStringLiteral("SELECT * FROM quran_juzs ORDER BY juz_number")))
        juzs.append(Juz::fromRow(row));
    return juzs;
}

QCoro::Task<QList<Juz>> QuranRepository::fetchJuzList()
{
    if (_juzs)
        co_return std::as_const(*_juzs);
    try {
        _juzs = _readJuzs();
    } catch (...) {
        consolePrint(QStringLiteral("Error fetching juzs: ") + GuardedZone::describe(std::current_exception()));
        throw;
    }
    co_return std::as_const(*_juzs);
}

QList<QuranVerse> QuranRepository::_readSurahVerses(int chapter) const
{
    const auto db = _pack->db();
    // Translations are collected first, so the word rows need only one pass and a lookup per
    // verse.
    QHash<int, QString> textByVerse;
    db->forEachRow(QStringLiteral("SELECT verse_number, text FROM quran_translations WHERE chapter_id = ?"), { chapter },
        [&textByVerse](const PackRow& row) { textByVerse.insert(quranRepoIntColumn(row, "verse_number"), row.value(1).toString()); });

    QList<QuranVerse> verses; // ascending verse number, as the query orders them
    db->forEachRow(QStringLiteral("SELECT * FROM quran_words WHERE chapter_id = ? ORDER BY verse_number, position"),
        { chapter }, [&verses](const PackRow& row) {
            // Rows arrive grouped by verse, so a changed number starts a new verse and last() is
            // the one being filled. Rows numbered 1, 1, 2 give verse 1 with two words and verse 2
            // with one. Without the ORDER BY a verse could be split in pieces.
            const int number = quranRepoIntColumn(row, "verse_number");
            if (verses.isEmpty() || verses.last().verseNumber != number)
                verses.append(quranRepoVerseFromFirstRow(row));
            verses.last().words.append(quranRepoWord(row));
        });
    for (QuranVerse& verse : verses) {
        // first() always exists here, since a verse is created together with its first word. A
        // verse that runs over a page break gets the page it starts on.
        const QuranWord& first = verse.words.first();
        verse.verseKey = first.verseKey.isEmpty() ? QStringLiteral("%1:%2").arg(chapter).arg(verse.verseNumber) : first.verseKey;
        verse.pageNumber = first.pageNumber;
        const auto text = textByVerse.constFind(verse.verseNumber);
        if (text != textByVerse.constEnd())
            verse.translation = *text;
    }
    return verses;
}

QCoro::Task<QList<QuranVerse>> QuranRepository::fetchSurahWithTranslation(int chapter)
{
    // The chapter is not range-checked: one without words in the pack gives an empty list, which
    // is cached like the others.
    const auto cached = _surahVerses.constFind(chapter);
    if (cached != _surahVerses.constEnd())
        co_return *cached;
    try {
        QList<QuranVerse> verses = _readSurahVerses(chapter);
        _surahVerses.insert(chapter, verses);
        co_return verses;
    } catch (...) {
        consolePrint(QStringLiteral("Error fetching surah %1 with translation: ").arg(chapter)
            + GuardedZone::describe(std::current_exception()));
        throw;
    }
}

// Selects words by page, so a verse that crosses a page break holds only its words on this page.
// Translations are not loaded here.
QuranPage QuranRepository::_readPage(int page) const
{
    QList<QuranVerse> verses;
    QHash<QString, qsizetype> indexByKey;
    _pack->db()->forEachRow(QStringLiteral("SELECT * FROM quran_words WHERE page_number = ? ORDER BY verse_id, position"),
        { page }, [&](const PackRow& row) {
            const QuranWord word = quranRepoWord(row);
            // The hash keeps positions and not pointers, because appending to `verses` may move
            // its elements. size() is taken before the append and is therefore the new verse's
            // index.
            auto it = indexByKey.constFind(word.verseKey);
            if (it == indexByKey.constEnd()) {
                QuranVerse verse = quranRepoVerseFromFirstRow(row);
                verse.id = quranRepoIntColumn(row, "verse_id");
                verse.verseKey = word.verseKey;
                verse.pageNumber = page;
                it = indexByKey.insert(word.verseKey, verses.size());
                verses.append(std::move(verse));
            }
            verses[*it].words.append(word);
        });
    // Puts the page in reading order whatever the verse ids are: surah 2 verse 286 comes before
    // surah 3 verse 1.
    std::stable_sort(verses.begin(), verses.end(), [](const QuranVerse& a, const QuranVerse& b) {
        return std::pair(a.chapterNumber(), a.verseNumber) < std::pair(b.chapterNumber(), b.verseNumber);
    });
    return QuranPage { verses };
}

QCoro::Task<QuranPage> QuranRepository::fetchPage(int page)
{
    // A read runs to its end on the event loop (well under a millisecond), so
    // callers arriving later find the page cached: one read per page at a time.
    const auto cached = _pages.constFind(page);
    if (cached != _pages.constEnd())
        co_return *cached;
    try {
        QuranPage result = _readPage(page);
        _pages.insert(page, result);
        co_return result;
    } catch (...) {
        consolePrint(QStringLiteral("Error fetching page %1: ").arg(page) + GuardedZone::describe(std::current_exception()));
        throw;
    }
}

// Never reads the database: a page that fetchPage has not loaded yet gives none, so this can be
// called where waiting is not possible.
std::optional<QuranPage> QuranRepository::cachedPage(int page) const
{
    const auto cached = _pages.constFind(page);
    return cached == _pages.constEnd() ? std::nullopt : std::optional<QuranPage>(*cached);
}

// Answers verses in the order in which their ids first appear, without repeats, and leaves out ids
// that have no words. If 999999 is not in the pack, the ids 5, 3, 5, 999999 give verses 5 and 3.
QList<QuranVerse> QuranRepository::_readVersesByIds(const QList<int>& ids) const
{
    QList<int> unique;
    QSet<int> seen;
    for (const int id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.append(id);
        }
    if (unique.isEmpty())
        return {};

    const auto db = _pack->db();
    QHash<int, QuranVerse> byId;
    QHash<int, QString> translations;
    // Databases limit the bound values in one statement, so long lists go in pieces. With a batch
    // of 2, five ids would make queries of 2, 2 and 1; mid() shortens the last one by itself.
    for (qsizetype start = 0; start < unique.size(); start += idsPerBatch) {
        QVariantList batch;
        for (const int id : unique.mid(start, idsPerBatch))
            batch.append(id);
        // The same marks and values serve both queries of this batch, so the two must keep the
        // same single IN list.
        const QString marks = quranRepoPlaceholders(batch.size());
        db->forEachRow(
            QStringLiteral("SELECT * FROM quran_words WHERE verse_id IN (%1) ORDER BY verse_id, position").arg(marks), batch,
            [&byId](const PackRow& row) {
                const int id = quranRepoIntColumn(row, "verse_id");
                auto it = byId.find(id);
                if (it == byId.end()) {
                    QuranVerse verse = quranRepoVerseFromFirstRow(row);
                    verse.id = id;
                    it = byId.insert(id, verse);
                }
                it->words.append(quranRepoWord(row));
            });
        db->forEachRow(QStringLiteral("SELECT verse_id, text FROM quran_translations WHERE verse_id IN (%1)").arg(marks), batch,
            [&translations](const PackRow& row) { translations.insert(quranRepoIntColumn(row, "verse_id"), row.value(1).toString()); });
    }
    QList<QuranVerse> result;
    // Walks the ids and not the hash, whose order is arbitrary, to give the caller's order back.
    for (const int id : unique) {
        auto it = byId.find(id);
        if (it == byId.end())
            continue;
        // An entry in `byId` has at least one word, as it is created just before its first word is
        // appended.
        it->verseKey = it->words.first().verseKey;
        it->pageNumber = it->words.first().pageNumber;
        if (translations.contains(id))
            it->translation = translations.value(id);
        result.append(*it);
    }
    return result;
}

QCoro::Task<QList<QuranVerse>> QuranRepository::fetchVersesWithTranslationByIds(QList<int> ids)
{
    // Not cached and not logged: each call queries the pack, and a failure goes to the caller as
    // it is.
    co_return _readVersesByIds(ids);
}

// ---- reciters ----

QList<Reciter> QuranRepository::_readReciters() const
{
    QList<Reciter> reciters;
    for (const QVariantMap& row : _pack->db()->query(QStringLiteral("SELECT * FROM quran_reciters ORDER BY id")))
        reciters.append(Reciter::fromRow(row));

    // A broken text gives a discarded value, which fails the object test below. A catalogue
    // unreadable as a whole fails the entire fetch, including the reciters already read from the
    // pack.
    const nlohmann::json catalogue = nlohmann::json::parse(
        AssetBundle::instance().loadString(recitersCatalogAsset).toStdString(), nullptr, false);
    const auto entries = catalogue.is_object() ? catalogue.find("reciters") : catalogue.end();
    if (!catalogue.is_object() || entries == catalogue.end() || !entries->is_array())
        throw QuranError("The bundled reciter catalog is not readable.");
    // Each entry stands on its own: a bad one is left out, the rest stay usable.
    for (const auto& entry : *entries) {
        const auto id = entry.is_object() ? entry.find("id") : entry.end();
        // The order of these tests matters: presence, then type, then value. Reading a missing key
        // from a const object is undefined in nlohmann::json, and get() throws on a wrong type.
        // The upper limit on the id also keeps the addition below within a known range.
        const bool valid = entry.is_object() && id != entry.end() && id->is_number_integer() && id->get<qint64>() >= 0
            && id->get<qint64>() < 1'000'000 && entry.contains("name") && entry["name"].is_string()
            && !entry["name"].get<std::string>().empty() && entry.contains("sourceFolder")
            && entry["sourceFolder"].is_string()
            && isSafeArchiveFolder(QString::fromStdString(entry["sourceFolder"].get<std::string>()));
        if (!valid) {
            consolePrint(QStringLiteral("Reciter catalog entry left out: ") + QString::fromStdString(entry.dump()));
            continue;
        }
        // Any other value, or none, means one continuous file per surah.
        const bool verseByVerse = entry.contains("playback") && entry["playback"] == "verse_by_verse";
        Reciter reciter;
        // Moves the catalogue's ids into a range of their own, by which fetchAudioTimings
        // recognises them: entry 12 becomes firstCatalogueId + 12.
        reciter.id = Reciter::firstCatalogueId + static_cast<int>(id->get<qint64>());
        reciter.name = QString::fromStdString(entry["name"].get<std::string>());
        reciter.style = verseByVerse ? QStringLiteral("Verse by verse") : QStringLiteral("Gapless");
        reciter.externalAudioFolder = QString::fromStdString(entry["sourceFolder"].get<std::string>());
        reciter.externalVerseByVerse = verseByVerse;
        reciter.isAvailable = true;
        reciters.append(reciter);
    }
    // Mixes pack and catalogue reciters by name, ignoring case. Being stable, it keeps the pack's
    // entry ahead of a catalogue entry with the same name.
    std::stable_sort(reciters.begin(), reciters.end(),
        [](const Reciter& a, const Reciter& b) { return a.name.toLower() < b.name.toLower(); });
    return reciters;
}

QCoro::Task<QList<Reciter>> QuranRepository::fetchReciters()
{
    if (_reciters)
        co_return std::as_const(*_reciters);
    try {
        _reciters = _readReciters();
    } catch (...) {
        consolePrint(QStringLiteral("Error fetching reciters: ") + GuardedZone::describe(std::current_exception()));
        throw;
    }
    co_return std::as_const(*_reciters);
}

// ---- recitation audio ----

QUrl QuranRepository::_archiveUrl(const QUrl& base, const QString& path) const
{
    QUrl url = base;
    // `path` starts with a slash, so those at the end of the base are cut: "/a/" and "/data/x.mp3"
    // join to "/a/data/x.mp3". A base of just "/" becomes empty.
    QString prefix = base.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    // In decoded mode a percent sign in the path is plain text and gets encoded, so it cannot
    // smuggle in an escape.
    url.setPath(prefix + path, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    // Tested on the finished address, after path, query and fragment are settled, so what is
    // checked is what is returned.
    if (!isAllowedRemoteAddress(url))
        throw QuranError("The recitation address was refused.");
    return url;
}

// Searches the cached list, so only the first call reads the pack. An unknown number throws, so
// callers can rely on versesCount.
QCoro::Task<Surah> QuranRepository::_surah(int chapter)
{
    const QList<Surah> surahs = co_await fetchSurahList();
    for (const Surah& surah : surahs)
        if (surah.id == chapter)
            co_return surah;
    throw QuranError(QStringLiteral("No element: surah %1").arg(chapter).toStdString());
}

QCoro::Task<ChapterAudioFile> QuranRepository::fetchAudioTimings(int reciterId, int chapter)
{
    // The number goes into queries, addresses and file names, so it is refused before any of them
    // is built.
    quranRepoRequireChapter(chapter);
    // Tested first, as it covers a whole range of ids. Errors on this path go to the caller
    // without a log line here.
    if (reciterId >= Reciter::firstCatalogueId)
        co_return co_await _fetchCatalogueAudio(reciterId, chapter);
    if (reciterId == Reciter::wordTimedId) {
        // The task is awaited inside the try: its exception appears at the co_await, and a task
        // passed on unawaited would bypass the catch.
        try {
            co_return co_await _fetchWordTimedAudio(chapter);
        } catch (...) {
            consolePrint(QStringLiteral("Error fetching Vessim audio timings: ") + GuardedZone::describe(std::current_exception()));
            throw;
        }
    }
    try {
        co_return co_await _fetchOnlineTimings(reciterId, chapter);
    } catch (...) {
        consolePrint(QStringLiteral("Error fetching audio timings: ") + GuardedZone::describe(std::current_exception()));
        throw;
    }
}

QCoro::Task<ChapterAudioFile> QuranRepository::_fetchOnlineTimings(int reciterId, int chapter)
{
    // An empty address means the service is not configured, and it stops here before a request is
    // made.
    if (_settings.timingsUrl.isEmpty())
        throw QuranError("Recitation timings are not set up on this computer.");
    QUrl url = _settings.timingsUrl;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + QStringLiteral("/api/qdc/audio/reciters/%1/audio_files").arg(reciterId));
    url.setQuery(QStringLiteral("chapter=%1&segments=true").arg(chapter));
    JsonGetOptions options;
    options.timeLimitMs = timingsTimeLimitMs;
    const JsonGetResponse response = co_await getJson(*_network, url, options);
    if (response.status != 200)
        throw QuranError(QStringLiteral("Failed to fetch audio timings: %1").arg(response.status).toStdString());
    const nlohmann::json body = response.json();
    const auto files = body.is_object() ? body.find("audio_files") : body.end();
    if (!body.is_object() || files == body.end() || !files->is_array())
        throw QuranError("The audio timings answer is not readable.");
    // An empty list is a proper answer with nothing in it, so it gets another message than an
    // unreadable one. Of several files, only the first is used.
    if (files->empty())
        throw QuranError(QStringLiteral("No audio files found for chapter %1").arg(chapter).toStdString());
    ChapterAudioFile file = ChapterAudioFile::fromJson(files->front());
    // The answer names the file to play: only an address the app would ask itself.
    if (!isAllowedRemoteAddress(QUrl(file.audioUrl, QUrl::StrictMode)))
        throw QuranError("The recitation address was refused.");
    // Only audioUrl was checked above, so no other address from the answer is passed on.
    file.verseAudioUrls.clear();
    co_return file;
}

QMap<QString, qint64> QuranRepository::_loadWordTimedOffsets()
{
    // Filled only after the whole asset has proved valid, so a partial map is never kept.
    if (_offsets)
        return *_offsets;
    const nlohmann::json json = nlohmann::json::parse(
        AssetBundle::instance().loadString(wordTimedOffsetsAsset).toStdString(), nullptr, false);
    const auto invalid = [] { return QuranError("The bundled Vessim audio offsets are invalid."); };
    // The stated count must equal the number of offsets, which catches a list that was cut short
    // or edited on one side only. The presence tests come before the reads they guard.
    if (!json.is_object() || !json.contains("reciterId") || json["reciterId"] != Reciter::wordTimedId
        || !json.contains("offsets") || !json["offsets"].is_object() || !json.contains("count")
        || !json["count"].is_number_integer() || json["count"].get<qint64>() != qint64(json["offsets"].size()))
        throw invalid();
    QMap<QString, qint64> offsets;
    for (const auto& [key, value] : json["offsets"].items()) {
        if (!value.is_number())
            throw invalid();
        // A fractional offset is cut towards zero: 120.9 becomes 120.
        offsets.insert(QString::fromStdString(key), value.is_number_integer() ? value.get<qint64>()
                                                                               : static_cast<qint64>(value.get<double>()));
    }
    _offsets = offsets;
    return offsets;
}

QCoro::Task<ChapterAudioFile> QuranRepository::_fetchWordTimedAudio(int chapter)
{
    const Surah surah = co_await _surah(chapter);
    if (_settings.verseAudioUrl.isEmpty() || !isSafeArchiveFolder(_settings.wordTimedFolder))
        throw QuranError("Recitation is not set up on this computer.");
    // Holds one address per ayah, with ayah n at index n - 1. This relies on the loop running from
    // 1 without gaps.
    QStringList urls;
    for (int ayah = 1; ayah <= surah.versesCount; ++ayah)
        urls << _archiveUrl(_settings.verseAudioUrl,
                    QStringLiteral("/data/") + _settings.wordTimedFolder + quranRepoThreeDigits(chapter) + quranRepoThreeDigits(ayah)
                        + QStringLiteral(".mp3"))
                    .toString(QUrl::FullyEncoded);

    // The ordering is needed further down, where the first and last word of a verse supply its
    // start and end.
    const auto rows = _pack->db()->query(
        QStringLiteral("SELECT * FROM quran_word_timings WHERE reciter_id = ? AND chapter_id = ? "
                       "ORDER BY verse_number, word_position"),
        { Reciter::wordTimedId, chapter });
    // Missing timings are an error here, not an empty result, because this reciter is played with
    // word timing.
    if (rows.isEmpty())
        throw QuranError("No DB timings found for Vessim.");
    const QMap<QString, qint64> offsets = _loadWordTimedOffsets();

    QMap<int, QList<AudioSegment>> byVerse;
    for (const QVariantMap& row : rows) {
        const int verse = quranRepoIntColumn(row, "verse_number");
        const QString key = QStringLiteral("%1:%2").arg(chapter).arg(verse);
        const auto offset = offsets.constFind(key);
        // One missing offset fails the whole surah: without it the verse's times could not be
        // related to its own file.
        if (offset == offsets.constEnd())
            throw QuranError(QStringLiteral("Missing Vessim audio offset for %1.").arg(key).toStdString());
        // Start and end may come in either order; min and max sort them. With an offset of 5000, a
        // start of 5200 and an end of 4800 become 0 and 200: 4800 - 5000 is negative and is raised
        // to 0.
        const qint64 start = row.value(QStringLiteral("start_ms")).toLongLong();
        const qint64 end = row.value(QStringLiteral("end_ms")).toLongLong();
        // Times count from the start of the ayah's own file; never before it.
        byVerse[verse].append({ quranRepoIntColumn(row, "word_position"), std::max<qint64>(0, std::min(start, end) - *offset),
            std::max<qint64>(0, std::max(start, end) - *offset) });
    }
    ChapterAudioFile file;
    file.id = Reciter::wordTimedId;
    // value(0) gives an empty string for an empty list, where first() would fail.
    file.audioUrl = urls.value(0);
    file.verseAudioUrls = urls;
    // The map runs in ascending verse order. A verse without timing rows is absent from
    // verseTimings but still has its address, so the two lists must be matched by verse key and
    // not by index.
    for (auto it = byVerse.cbegin(); it != byVerse.cend(); ++it)
        file.verseTimings.append({ QStringLiteral("%1:%2").arg(chapter).arg(it.key()), it->first().startMs,
            it->last().endMs, *it });
    co_return file;
}

QCoro::Task<ChapterAudioFile> QuranRepository::_fetchCatalogueAudio(int reciterId, int chapter)
{
    const QList<Reciter> reciters = co_await fetchReciters();
    std::optional<Reciter> found;
    // The loop does not stop at a match, so if two reciters share an id, the later one in name
    // order is taken.
    for (const Reciter& reciter : reciters)
        if (reciter.id == reciterId)
            found = reciter;
    if (!found)
        throw QuranError(QStringLiteral("No element: reciter %1").arg(reciterId).toStdString());
    // _readReciters tests the folder of catalogue entries only. A pack row whose id falls in this
    // range has not been through that test, so it is made again before the folder enters an
    // address.
    if (!found->isAvailable || !found->externalAudioFolder || !isSafeArchiveFolder(*found->externalAudioFolder))
        throw QuranError("This reciter is currently unavailable.");
    const QString folder = *found->externalAudioFolder;
    ChapterAudioFile file;
    file.id = reciterId;
    // Two layouts: one file per ayah, or one for the whole surah. Each needs only its own base
    // address, so one can work while the other is not set up. Neither branch fills verseTimings.
    if (found->externalVerseByVerse) {
        if (_settings.verseAudioUrl.isEmpty())
            throw QuranError("Recitation is not set up on this computer.");
        const Surah surah = co_await _surah(chapter);
        for (int ayah = 1; ayah <= surah.versesCount; ++ayah)
            file.verseAudioUrls << _archiveUrl(_settings.verseAudioUrl,
                                       QStringLiteral("/data/") + folder + quranRepoThreeDigits(chapter) + quranRepoThreeDigits(ayah)
                                           + QStringLiteral(".mp3"))
                                       .toString(QUrl::FullyEncoded);
        file.audioUrl = file.verseAudioUrls.value(0);
    } else {
        if (_settings.gaplessAudioUrl.isEmpty())
            throw QuranError("Recitation is not set up on this computer.");
        // The file name is the surah alone, as in "036.mp3", and verseAudioUrls stays empty.
        file.audioUrl = _archiveUrl(_settings.gaplessAudioUrl,
            QStringLiteral("/v1/quran/audio-url/") + folder + quranRepoThreeDigits(chapter) + QStringLiteral(".mp3"))
                            .toString(QUrl::FullyEncoded);
    }
    co_return file;
}
