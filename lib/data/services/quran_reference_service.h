#pragma once

#include "domain/models/quran_study.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class PackDatabase;

// The study corner's data: the tajweed rules and the topics database among
// the assets. The database is copied once per content (its SHA-256 names the
// copy) and opened read-only. Successful loads are kept for the process.
class QuranReferenceService {
public:
    static inline const QString tajweedAsset = QStringLiteral("assets/quran_resources/core/tajweed_rules.json");
    static inline const QString topicsAsset = QStringLiteral("assets/quran_resources/core/qurantopics.db");

    QCoro::Task<QList<TajweedRule>> tajweedRules();
    QCoro::Task<QList<QuranTopic>> topics();
    QCoro::Task<std::shared_ptr<const QuranTopicTree>> topicTree();
    // The copy's path under <support>/quran_reference, written when missing.
    QString _copyTopicsDatabase();

private:
    std::optional<QList<TajweedRule>> _rules;
    std::shared_ptr<PackDatabase> _database;
    std::optional<QList<QuranTopic>> _topics;
    std::shared_ptr<const QuranTopicTree> _topicTree;
};

// "assets/quran_resources/tajweed_audio/<file>".
QString quranTajweedAudioAsset(const QString& file);
