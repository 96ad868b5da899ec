#pragma once

#include "domain/models/dua.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class ContentPackService;

// Read-only access to the duas pack (categories, duas, feeling duas). Every value
// reaches SQL as a bound parameter; database errors reach the caller.
class DuaRepository {
public:
    explicit DuaRepository(std::shared_ptr<ContentPackService> pack);

    // Distinct non-null categories in the pack's text order.
    QCoro::Task<QList<DuaCategory>> fetchDuaCategories();
    // The category's duas by id; the name is matched exactly, prefix included.
    QCoro::Task<QList<Dua>> fetchDuasByCategory(QString categoryName);
    // The feeling duas filed under the category, ignoring case and surrounding blanks.
    QCoro::Task<QList<FeelingDua>> fetchFeelingDuasByCategory(QString category);
    // Duas whose text, translation, transliteration, reference or category holds
    // `text` literally (letter case ignored but in the Arabic), by id, at most 500.
    QCoro::Task<QList<Dua>> searchDuas(QString text);

private:
    QCoro::Task<> _ready();

    std::shared_ptr<ContentPackService> _pack;
};
