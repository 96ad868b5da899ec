// The yardstick for bench/startup.sh: a bare Qt Widgets window (a label in an
// application) of the program's size and title, which says when its first
// frame is painted the way the program's start-up trace does.
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

class FirstFrame final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, [] {
                std::fprintf(stderr, "[startup] mark first frame at %lld\n",
                    static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stderr);
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Velunor"));
    label.setWindowTitle(QStringLiteral("Velunor"));
    label.resize(1100, 760);
    FirstFrame watcher;
    label.installEventFilter(&watcher);
    label.show();
    return app.exec();
}
