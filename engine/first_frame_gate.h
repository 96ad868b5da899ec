#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

// Work that would hold up the program's first window (writes that sync to disk,
// for one) waits here: start-up closes the gate before it builds the window and
// opens it once the first frame is painted. Open unless a start-up closed it.
class FirstFrameGate final : public QObject {
    Q_OBJECT
public:
    static FirstFrameGate& instance();

    bool isOpen() const { return _open; }
    void close() { _open = false; }
    void open();
    // Completes at once while the gate is open, else when it opens.
    static QCoro::Task<> passed();

signals:
    void opened();

private:
    bool _open = true;
};
