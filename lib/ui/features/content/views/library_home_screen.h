#pragma once

#include "domain/models/bookmark_item.h"
#include "domain/models/library_trail.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class LibraryHomeViewModel;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The library's hub: one search, continue reading, the last trail, the five
// sections, the trails and the saved shelf. Every page it opens refreshes it on return.
class LibraryHomeScreen final : public QWidget {
    Q_OBJECT
public:
    explicit LibraryHomeScreen(QWidget* parent = nullptr);
    ~LibraryHomeScreen() override;

    LibraryHomeViewModel* viewModel() const { return _model; }
    QLineEdit* searchField() const { return _search; }
    // Opens the library search with the field's trimmed text.
    void submitSearch();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Pushes a page, then refreshes once it is closed.
    QCoro::Task<> _push(QWidget* page, QString name);
    QCoro::Task<> _pushNamed(QString name, QVariant arguments = {});
    void _openTrail(const LibraryTrail& trail);
    QCoro::Task<> _openSaved(BookmarkItem item);
    QCoro::Task<> _continueQuran();
    void _readLater();
    void _rebuild();
    // Colours set outside the rebuilt sections (header, search button, "View all"), again on a theme change.
    void _applyTheme();
    void _buildTiles();
    QWidget* _category(const QString& title, const QString& glyph, const QString& arabic, std::function<void()> onTap);

    LibraryHomeViewModel* _model;
    QWidget* _header;
    QLineEdit* _search;
    QPushButton* _searchGo;
    QPushButton* _viewAll;
    QLabel* _headerTitle = nullptr;
    QLabel* _headerSubtitle = nullptr;
    QPushButton* _headerBack = nullptr;
    QPushButton* _headerSaved = nullptr;
    QVBoxLayout* _resume;
    QVBoxLayout* _tiles;
    QVBoxLayout* _trails;
    QVBoxLayout* _saved;
    int _tilesWidth = -1;
    bool _started = false;
};
