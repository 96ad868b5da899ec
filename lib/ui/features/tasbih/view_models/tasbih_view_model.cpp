/*
 * Keeps copies of the enabled dhikr, the categories and the ids completed today, filled from the
 * repository. load fills the first two and refreshTodayCompletedIds the third. markCompletedToday
 * only writes, so the set of completed ids stays as it was until the next refresh.
 */
#include "ui/features/tasbih/view_models/tasbih_view_model.h"

#include "data/repositories/tasbih_repository.h"

#include <QPointer>

TasbihViewModel::TasbihViewModel(std::shared_ptr<TasbihRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
{
}

QCoro::Task<> TasbihViewModel::load()
{
    notifyListeners();
    // The model may go while the repository answers: hold the repository, check the model.
    const QPointer<TasbihViewModel> self(this);
    const std::shared_ptr<TasbihRepository> repository = _repository;
    QList<TasbihItem> enabled = co_await repository->getEnabledItems();
    QList<TasbihCategory> categories = co_await repository->getCategories();
    if (!self)
        co_return;
    // Both reads are done by now, so a failure in either leaves the former lists standing.
    _enabledTasbihs = std::move(enabled);
    _categories = std::move(categories);
    notifyListeners();
}

QCoro::Task<> TasbihViewModel::markCompletedToday(QString id, bool isAfterSalah)
{
    // No check of the model is needed here, because no member is used after the await; the
    // repository alone has to stay alive.
    const std::shared_ptr<TasbihRepository> repository = _repository;
    co_await repository->markTasbihCompletedToday(id, isAfterSalah);
}

QCoro::Task<> TasbihViewModel::refreshTodayCompletedIds()
{
    const QPointer<TasbihViewModel> self(this);
    const std::shared_ptr<TasbihRepository> repository = _repository;
    QSet<QString> ids = co_await repository->getTodayCompletedTasbihIds();
    if (!self)
        co_return;
    _todayCompletedIds = std::move(ids);
    notifyListeners();
}
