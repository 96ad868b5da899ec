#pragma once

#include "engine/change_notifier.h"

#include <QMetaMethod>

#include <utility>

// One value that views observe: `changed` is sent when a different value is set.
template <typename T>
class ValueNotifier final : public ChangeNotifier {
public:
    explicit ValueNotifier(T value, QObject* parent = nullptr) : ChangeNotifier(parent), _value(std::move(value)) {}

    const T& value() const { return _value; }
    void setValue(T value)
    {
        if (value == _value)
            return;
        _value = std::move(value);
        notifyListeners();
    }
    bool hasListeners() const { return isSignalConnected(QMetaMethod::fromSignal(&ChangeNotifier::changed)); }

private:
    T _value;
};
