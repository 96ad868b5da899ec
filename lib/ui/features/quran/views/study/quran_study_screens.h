#pragma once

#include "domain/models/quran_study.h"
#include "domain/models/quran_text.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QuranAudioPlayer;
class QuranAyahClip;
class QuranReferenceService;

// "Quran study": a searchable tree of Quran topics and the tajweed rules.
class QuranReferenceScreen final : public QWidget {
    Q_OBJECT
public:
    explicit QuranReferenceScreen(QWidget* parent = nullptr);

    void showTab(int index);
    int currentTab() const;
    void setQuery(const QString& query);
    // The roots shown for the current query.
    QStringList shownRoots() const;
    bool topicsReady() const { return _tree != nullptr; }
    bool rulesReady() const { return _rulesReady; }
    // Opens the verses of a topic (the study screen pushes it).
    void showTopic(const QuranTopic& topic, const QList<int>& ids);

    static QString searchHint(int topicCount);

private:
    void _applyTheme();
    QCoro::Task<> _loadTopics();
    QCoro::Task<> _loadRules();
    void _rebuildTopics();
    QWidget* _topicNode(const QuranTopic& topic, const QString& query, bool isRoot, bool showEntireBranch);

    std::shared_ptr<QuranReferenceService> _service;
    std::shared_ptr<const QuranTopicTree> _tree;
    bool _rulesReady = false;
    QString _query;
    // "quran-topic-<id>-<query>" -> expanded
    QHash<QString, bool> _expanded;
    QStackedWidget* _tabs = nullptr;
    QWidget* _topicsPage = nullptr;
    QWidget* _rulesPage = nullptr;
    QLineEdit* _search = nullptr;
    QVBoxLayout* _topicList = nullptr;
    QList<QWidget*> _tabButtons;
    QStringList _shownRoots;
};

// The ayat of one topic, each with its surah, key, words and translation.
class QuranTopicVersesScreen final : public QWidget {
    Q_OBJECT
public:
    QuranTopicVersesScreen(QString topicName, QList<int> verseIds, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    bool failed() const { return _failed; }
    int shownVerses() const { return _shown; }
    void reload();

    static inline const QString unavailableReason = QStringLiteral("Recitation is not set up on this computer.");
    static inline const QString playFailedText = QStringLiteral("Recitation is unavailable. Please retry when connected.");

    // Plays one ayah alone, in the chosen reciter's recitation of its surah.
    QCoro::Task<> playVerse(QString verseKey);
    QuranAudioPlayer* player() const { return _player.get(); }

private:
    QCoro::Task<> _load();

    QString _topicName;
    QList<int> _verseIds;
    bool _loading = true;
    bool _failed = false;
    int _shown = 0;
    QVBoxLayout* _body = nullptr;
    std::shared_ptr<QuranAudioPlayer> _player;
    QuranAyahClip* _clip = nullptr;
    // The reciter and surah whose audio the player holds.
    std::optional<std::pair<int, int>> _loadedAudio;
    bool _preparing = false;
};
