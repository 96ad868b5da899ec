/*
 * Serves tajweed rules and Quran topics from bundled assets and keeps each result in a member
 * after the first success. The rules are parsed straight from JSON, while the topics need a
 * database file on disk, so the asset is first copied to the support folder. topicTree builds on
 * topics, which opens the database on first use. A member is set after its load has succeeded, so
 * a failed call leaves it empty and the next call tries again.
 */
#include "data/services/quran_reference_service.h"

#include "data/services/content_pack_service.h"
#include "engine/asset_bundle.h"
#include "platform/paths/app_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

QString quranTajweedAudioAsset(const QString& file)
{
    return QStringLiteral("assets/quran_resources") + QStringLiteral("/tajweed_audio/") + file;
}

QCoro::Task<QList<TajweedRule>> QuranReferenceService::tajweedRules()
{
    if (_rules)
        co_return std::as_const(*_rules);
    const QByteArray bytes = AssetBundle::instance().loadBytes(tajweedAsset);
    // With exceptions off, invalid JSON gives a discarded value, which fails the object check
    // below and ends in the same error as a missing list.
    const nlohmann::json json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!json.is_object() || !json.contains("rules") || !json["rules"].is_array())
        throw QuranStudyError("The tajweed rules have no list of rules");
    QList<TajweedRule> rules;
    for (const nlohmann::json& rule : json["rules"])
        rules.append(TajweedRule::fromJson(rule));
    _rules = rules;
    co_return rules;
}

QString QuranReferenceService::_copyTopicsDatabase()
{
    const QByteArray bytes = AssetBundle::instance().loadBytes(topicsAsset);
    if (bytes.isEmpty())
        throw QuranStudyError("The topics database is missing");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const QString folder = AppPaths::support() + QStringLiteral("/quran_reference");
    if (!QDir().mkpath(folder))
        throw QuranStudyError("Could not create the topics folder");
    const QString target = folder + QStringLiteral("/qurantopics-") + digest + QStringLiteral(".db");
    // The digest in the name ties the file to its content: a changed asset gets another name and a
    // new copy, and an existing file needs no comparison.
    if (QFile::exists(target))
        return target;
    // A copy is complete under its final name or absent; an older run's partial copy goes.
    QFile::remove(target + QStringLiteral(".tmp"));
    // QSaveFile writes to a temporary file and renames it on commit, which is why existence alone
    // proves a full copy.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw QuranStudyError("Could not copy the topics database");
    return target;
}

QCoro::Task<QList<QuranTopic>> QuranReferenceService::topics()
{
    if (_topics)
        co_return std::as_const(*_topics);
    // The open database is kept separately from the topics, so a retry after a failed query skips
    // the copying.
    if (!_database)
        _database = PackDatabase::open(_copyTopicsDatabase());
    // Featured topics come first, then the stored order, with the name breaking ties; "order" is
    // quoted because it is an SQL keyword.
    const QList<QVariantMap> rows = _database->query(QStringLiteral(
        "SELECT id, name, parent_topic, verses FROM topic ORDER BY is_featured DESC, \"order\" ASC, name"));
    QList<QuranTopic> topics;
    for (const QVariantMap& row : rows)
        topics.append(QuranTopic::fromRow(row));
    _topics = topics;
    co_return topics;
}

QCoro::Task<std::shared_ptr<const QuranTopicTree>> QuranReferenceService::topicTree()
{
    if (_topicTree)
        co_return std::as_const(_topicTree);
    const QList<QuranTopic> list = co_await topics();
    _topicTree = std::make_shared<const QuranTopicTree>(list);
    co_return std::as_const(_topicTree);
}
