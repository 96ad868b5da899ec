#pragma once

#include "engine/completer.h"
#include "engine/page_transition.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

class Navigator;

// Records handed into coroutine calls have a constructor: GCC 12 destroys an
// aggregate temporary inside a co_await expression twice.
struct RouteSettings {
    RouteSettings() = default;
    RouteSettings(QString name, QVariant arguments) : name(std::move(name)), arguments(std::move(arguments)) {}

    QString name;
    QVariant arguments;
};

// How a dialog or bottom sheet sits over the routes below it.
struct ModalOptions {
    ModalOptions() = default;

    QColor barrierColor = QColor(0, 0, 0, 138);
    // A tap on the barrier pops the route with no result.
    bool barrierDismissible = true;
    QString barrierLabel;
    // Dialogs: fixed size of the content; invalid means its size hint.
    QSize size;
    // Bottom sheets: take the whole height instead of the content's.
    bool fullHeight = false;
    // Bottom sheets: never taller than this fraction of the navigator's height.
    double maxHeightFraction = 1.0;
};

// One entry of a navigator's stack: a full page, or a dialog or bottom sheet
// drawn over the routes below. A route owns its widget; the navigator owns the
// route once pushed. Whoever pushed it may await the value it is popped with.
class Route : public QObject {
    Q_OBJECT
public:
    enum class Kind { Page, Dialog, BottomSheet };

    static Route* page(QWidget* widget, RouteSettings settings = {}, PageTransition transition = {});
    static Route* dialog(QWidget* content, ModalOptions options = {}, RouteSettings settings = {});
    static Route* bottomSheet(QWidget* content, ModalOptions options = {}, RouteSettings settings = {});
    ~Route() override;

    Kind kind() const { return _kind; }
    // Dialogs and sheets are not page routes: they cover a page without replacing it.
    bool isPageRoute() const { return _kind == Kind::Page; }
    const RouteSettings& settings() const { return _settings; }
    const QString& name() const { return _settings.name; }
    const QVariant& arguments() const { return _settings.arguments; }
    const PageTransition& transition() const { return _transition; }
    const ModalOptions& modalOptions() const { return _modal; }
    // The page, or the content of a dialog or sheet.
    QWidget* widget() const { return _widget; }

    Navigator* navigator() const { return _navigator; }
    bool isActive() const { return _navigator != nullptr; }
    bool isCurrent() const;
    bool isFirst() const;

    // Resolves with the value the route is popped with (null when it is
    // removed without one).
    QCoro::Task<QVariant> popped() const { return _result.future(); }

private:
    Route(Kind kind, QWidget* widget, RouteSettings settings, PageTransition transition, ModalOptions modal);

    friend class Navigator;
    Kind _kind;
    QPointer<QWidget> _widget;
    // What the navigator stacks: the page itself or the barrier around a modal.
    QPointer<QWidget> _frame;
    RouteSettings _settings;
    PageTransition _transition;
    ModalOptions _modal;
    Navigator* _navigator = nullptr;
    Completer<QVariant> _result;
};
