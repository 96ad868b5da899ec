#pragma once

#include <QString>
#include <QWidget>

class LibrarySearchViewModel;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class ReaderHeader;
struct SearchResultEntry;

// The library search over the Quran, hadith and duas: recent searches and
// suggestions before a search, filter chips and result cards after it.
class SearchResultsScreen final : public QWidget {
    Q_OBJECT
public:
    // A non-empty query is searched at once; an empty one puts the focus in the field.
    explicit SearchResultsScreen(QString initialQuery = {}, LibrarySearchViewModel* model = nullptr, QWidget* parent = nullptr);

    LibrarySearchViewModel* viewModel() const { return _model; }
    QLineEdit* field() const { return _field; }
    // Puts the text in the field and searches it at once.
    void searchNow(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuild();
    void _buildStart();
    void _buildFilters();
    QWidget* _card(const SearchResultEntry& entry);
    void _open(const SearchResultEntry& entry);

    LibrarySearchViewModel* _model;
    ReaderHeader* _header;
    QLineEdit* _field;
    QWidget* _filters;
    QVBoxLayout* _filterLayout;
    QStackedLayout* _stack;
    QWidget* _loading;
    QWidget* _start;
    QVBoxLayout* _startLayout;
    QWidget* _empty;
    QLabel* _emptyText;
    QWidget* _resultsHolder;
    QVBoxLayout* _resultsLayout;
    QString _shownQuery;
    int _shownFilter = -1;
    int _shownCount = -1;
    bool _started = false;
};
