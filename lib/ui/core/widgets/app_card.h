/*
 * Declares a card that owns its single child through the layout and paints its own background.
 * Changing the variant repaints, while changing the padding moves the child.
 */
#pragma once

#include "ui/core/widgets/painting.h"

#include <QPointer>
#include <QWidget>

enum class AppCardVariant { surface, tinted, outlined };
QString toString(AppCardVariant value);

// The phone-style card: radius 16, a soft shadow or a faint outline.
class AppCard final : public QWidget {
    Q_OBJECT
public:
    // Fill, border and shadows for one variant in one theme, ready to paint.
    struct Look {
        QColor fill;
        QColor border; // invalid: none
        QList<BoxShadow> shadows;
    };

    explicit AppCard(QWidget* child = nullptr, AppCardVariant variant = AppCardVariant::surface, QWidget* parent = nullptr);

    // The card takes the child over and deletes the one it held before.
    void setChild(QWidget* child);
    void setVariant(AppCardVariant variant);
    void setPadding(const QMargins& padding);

    AppCardVariant variant() const { return _variant; }
    Look look() const;
    static Look lookFor(const struct AppThemeColors& theme, AppCardVariant variant);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Becomes null by itself if the child is destroyed elsewhere, so setChild never touches a dead
    // widget.
    QPointer<QWidget> _child;
    AppCardVariant _variant;
};
