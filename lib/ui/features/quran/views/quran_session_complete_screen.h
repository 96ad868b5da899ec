#pragma once

#include "ui/features/quran/view_models/quran_reading_view_model.h"

#include <QWidget>

// The summary of a finished tracked session. Closes with true for "Back to
// Quran" and false for "Keep reading" (its own back control answers false).
class QuranSessionCompleteScreen final : public QWidget {
    Q_OBJECT
public:
    explicit QuranSessionCompleteScreen(QuranSessionSummary summary, QWidget* parent = nullptr);
    const QuranSessionSummary& summary() const { return _summary; }

    // Today's count and whether it reaches the goal, at the finishing moment.
    int todayCount() const;
    bool goalReached() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _build();
    void _close(bool backToQuran);

    QuranSessionSummary _summary;
    bool _built = false;
};
