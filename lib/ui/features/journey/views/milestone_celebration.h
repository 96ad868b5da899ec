#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class Tween;

// Celebrates a days-with-the-app milestone once per run: the home screen
// places it in its layer stack; it draws nothing of its own and, once built,
// may show the celebration dialog on the window's root navigator.
class MilestoneCelebration final : public QWidget {
    Q_OBJECT
public:
    using DaysSinceInstall = std::function<QCoro::Task<int>()>;

    // The usage counters' day count unless another source is given.
    explicit MilestoneCelebration(DaysSinceInstall daysSinceInstall = {}, QWidget* parent = nullptr);

    static bool shownThisRun();
    static void resetForTesting();

    QCoro::Task<> _maybeCelebrate();

private:
    DaysSinceInstall _daysSinceInstall;
};

// The celebration card: the tier's sky with the day count, its title, thanks,
// and the two ways out.
class MilestoneDialog final : public QWidget {
    Q_OBJECT
public:
    MilestoneDialog(int days, int milestone, double width, std::function<void()> onSupport, std::function<void()> onRemember,
        QWidget* parent = nullptr);

    int days() const { return _days; }
    int milestone() const { return _milestone; }
    QWidget* card() const { return _card; }
    QSize sizeHint() const override;
    // Runs the grow-and-fade entrance.
    void enter();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _place();

    int _days;
    int _milestone;
    QWidget* _card;
    Tween* _entrance;
};
