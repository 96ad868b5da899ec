#include "ui/core/widgets/theme_binding.h"

#include "providers/theme_lookup.h"
#include "providers/theme_provider.h"

#include <QEvent>
#include <QWidget>

namespace {

// Set once bound to a provider of the widget's own tree, not one lent by its window.
const char* const kPlaced = "_velunorPlaced";

} // namespace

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
        // A widget built before it had a parent read its window's provider: placed
        // in a tree that provides one, it takes its colours even when it is the same.
        const bool placed = !property(kPlaced).toBool() && providedThemeFor(_widget);
        if (now != _provider || placed) {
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
    setProperty(kPlaced, providedThemeFor(_widget) != nullptr);
    _connection = connect(_provider, &ThemeProvider::changed, this, &ThemeBinding::_changed);
}

void ThemeBinding::_changed()
{
    if (_onChange)
        _onChange();
    _widget->update();
}
