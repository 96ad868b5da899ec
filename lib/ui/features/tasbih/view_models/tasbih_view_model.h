#pragma once

#include "domain/models/tasbih_models.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>

#include <memory>

class TasbihRepository;

// The counter's view of the catalogue: the enabled dhikr, the categories and
// which dhikr are done today. Each getter answers a copy.
class TasbihViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TasbihViewModel(std::shared_ptr<TasbihRepository> repository, QObject* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> markCompletedToday(QString id, bool isAfterSalah);
    QCoro::Task<> refreshTodayCompletedIds();

    QList<TasbihItem> enabledTasbihs() const { return _enabledTasbihs; }
    QList<TasbihCategory> categories() const { return _categories; }
    QSet<QString> todayCompletedIds() const { return _todayCompletedIds; }

private:
    std::shared_ptr<TasbihRepository> _repository;
    QList<TasbihItem> _enabledTasbihs;
    QList<TasbihCategory> _categories;
    QSet<QString> _todayCompletedIds;
};
