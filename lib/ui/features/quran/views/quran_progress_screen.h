/*
 * Pairs a view model that supplies what is shown with the repository that stores a new daily goal.
 * The body widgets are created at the first show, so their pointers are null until then.
 */
#pragma once

#include "domain/models/quran_reading_progress.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QuranHomeViewModel;
class QuranReadingRepository;
class QuranRepository;
class QVBoxLayout;

// "My progress": today against the daily goal, the week, and the start of a
// tracked session.
class QuranProgressScreen final : public QWidget {
    Q_OBJECT
public:
    explicit QuranProgressScreen(QWidget* parent = nullptr);
    QuranProgressScreen(std::shared_ptr<QuranRepository> quran, std::shared_ptr<QuranReadingRepository> reading,
        QWidget* parent = nullptr);
    ~QuranProgressScreen() override;

    QuranHomeViewModel* viewModel() const { return _model; }

    QCoro::Task<> start();
    QCoro::Task<> editGoal();
    QCoro::Task<> chooseStartingPoint();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _rebuild();

    // Must stay declared before `_reading`, as the constructor copies the repository into the
    // model and then moves it.
    QuranHomeViewModel* _model;
    std::shared_ptr<QuranReadingRepository> _reading;
    QWidget* _body = nullptr;
    QVBoxLayout* _bodyLayout = nullptr;
    // While false, model changes do not trigger a rebuild.
    bool _built = false;
};
