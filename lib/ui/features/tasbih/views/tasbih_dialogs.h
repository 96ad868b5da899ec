#pragma once

#include "domain/models/tasbih_models.h"

#include <QList>

#include <functional>
#include <memory>

class AppDialog;
class Haptics;
class QWidget;
class TasbihRepository;

// The four forms of the management screen. Each checks its fields when saved,
// writes through the repository, closes and calls `onSaved`; a failed write
// shows an error snack bar and keeps what was typed.
namespace TasbihDialogs {

struct Context {
    QWidget* screen = nullptr;
    std::shared_ptr<TasbihRepository> repository;
    std::shared_ptr<Haptics> haptics;
    std::function<void()> onSaved;
};

AppDialog* showAddTasbih(const Context& context, const QList<TasbihCategory>& categories);
AppDialog* showEditTasbih(const Context& context, const TasbihItem& item, const QList<TasbihCategory>& categories);
AppDialog* showAddCategory(const Context& context);
AppDialog* showEditCategory(const Context& context, const TasbihCategory& category);

} // namespace TasbihDialogs
