#pragma once

#include "domain/models/quran_audio.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class MushafRecitation;
class QSlider;
class QLabel;
class QuranMiniPlayer;

// What the mushaf's player controls ask of the screen.
struct MushafPlayerActions {
    std::function<int()> currentPage;
    std::function<QString()> surahName;
    std::function<void(int page)> goToPage;
    std::function<void()> toggleAudio;
    std::function<void()> chooseReciter;
    std::function<void()> openFullPlayer;
};

// The bottom bar's player: the reciter and surah, play and pause; without a
// reciter or a recitation source, the off state that says why.
QuranMiniPlayer* mushafMiniPlayer(const MushafRecitation& recitation, const MushafPlayerActions& actions, QWidget* parent = nullptr);

// The full player sheet: position slider and times, page chevrons, reciter
// chip, ten-second skips and the play disc. It follows the recitation live.
class MushafPlayerSheet final : public QWidget {
    Q_OBJECT
public:
    MushafPlayerSheet(MushafRecitation* recitation, MushafPlayerActions actions, QWidget* parent = nullptr);
    // Shows the current page and recitation state.
    void refresh();
    QSlider* slider() const { return _slider; }
    QString positionText() const;
    QString durationText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Shape {
        bool dark = false;
        bool available = false;
        bool withSlider = false;
        bool playing = false;
        bool loading = false;
        QString reciter;
        std::optional<QString> verse;
        int page = 0;
        bool operator==(const Shape&) const = default;
    };
    Shape _shape() const;
    void _rebuild();

    QPointer<MushafRecitation> _recitation;
    MushafPlayerActions _actions;
    std::optional<Shape> _built;
    QWidget* _content = nullptr;
    QSlider* _slider = nullptr;
    QLabel* _position = nullptr;
    QLabel* _duration = nullptr;
};

// The reciter list of the mushaf: the chosen one is checked; a tap answers the reciter.
QWidget* mushafReciterSheet(const QList<Reciter>& reciters, std::optional<int> selectedId,
    std::function<void(const Reciter&)> choose);

// "Tap an ayah to start reciting" with a Cancel chip, over the page area.
class MushafStartAyahPrompt final : public QWidget {
    Q_OBJECT
public:
    static inline const QString text = QStringLiteral("Tap an ayah to start reciting");
    explicit MushafStartAyahPrompt(std::function<void()> cancel, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
