/*
 * Takes over a top-level widget built elsewhere and governs its place and its closing through
 * event filters. A filter on the whole application looks for the widget by object name; adopt()
 * then replaces it with a filter on that window alone. After that, moves and resizes go to the
 * frame store, and a close turns into hiding or minimising until allowClose() has been called. The
 * status area is checked anew at each decision, and without a check function it is taken to exist.
 */
#include "host/main_window.h"

#include "platform/preferences/preferences.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

#include <utility>

MainWindow::MainWindow(FrameStore frames, StatusAreaCheck statusArea, QObject* parent)
    : QObject(parent)
    , _frames(std::move(frames))
    , _statusArea(std::move(statusArea))
{
    // The library builds its root window itself; the first polish, just before it
    // is first shown, is where the host takes it over.
    qApp->installEventFilter(this);
}

void MainWindow::adopt(QWidget* window)
{
    if (!window || _window == window)
        return;
    _window = window;
    // Only this window matters from now on.
    qApp->removeEventFilter(this);
    window->setMinimumSize(minimumSize);
    _placeFirstTime(window);
    // Read only here, so keepHiddenOnFirstShow() must be called before the window is adopted to
    // have its effect.
    if (_keepHidden) {
        if (!_statusArea || _statusArea())
            window->setAttribute(Qt::WA_DontShowOnScreen, true);
        else
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
    }
    // Installed after the placement above, so the filter does not see those first moves and
    // resizes.
    window->installEventFilter(this);
    emit adopted(window);
}

void MainWindow::_placeFirstTime(QWidget* window)
{
    const std::optional<QRect> saved = _frames.load ? _frames.load() : std::nullopt;
    if (saved) {
        // Each side is raised on its own and the corner stays: a saved 800x700 opens as 940x700.
        window->setGeometry(QRect(saved->topLeft(), saved->size().expandedTo(minimumSize)));
        return;
    }
    window->resize(firstSize);
    if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), firstSize);
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void MainWindow::show()
{
    if (!_window)
        return;
    // show() alone would leave a minimised window minimised.
    if (_window->isMinimized())
        _window->showNormal();
    _window->show();
    _window->raise();
    _window->activateWindow();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish && !_window && watched->isWidgetType()
        && watched->objectName() == QLatin1String(rootObjectName) && static_cast<QWidget*>(watched)->isWindow()) {
        adopt(static_cast<QWidget*>(watched));
        return false;
    }
    if (watched != _window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // The exchange clears the flag on the first Show in either case, so later showings are
        // normal; the minimised variant needs no further step.
        if (std::exchange(_keepHidden, false) && _window->testAttribute(Qt::WA_DontShowOnScreen)) {
            // Shown without reaching the screen; hidden properly so that "Open Velunor" shows it for real.
            QMetaObject::invokeMethod(this, [this] {
                // The queued call runs after the Show event has been dealt with, and the window
                // may have been destroyed by then.
                if (!_window)
                    return;
                _window->hide();
                _window->setAttribute(Qt::WA_DontShowOnScreen, false);
            }, Qt::QueuedConnection);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Only the normal state is saved, or a maximised size would come back as the ordinary one
        // at the next start.
        if (_window->isVisible() && _window->windowState() == Qt::WindowNoState && _frames.save)
            _frames.save(_window->geometry());
        break;
    case QEvent::Close:
        if (_allowClose)
            break;
        // Swallowing the event is not enough: QWidget::close() looks at whether it was accepted.
        event->ignore();
        if (!_statusArea || _statusArea()) {
            _window->hide();
            emit closed();
        } else {
            // Hidden without a status area, the program could not be reached again.
            _window->showMinimized();
            emit keptWithoutStatusArea();
        }
        return true;
    default:
        break;
    }
    return false;
}

MainWindow::FrameStore MainWindow::preferenceFrames()
{
    FrameStore store;
    store.load = []() -> std::optional<QRect> {
        try {
            return frameFromText(Preferences::instance().getString(QString::fromLatin1(frameKey), QString()));
        } catch (const PreferenceError&) {
            return std::nullopt;
        }
    };
    store.save = [](const QRect& frame) {
        try {
            Preferences::instance().setString(QString::fromLatin1(frameKey), frameText(frame));
        } catch (const PreferenceError&) {
            // A frame that cannot be kept only costs the next start its place.
        }
    };
    return store;
}

QString MainWindow::frameText(const QRect& frame)
{
    return QStringLiteral("%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> MainWindow::frameFromText(const QString& text)
{
    // Spaces around the numbers are allowed and x and y may be negative: "-50, 20,940,680" is
    // read, while "10,20,0,680" and "10,20,940" give none.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}
