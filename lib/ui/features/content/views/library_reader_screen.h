#pragma once

#include "ui/features/content/view_models/library_reader_view_model.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class FloatingBarHost;
class PageView;
class ReaderProgress;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

// The dua reader and the feeling reader: one dua per page with a floating bar,
// or all of them in one list; text size by slider or Ctrl+wheel.
class LibraryReaderScreen final : public QWidget {
    Q_OBJECT
public:
    // `name`: the raw dua category, or the bare feeling name. Services default to the registry's.
    LibraryReaderScreen(LibraryReaderKind kind, QString name, std::optional<qint64> duaId, bool exact,
        std::optional<LibraryReaderViewModel::Services> services = std::nullopt, QWidget* parent = nullptr);
    ~LibraryReaderScreen() override;

    LibraryReaderViewModel* viewModel() const { return _model; }
    PageView* pager() const { return _pager; }
    QWidget* currentBody() const;

    QCoro::Task<> showSettings();
    QCoro::Task<> toggleBookmark(int index);
    QCoro::Task<> share(int index);
    QCoro::Task<> retry();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _onModelChanged();
    void _rebuildHeader();
    void _rebuildBody();
    void _applyOpening();
    QWidget* _content(const ReaderDua& dua) const;
    QWidget* _actionBar();
    QCoro::Task<> _showCategoryPicker(ReaderDua dua);

    LibraryReaderViewModel* _model;
    QWidget* _header;
    QLabel* _eyebrow;
    QLabel* _count;
    ReaderProgress* _progress;
    QStackedLayout* _stack;
    QWidget* _loading;
    QWidget* _failed;
    QWidget* _empty;
    QWidget* _pages;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    QVBoxLayout* _pagesLayout;
    PageView* _pager = nullptr;
    FloatingBarHost* _host = nullptr;
    bool _openingApplied = false;
    // What the body was last built from, so that a size step does not rebuild the pager twice.
    struct Built {
        int load = -1;
        bool scroll = false;
        double size = 0;
        bool arabic = true;
        qsizetype count = -1;
        bool operator==(const Built&) const = default;
    } _built;
};
