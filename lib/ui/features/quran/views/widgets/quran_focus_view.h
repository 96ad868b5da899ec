#pragma once

#include "domain/models/quran_text.h"
#include "ui/core/theme/app_theme.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// Everything the focus view shows; the reader supplies it on every rebuild.
struct QuranFocusState {
    QuranVerse verse;
    int ayahCount = 0;
    int todayCount = 0;
    int dailyGoal = 10;
    QString title;
    QString subtitle;
    QString translationLabel;
    QString elapsedLabel;
    QString reciterName;
    bool playing = false;
    bool loading = false;
    bool busy = false;
    bool bookmarked = false;
    bool repeating = false;
    bool showTranslation = true;
    bool wordByWord = true;
    // False at the first ayah of surah 1.
    bool hasPrevious = true;
    double arabicScale = 1.0;
    std::optional<QString> error;
    // No reciter or recitation service: the player's off state, listening disabled.
    bool recitationAvailable = true;
};

// What the focus view's controls call back into. `previous` is absent at the first ayah of surah 1.
struct QuranFocusActions {
    std::function<void()> back, readingSettings, openMushaf, bookmark, dailyGoal, listen, repeat, ayahActions,
        exploreWords, playPause, chooseReciter, openFullPlayer, readNext, finish, previous;
};

// The body of a tracked session: header, today's progress, one ayah card and
// the session controls. Decides nothing itself.
class QuranFocusView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int tallHeight = 560;
    static constexpr int shortAyahAreaHeight = 380;
    static inline const QString noTranslationText = QStringLiteral("Translation is unavailable for this ayah.");
    static inline const QString listenUnavailableReason = QStringLiteral("No reciter is set up on this computer.");

    QuranFocusView(QuranFocusState state, QuranFocusActions actions, QWidget* parent = nullptr);

    // Replaces what is shown; the ayah area starts at the top only for a new verse key.
    void setState(QuranFocusState state);
    const QuranFocusState& state() const { return _state; }

    // More than nine words of type "word".
    static bool isLongAyah(const QuranVerse& verse);
    // Arabic size in points for the verse at a scale: 27 or 32 times the scale.
    static double arabicPointSize(const QuranVerse& verse, double scale);
    static int arabicMinimumHeight(const QuranVerse& verse) { return isLongAyah(verse) ? 136 : 112; }

    QScrollArea* ayahArea() const { return _ayahArea; }
    QLabel* arabicLabel() const { return _arabic; }
    bool isTall() const { return _tall; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _build();
    void _arrange(bool tall);
    // Puts `fresh` where `slot` sits in the current arrangement and retires the old widget.
    void _replace(QWidget*& slot, QWidget* fresh);
    // Updates the ayah card's texts and fonts in place; false when its controls must be rebuilt.
    bool _refreshAyah(const QuranFocusState& before);
    QWidget* _topBlock();
    QWidget* _ayahContent();
    QWidget* _controls();

    QuranFocusState _state;
    QuranFocusActions _actions;
    QVBoxLayout* _outer;
    QWidget* _top = nullptr;
    QScrollArea* _ayahArea = nullptr;
    QWidget* _bottom = nullptr;
    QScrollArea* _wholeScroll = nullptr;
    QLabel* _arabic = nullptr;
    QLabel* _ayahNumber = nullptr;
    QLabel* _translationCaption = nullptr;
    QLabel* _translation = nullptr;
    // The look the current widgets were built with; a change rebuilds them all.
    AppThemeColors _builtColors;
    bool _builtDark = false;
    double _builtTextScale = 1.0;
    bool _tall = true;
    bool _arranged = false;
};
