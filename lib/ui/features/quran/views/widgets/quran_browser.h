#pragma once

#include "domain/models/quran_reading_progress.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PositionedList;
class QLabel;
class QLineEdit;
class QAbstractButton;
class QStackedLayout;
class QuranHomeViewModel;

// The passage browser: a search field, the tabs "Surah", "Juz" and "Page" and
// their rows. A tapped row is resolved to a position and handed to the host
// with whether the mushaf should open (pages) or not (surahs, juzs); the
// browser never navigates by itself. Its host owns the view model.
class QuranBrowser final : public QWidget {
    Q_OBJECT
public:
    using OnSelected = std::function<void(const QuranReadingPosition& position, bool mushaf)>;
    static inline const QString openError = QStringLiteral("Could not open this passage. Please retry.");

    QuranBrowser(QuranHomeViewModel* model, OnSelected onSelected, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    PositionedList* list() const { return _list; }
    QAbstractButton* tabButton(int tab) const { return _tabs.value(tab); }
    bool isOpening() const { return _opening; }
    // The text shown instead of an empty list, empty while the list shows.
    QString emptyText() const;
    // The hint of the search field on the selected tab.
    static QString hintFor(int tab);

    // Resolves one row; further taps are ignored until it ends.
    QCoro::Task<> open(std::function<QCoro::Task<QuranReadingPosition>()> resolver, bool mushaf);

private:
    void _sync();
    void _rebuildList();
    QWidget* _row(int index);
    void _chooseTab(int tab);

    QuranHomeViewModel* _model;
    OnSelected _onSelected;
    QStackedLayout* _stack;
    QWidget* _loading;
    QAbstractButton* _errorButton;
    QWidget* _content;
    QLineEdit* _search;
    QAbstractButton* _clear;
    QHash<int, QAbstractButton*> _tabs;
    QWidget* _progress;
    PositionedList* _list;
    QLabel* _empty;
    bool _opening = false;
    int _shownTab = -1;
    QString _shownQuery;
    // Scroll place of each tab ("quran-browser-<tab>"), as the first visible row.
    QHash<QString, int> _scrollPlaces;
};

// What the "Go to a passage" sheet answers.
struct QuranBrowserChoice {
    bool mushaf = false;
    QuranReadingPosition position;
};

// Opens the browser in a sheet 85 % of the window high, over a view model of
// its own; none when the sheet is dismissed.
QCoro::Task<std::optional<QuranBrowserChoice>> showQuranBrowser(
    QWidget* context, QString title = QStringLiteral("Go to a passage"));
