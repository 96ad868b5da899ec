#pragma once

#include "domain/models/quran_study.h"
#include "domain/models/quran_text.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

class AudioPlayer;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QuranAudioPlayer;
class QuranAyahClip;
class QuranReferenceService;

enum class StudyAudioState { idle, loading, playing };

// The audio button of a study card: a play icon, a turning arc while the recording
// is prepared, a stop icon while it plays; its tooltip follows.
class StudyAudioButton final : public QAbstractButton {
    Q_OBJECT
public:
    StudyAudioButton(QString playTip, QString stopTip, QWidget* parent = nullptr);
    void setState(StudyAudioState state);
    StudyAudioState state() const { return _state; }
    QSize sizeHint() const override { return { 40, 40 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _playTip;
    QString _stopTip;
    StudyAudioState _state = StudyAudioState::idle;
    QTimer _turn;
    double _phase = 0;
};

// "Quran study": a searchable tree of Quran topics and the tajweed rules.
class QuranReferenceScreen final : public QWidget {
    Q_OBJECT
public:
    explicit QuranReferenceScreen(QWidget* parent = nullptr);
    ~QuranReferenceScreen() override;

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

    static inline const QString rulePlayFailedText = QStringLiteral("Unable to play this offline Tajweed example.");
    // Whether the rule's recording is shipped (else its card has no play button).
    static bool ruleHasRecording(const TajweedRule& rule);
    // Plays the rule's example; a tap on the one loading or playing stops it.
    QCoro::Task<> toggleRule(TajweedRule rule);
    const std::optional<QString>& loadingRuleId() const { return _loadingRuleId; }
    const std::optional<QString>& playingRuleId() const { return _playingRuleId; }

private:
    void _setRuleAudio(std::optional<QString> loading, std::optional<QString> playing);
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
    std::shared_ptr<AudioPlayer> _rulePlayer;
    std::optional<QString> _loadingRuleId;
    std::optional<QString> _playingRuleId;
    // Only the newest tap may change the audio state.
    int _playGeneration = 0;
    QHash<QString, QPointer<StudyAudioButton>> _ruleButtons;
};

// The ayat of one topic, each with its surah, key, words and translation.
class QuranTopicVersesScreen final : public QWidget {
    Q_OBJECT
public:
    QuranTopicVersesScreen(QString topicName, QList<int> verseIds, QWidget* parent = nullptr);
    ~QuranTopicVersesScreen() override;

    bool isLoading() const { return _loading; }
    bool failed() const { return _failed; }
    int shownVerses() const { return _shown; }
    void reload();

    static inline const QString unavailableReason = QStringLiteral("Recitation is not set up on this computer.");
    static inline const QString playFailedText
        = QStringLiteral("Ayah audio requires internet. Check your connection and try again.");
    static inline const QString playHint = QStringLiteral("Tap play to stream ayah audio · Internet required");

    // Plays one ayah alone, in the chosen reciter's recitation of its surah; a tap on
    // the ayah loading or playing stops it.
    QCoro::Task<> toggleVerse(QString verseKey);
    QuranAudioPlayer* player() const { return _player.get(); }
    const std::optional<QString>& loadingVerseKey() const { return _loadingVerseKey; }
    const std::optional<QString>& playingVerseKey() const { return _playingVerseKey; }

private:
    QCoro::Task<> _load();
    void _showFailure();
    void _showVerses(const QList<QuranVerse>& verses, const QHash<int, QString>& names, bool recitation);
    QWidget* _ayahCard(const QuranVerse& verse, const QString& surahName, bool recitation);
    void _setVerseAudio(std::optional<QString> loading, std::optional<QString> playing);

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
    std::optional<QString> _loadingVerseKey;
    std::optional<QString> _playingVerseKey;
    int _playGeneration = 0;
    QHash<QString, QPointer<StudyAudioButton>> _verseButtons;
};
