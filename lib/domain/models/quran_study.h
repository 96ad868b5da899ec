#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

class QuranStudyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One recitation rule of the Tajweed tab.
struct TajweedRule {
    QString id;
    QString name;
    QString subtitle;
    QString description;
    QString exampleAyah;
    QString exampleReference;
    // The recording's file among the tajweed audio assets; empty when none is shipped.
    QString audioAsset;

    // Every key must be present with a text value.
    static TajweedRule fromJson(const nlohmann::json& json);
    bool hasRecording() const { return !audioAsset.isEmpty(); }
};

// One row of the topics database.
struct QuranTopic {
    int id = 0;
    QString name;
    std::optional<int> parentId;
    QList<int> verseIds;

    // `id` must be an integer; the parent and the verse list are read leniently.
    static QuranTopic fromRow(const QVariantMap& row);
};

// The topics as a tree: roots, children in query order, verse ids per branch.
class QuranTopicTree {
public:
    explicit QuranTopicTree(QList<QuranTopic> topics);

    const QList<QuranTopic>& topics() const { return _topics; }
    const QList<QuranTopic>& roots() const { return _roots; }
    QList<QuranTopic> childrenOf(const QuranTopic& topic) const { return _childrenByParent.value(topic.id); }
    // The topic's own ids, then each child's, each id once; a cycle adds nothing.
    QList<int> verseIdsFor(const QuranTopic& topic) const;
    // Whether the topic or a descendant names `query` (trimmed, lower-cased); an empty query matches.
    bool branchMatches(const QuranTopic& topic, const QString& query) const;

private:
    QList<int> _collectVerseIds(int id, QSet<int>& path) const;
    bool _branchMatches(int id, const QString& query, QSet<int>& visited) const;

    QList<QuranTopic> _topics;
    QHash<int, QuranTopic> _topicsById;
    QHash<int, QList<QuranTopic>> _childrenByParent;
    QList<QuranTopic> _roots;
    mutable QHash<int, QList<int>> _verseIdsMemo;
};
