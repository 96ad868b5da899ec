#include "ui/core/widgets/theme_binding.h"

#include "providers/theme_provider.h"

#include <QEvent>
#include <QWidget>

ThemeBinding::ThemeBinding(QWidget* widget, std::function<void()> onChange)
    : QObject(widget)
    , _widget(widget)
    , _onChange(std::move(onChange))
{
    widget->installEventFilter(this);
    _rebind();
}

ThemeProvider* ThemeBinding::provider() const { return ThemeProvider::of(_widget); }

bool ThemeBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        ThemeProvider* now = ThemeProvider::of(_widget);
        if (now != _provider) {
            _rebind();
            _changed();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThemeBinding::_rebind()
{
    disconnect(_connection);
    _provider = ThemeProvider::of(_widget);
    _connection = connect(_provider, &ThemeProvider::changed, this, &ThemeBinding::_changed);
}

void ThemeBinding::_changed()
{
    if (_onChange)
        _onChange();
    _widget->update();
}
