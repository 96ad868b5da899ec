#include "ui/features/content/views/library_kit.h"

#include "app/phone_routes.h"
#include "ui/core/widgets/styled_text.h"

#include <QLabel>
#include <QLineEdit>

namespace LibraryKit {

QLabel* label(const QString& text, const TextStyle& style, const QColor& color, bool wordWrap)
{
    QLabel* shown = StyledText::label(text, style, color, {}, wordWrap);
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

QLabel* italic(QLabel* label)
{
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

QLineEdit* searchField(const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    field->setAccessibleName(hint);
    field->setMinimumHeight(44);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 22px; padding: 0 16px;"
                                        " background: rgba(255,255,255,0.16); color: white; font-size: 14px; }"));
    return field;
}

void openSearch(QWidget* screen)
{
    if (PhoneRoutes::isBuilt(QStringLiteral("library_search")))
        PhoneRoutes::push(screen, QStringLiteral("library_search"), QVariant(QString()));
}

QString folderGlyph(int codePoint)
{
    if (codePoint == 0xE5F9)
        return QStringLiteral("star");
    if (codePoint == 0xE556 || codePoint == 62265)
        return QStringLiteral("clock");
    return QStringLiteral("folder-simple");
}

} // namespace LibraryKit

FlowBox::FlowBox(int spacing, QWidget* parent)
    : QWidget(parent)
    , _spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowBox::addWidget(QWidget* widget)
{
    widget->setParent(this);
    _items.append(widget);
    widget->show();
    updateGeometry();
}

int FlowBox::_arrange(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget* item : _items) {
        const QSize size = item->sizeHint();
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + _spacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + _spacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    return _items.isEmpty() ? 0 : y + rowHeight;
}

int FlowBox::heightForWidth(int width) const { return _arrange(width, false); }

QSize FlowBox::sizeHint() const { return QSize(320, heightForWidth(320)); }

void FlowBox::resizeEvent(QResizeEvent*) { _arrange(width(), true); }
