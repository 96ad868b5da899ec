/*
 * Three Qt widgets take a reader from the hadith collections, to the chapters of one collection,
 * to the hadith themselves. The first two each hold a repository, a State and the fetched list,
 * with one child widget per state and a stacked layout to switch between them. The third extends
 * ReaderScreenBase and works through a view model instead of holding a repository or list of its
 * own. Loading and user actions return QCoro tasks, so their results can arrive after the call has
 * returned to the event loop.
 */
#pragma once

#include "domain/models/hadith.h"
#include "ui/features/content/view_models/hadith_reader_view_model.h"
#include "ui/features/content/views/reader_screen_base.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class AppHeaderBand;
class HadithRepository;
class LazyColumn;
class FloatingBarHost;
class PageView;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class ReaderProgress;

// The online hadith collections: the two Sahih first, then the rest after a note.
class HadithsScreen final : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, notSetUp, empty, loaded };
    explicit HadithsScreen(std::shared_ptr<HadithRepository> repository = {}, QWidget* parent = nullptr);

    State state() const { return _state; }
    // Returns a reference into the screen, so copy the list if it must outlive the screen or a
    // later change to _collections.
    const QList<HadithCollection>& collections() const { return _collections; }
    // A member coroutine holds only the this pointer, so the task does not keep the screen alive
    // while it is suspended.
    QCoro::Task<> load();
    void openCollection(const HadithCollection& collection);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _show();

    std::shared_ptr<HadithRepository> _repository;
    AppHeaderBand* _header;
    QStackedLayout* _stack;
    QWidget* _loading;
    QWidget* _failed;
    QWidget* _notSetUp;
    QWidget* _empty;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    State _state = State::loading;
    QList<HadithCollection> _collections;
    int _generation = 0;
    bool _started = false;
};

// The chapters of one collection, with a filter and the chapter read last.
class HadithChaptersScreen final : public QWidget {
    Q_OBJECT
public:
    // Unlike HadithsScreen::State there is no empty value, and no matching widget below.
    enum class State { loading, failed, notSetUp, loaded };
    HadithChaptersScreen(HadithCollection collection, std::shared_ptr<HadithRepository> repository = {},
        QWidget* parent = nullptr);

    State state() const { return _state; }
    const QList<HadithChapter>& chapters() const { return _chapters; }
    QString lastReadChapter() const { return _lastReadChapter; }
    QLineEdit* filterField() const { return _filter; }
    QCoro::Task<> load();
    // The chapter is taken by value because a coroutine copies such parameters into its frame,
    // while a reference could dangle after the first suspension.
    QCoro::Task<> openChapter(QString chapter);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _show();
    void _loadLastReadChapter();

    HadithCollection _collection;
    std::shared_ptr<HadithRepository> _repository;
    AppHeaderBand* _header;
    QLineEdit* _filter;
    QStackedLayout* _stack;
    QWidget* _loading;
    QWidget* _failed;
    QWidget* _notSetUp;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    State _state = State::loading;
    QList<HadithChapter> _chapters;
    QString _lastReadChapter;
    int _generation = 0;
    bool _started = false;
};

// The hadith of a collection or chapter, one per page or in one lazily built list.
class HadithDetailScreen final : public ReaderScreenBase {
    Q_OBJECT
public:
    HadithDetailScreen(HadithCollection collection, std::optional<qint64> hadithId, bool exact, QString chapter,
        std::optional<HadithReaderViewModel::Services> services = std::nullopt, QWidget* parent = nullptr);
    ~HadithDetailScreen() override;

    HadithReaderViewModel* viewModel() const { return _model; }
    // Null until a list has been assigned, as _scroll starts out null, so callers must check it.
    LazyColumn* scrollList() const { return _scroll; }
    QCoro::Task<> showSettings() override;
    QCoro::Task<> toggleBookmark(int index);
    QCoro::Task<> share(int index);

protected:
    void stepFontSize(int steps) override;
    void themeChanged() override;

private:
    void _onModelChanged();
    void _rebuildBody();
    QWidget* _content(const Hadith& hadith) const;
    QWidget* _actionBar();

    HadithReaderViewModel* _model;
    LazyColumn* _scroll = nullptr;
    // A snapshot of seven values compared as a whole: if two differ only in arabic, true against
    // false, they are unequal. The size is compared exactly, so 18.0 and 18.5 differ too.
    struct Built {
        // The -1 here and in count keeps a default snapshot unequal to one holding a load number
        // or count of zero or more.
        int load = -1;
        bool scroll = false;
        double size = 0;
        bool arabic = true;
        bool status = true;
        qsizetype count = -1;
        bool partial = false;
        bool operator==(const Built&) const = default;
    } _built;
};
