#pragma once

#include "ui/core/widgets/glyph_icon.h"

#include <QColor>
#include <QWidget>

#include <functional>

// A round 40-pixel tap target with one glyph, its tooltip as accessible name.
// An invalid colour paints the glyph in the theme's secondary text colour.
class AppIconButton final : public QWidget {
    Q_OBJECT
public:
    AppIconButton(const Glyph& glyph, const QString& tooltip, std::function<void()> onTap, QColor color = {},
        QWidget* parent = nullptr);

    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Glyph _glyph;
    std::function<void()> _onTap;
    QColor _color;
};
