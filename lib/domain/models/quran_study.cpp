/*
 * Reads tajweed rules and topic rows, and links the topics into a tree that can be searched by
 * name and asked for its verse ids. The constructor indexes the topics by id and then files each
 * one under its parent or among the roots. Both recursive walks use these indexes and carry the
 * set of ids on the current path, so that a cycle of parents ends. Collected verse lists go into a
 * mutable memo, so even const calls can change the object.
 */
#include "domain/models/quran_study.h"

namespace {

QString ruleText(const nlohmann::json& json, const char* key)
{
    // contains has to come before the indexing, because operator[] on a const object requires the
    // key to exist. Empty text passes.
    if (!json.is_object() || !json.contains(key) || !json[key].is_string())
        throw QuranStudyError(std::string("A tajweed rule has no text \"") + key + "\"");
    return QString::fromStdString(json[key].get<std::string>());
}

// Values are converted to text whatever their type, so a parent stored as the integer 12 and one
// stored as the text 12 read the same.
QString columnText(const QVariantMap& row, const QString& column)
{
    const QVariant value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TajweedRule TajweedRule::fromJson(const nlohmann::json& json)
{
    // The values are matched to the members by position; all are QString, so a swapped pair would
    // still compile.
    return { ruleText(json, "id"), ruleText(json, "name"), ruleText(json, "subtitle"),
        ruleText(json, "description"), ruleText(json, "exampleAyah"), ruleText(json, "exampleReference"),
        ruleText(json, "audioAsset") };
}

QuranTopic QuranTopic::fromRow(const QVariantMap& row)
{
    QuranTopic topic;
    const QVariant id = row.value(QStringLiteral("id"));
    if (id.typeId() != QMetaType::LongLong && id.typeId() != QMetaType::Int)
        throw QuranStudyError("A topic's id is not an integer");
    topic.id = id.toInt();
    topic.name = columnText(row, QStringLiteral("name"));
    bool ok = false;
    // A missing, empty or non-numeric parent leaves parentId unset, which makes the topic a root.
    const int parent = columnText(row, QStringLiteral("parent_topic")).trimmed().toInt(&ok);
    if (ok)
        topic.parentId = parent;
    // The text "12, 15,,x,20" gives 12, 15 and 20; pieces that are not numbers are skipped.
    for (const QString& piece : columnText(row, QStringLiteral("verses")).split(QLatin1Char(','))) {
        const int verse = piece.trimmed().toInt(&ok);
        if (ok)
            topic.verseIds.append(verse);
    }
    return topic;
}

QuranTopicTree::QuranTopicTree(QList<QuranTopic> topics)
    : _topics(std::move(topics))
{
    // The index must be complete before the next loop, since a parent may come after its child in
    // the list. If an id repeats, the later topic replaces the earlier one here.
    for (const QuranTopic& topic : _topics)
        _topicsById.insert(topic.id, topic);
    for (const QuranTopic& topic : _topics) {
        // A topic that names an unknown parent is filed as a root, so it can still be reached.
        if (topic.parentId && _topicsById.contains(*topic.parentId))
            _childrenByParent[*topic.parentId].append(topic);
        else
            _roots.append(topic);
    }
}

QList<int> QuranTopicTree::verseIdsFor(const QuranTopic& topic) const
{
    QSet<int> path;
    return _collectVerseIds(topic.id, path);
}

QList<int> QuranTopicTree::_collectVerseIds(int id, QSet<int>& path) const
{
    if (const auto memo = _verseIdsMemo.constFind(id); memo != _verseIdsMemo.constEnd())
        return *memo;
    // An id already on the path is its own ancestor, so returning nothing ends the recursion.
    if (path.contains(id))
        return {};
    const auto topic = _topicsById.constFind(id);
    if (topic == _topicsById.constEnd())
        return {};
    path.insert(id);
    QList<int> ids;
    QSet<int> seen;
    // Keeps first-seen order: own ids 3, 1 and a child's 1, 7 give 3, 1, 7.
    auto add = [&](const QList<int>& more) {
        for (int verse : more)
            if (!seen.contains(verse)) {
                seen.insert(verse);
                ids.append(verse);
            }
    };
    add(topic->verseIds);
    for (const QuranTopic& child : _childrenByParent.value(id))
        add(_collectVerseIds(child.id, path));
    path.remove(id);
    _verseIdsMemo.insert(id, ids);
    return ids;
}

bool QuranTopicTree::branchMatches(const QuranTopic& topic, const QString& query) const
{
    if (query.isEmpty())
        return true;
    QSet<int> visited;
    return _branchMatches(topic.id, query, visited);
}

bool QuranTopicTree::_branchMatches(int id, const QString& query, QSet<int>& visited) const
{
    if (visited.contains(id))
        return false;
    const auto topic = _topicsById.constFind(id);
    if (topic == _topicsById.constEnd())
        return false;
    // A topic's own name is tested before its descendants, and the first hit ends the whole
    // search.
    if (topic->name.toLower().contains(query))
        return true;
    visited.insert(id);
    for (const QuranTopic& child : _childrenByParent.value(id))
        if (_branchMatches(child.id, query, visited))
            return true;
    visited.remove(id);
    return false;
}
