/*
 * Connects widgets that implement AccessibleBlock to Qt's accessibility system. Qt calls the
 * factory with an object; if that is both a widget and a block, it gets an interface that takes
 * role, state and press from the block and reports no children.
 */
#include "ui/core/widgets/block_accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

class BlockInterface final : public QAccessibleWidget {
public:
    BlockInterface(QWidget* widget, AccessibleBlock* block)
        : QAccessibleWidget(widget, block->accessibleRole())
        , _block(block)
    {
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state so that flags such as focusable survive; just the
        // five below are overwritten by the block.
        QAccessible::State s = QAccessibleWidget::state();
        const QAccessible::State own = _block->accessibleState();
        s.disabled = own.disabled;
        s.checkable = own.checkable;
        s.checked = own.checked;
        s.selected = own.selected;
        s.selectable = own.selectable;
        return s;
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            _block->accessiblePress();
    }

private:
    AccessibleBlock* _block;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    auto* block = dynamic_cast<AccessibleBlock*>(object);
    if (widget && block)
        return new BlockInterface(widget, block);
    return nullptr;
}

} // namespace

void installBlockAccessibility()
{
    // A function-local static runs its initializer once, so every block's constructor may call
    // this.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
