#pragma once

#include <QObject>

// A model that views observe: one signal, sent after any change.
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void notifyListeners() { emit changed(); }

signals:
    void changed();
};
