/*
 * Declares the screen that loads the dua categories and shows one page for each State. load() may
 * be called again at any time, and openCategory() pushes a reader on the navigator around the
 * screen.
 */
#pragma once

#include "domain/models/dua.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class AppHeaderBand;
class DuaRepository;
class QStackedLayout;
class QVBoxLayout;

// The dua categories of the pack as coloured cards, the first one featured.
class DuasScreen final : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, empty, loaded };

    explicit DuasScreen(std::shared_ptr<DuaRepository> repository = {}, QWidget* parent = nullptr);

    State state() const { return _state; }
    const QList<DuaCategory>& categories() const { return _categories; }
    QCoro::Task<> load();
    void openCategory(const DuaCategory& category);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _show();

    std::shared_ptr<DuaRepository> _repository;
    AppHeaderBand* _header;
    QStackedLayout* _stack;
    QWidget* _loading;
    QWidget* _failed;
    QWidget* _empty;
    QWidget* _grid;
    QVBoxLayout* _gridLayout;
    // Set by load() and read by _show() to choose the page.
    State _state = State::loading;
    QList<DuaCategory> _categories;
    // Number of the newest load; one holding an older number discards its result.
    int _generation = 0;
    bool _started = false;
};
