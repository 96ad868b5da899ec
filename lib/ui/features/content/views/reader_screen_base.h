#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class FloatingBarHost;
class PageView;

class QLabel;
class QStackedLayout;
class QVBoxLayout;
class ReaderProgress;

// What the dua, feeling and hadith readers share: a gradient header (back,
// eyebrow, count, settings, progress), a body showing one of loading, failed,
// empty, pages and list, the reading keys and Ctrl+wheel / Ctrl+plus / Ctrl+minus for
// the text size wherever the page was clicked, and the pages' fade-in
// when the screen opens.
class ReaderScreenBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 300;

    PageView* pager() const { return _pager; }
    QWidget* currentBody() const;
    // The opening fade, while it runs (tests drive it with setCurrentTime).
    QVariantAnimation* fadeIn() const { return _fade; }
    virtual QCoro::Task<> showSettings() = 0;

protected:
    ReaderScreenBase(const QString& objectName, QList<QColor> gradient, QWidget* parent);

    virtual void stepFontSize(int steps) = 0;
    // The theme changed: rebuild what was drawn in its colours.
    virtual void themeChanged() = 0;

    void setTitles(const QString& eyebrow, const QString& count, double progress, bool showProgress);
    void showLoading(const QString& text = {});
    // The failed and empty states take their content anew each time.
    void showFailed(QWidget* content);
    void showEmpty(QWidget* content);
    // An emptied list state, shown; the reader fills the layout.
    QVBoxLayout* showList();
    // Pages built only around the current one, with the floating bar over them
    // and an optional notice above; the pager takes the keyboard focus.
    PageView* showPages(int count, int current, std::function<QWidget*(int)> build, QWidget* notice = nullptr);
    // Replaces the floating bar (page mode only).
    void setBar(QWidget* bar);
    // Previous, share, bookmark (filled in `savedColor` when saved) and next.
    QWidget* actionBar(int count, int index, bool saved, const QColor& savedColor, std::function<void()> onShare,
        std::function<void()> onBookmark);
    // Moves the pager once, to the remembered or requested page.
    void applyOpening(int index, bool animate);
    bool hasBar() const { return _host != nullptr; }

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _clearBody();
    // The reading keys, whichever part of the page was clicked last: pages turn, the list scrolls.
    void _readingKey(Qt::Key key);
    void _startFade();

    QLabel* _eyebrow;
    QLabel* _count;
    ReaderProgress* _progress;
    QStackedLayout* _stack;
    QWidget* _loading;
    QLabel* _loadingText;
    QWidget* _spinner = nullptr;
    QWidget* _failed;
    QWidget* _empty;
    QWidget* _pages;
    QVBoxLayout* _pagesLayout;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    PageView* _pager = nullptr;
    FloatingBarHost* _host = nullptr;
    QPointer<QVariantAnimation> _fade;
    bool _openingApplied = false;
    bool _focusTaken = false;
};
