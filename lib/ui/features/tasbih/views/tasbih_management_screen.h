#pragma once

#include "domain/models/tasbih_models.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <memory>

class Haptics;
class QStackedLayout;
class TasbihManagementViewModel;
class TasbihRepository;
class Tween;

// Shapes the tasbih catalogue: switches dhikr on and off, adds, edits and
// deletes dhikr and categories, on two tabs.
class TasbihManagementScreen final : public QWidget {
    Q_OBJECT
public:
    // The registry's repository unless one is given.
    explicit TasbihManagementScreen(std::shared_ptr<TasbihRepository> repository = {},
                                    std::shared_ptr<Haptics> haptics = {}, QWidget* parent = nullptr);
    ~TasbihManagementScreen() override;

    // A dhikr card's line: "1 time • Morning", "33 times • Morning".
    static QString itemLine(qint64 targetCount, const QString& categoryName);

    TasbihManagementViewModel* viewModel() const { return _viewModel; }
    int currentTab() const { return _tab; }
    void setCurrentTab(int tab);
    bool isLoading() const { return _loading; }
    bool isShowingError() const { return _failed; }
    // The add button on top now: "add_category" or "add_tasbih".
    QString currentAddButton() const;
    QWidget* addButton(const QString& key) const;

    QCoro::Task<> _loadData();
    QCoro::Task<> _toggleItemEnabled(TasbihItem item);
    QCoro::Task<> _deleteItem(TasbihItem item);
    QCoro::Task<> _deleteCategory(TasbihCategory category);
    void _showAddTasbihDialog();
    void _showEditTasbihDialog(const TasbihItem& item);
    void _showAddCategoryDialog();
    void _showEditCategoryDialog(const TasbihCategory& category);
    // The card's "more" menu: "Edit" and "Delete".
    QWidget* _showMoreMenu(QWidget* anchor, std::function<void()> onEdit, std::function<void()> onDelete);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Parts;
    // Runs a change of the catalogue; a failure shows `failure` and the error in a snack bar.
    QCoro::Task<bool> _change(QCoro::Task<> change, QString failure);
    void _rebuild();
    void _placeAddButtons();

    std::unique_ptr<Parts> _parts;
    std::shared_ptr<TasbihRepository> _repository;
    std::shared_ptr<Haptics> _haptics;
    TasbihManagementViewModel* _viewModel;
    QList<TasbihCategory> _categories;
    QList<TasbihItem> _items;
    QStringList _enabledItemIds;
    int _tab = 0;
    bool _loading = true;
    bool _failed = false;
    quint64 _loadGeneration = 0;
};
