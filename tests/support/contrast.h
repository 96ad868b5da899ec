#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include <cmath>
#include <optional>

// Contrast measured on what is really drawn: the page is rendered, and in each
// text's box the commonest colour is taken as its background and the pixel that
// stands out most from it as its ink. A sun, a card edge or a sheet drawn under
// or over the text counts as it shows.
namespace contrast {

inline double luminance(QRgb pixel)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

inline double ratio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `root` as it shows, over its own window colour.
inline QImage render(QWidget* root)
{
    QApplication::processEvents();
    QImage image(root->size(), QImage::Format_RGB32);
    image.fill(root->palette().color(QPalette::Window));
    root->render(&image);
    return image;
}

struct Measured {
    QRgb background = 0;
    QRgb ink = 0;
    double ratio = 1;
};

// The background and ink inside `box` of `image`.
inline std::optional<Measured> measure(const QImage& image, QRect box)
{
    box &= image.rect();
    if (box.width() < 3 || box.height() < 3)
        return std::nullopt;
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    Measured found;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            found.background = it.key();
        }
    found.ink = found.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = ratio(it.key(), found.background);
        if (r > found.ratio) {
            found.ratio = r;
            found.ink = it.key();
        }
    }
    return found;
}

// Large text (24 px, or 19 px bold) needs 3:1, other text 4.5:1.
inline double required(const QFont& font)
{
    const int pixels = QFontInfo(font).pixelSize();
    return pixels >= 24 || (pixels >= 19 && font.weight() >= QFont::DemiBold) ? 3.0 : 4.5;
}

// The text a widget shows and the box it shows it in; empty when it shows none.
inline QString shownText(const QWidget* widget, QRect* box)
{
    *box = widget->contentsRect();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (!label->pixmap().isNull())
            return {};
        QString text = label->text();
        if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        return text.trimmed();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text().trimmed();
    // The app's own buttons paint the label they are named by.
    if (widget->inherits("AppButton"))
        return widget->accessibleName().trimmed();
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        // Inside the frame, where the typed text is.
        *box = widget->rect().adjusted(4, 4, -4, -4);
        return field->echoMode() == QLineEdit::Normal ? field->text().trimmed() : QString();
    }
    return {};
}

// The part of `widget` that shows inside `root`: clipped by every parent, and
// nothing when another widget covers its middle.
inline QRect shownBox(QWidget* root, const QWidget* widget, QRect box)
{
    QRect shown(widget->mapTo(root, box.topLeft()), box.size());
    for (const QWidget* up = widget->parentWidget(); up && up != root; up = up->parentWidget())
        shown &= QRect(up->mapTo(root, QPoint(0, 0)), up->size());
    shown &= root->rect();
    if (shown.isEmpty())
        return {};
    const QWidget* top = root->childAt(shown.center());
    if (top && top != widget && !widget->isAncestorOf(top) && !top->isAncestorOf(widget))
        return {};
    return shown;
}

// Every visible, enabled text under `root` that reads below 4.5:1 (3:1 when
// large) against what is drawn behind it; each entry names the text, the ratio
// and the two colours.
inline QStringList lowContrastTexts(QWidget* root)
{
    const QImage image = render(root);
    QStringList faults;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !widget->isEnabled())
            continue;
        QRect box;
        const QString text = shownText(widget, &box);
        if (text.isEmpty())
            continue;
        const QRect shown = shownBox(root, widget, box);
        if (shown.isEmpty())
            continue;
        const std::optional<Measured> found = measure(image, shown);
        if (!found)
            continue;
        const double needed = required(widget->font());
        if (found->ratio + 0.05 < needed)
            faults << QStringLiteral("\"%1\": %2:1 (needs %3:1), %4 on %5")
                          .arg(text.left(40))
                          .arg(found->ratio, 0, 'f', 2)
                          .arg(needed, 0, 'f', 1)
                          .arg(QColor(found->ink).name(), QColor(found->background).name());
    }
    return faults;
}

// How far `widget`'s ink stands out from its background as `root` shows it.
inline double shownRatio(QWidget* root, const QWidget* widget)
{
    const QImage image = render(root);
    const QRect shown = shownBox(root, widget, widget->rect());
    const std::optional<Measured> found = measure(image, shown);
    return found ? found->ratio : 1.0;
}

} // namespace contrast
