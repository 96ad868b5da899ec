#pragma once

#include "ui/core/widgets/glyph_icon.h"

#include <QWidget>

#include <optional>

// A small pill with an optional dot and glyph before a one-line label.
class DesktopChip final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopChip(const QString& label, const QColor& background, const QColor& foreground, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setColors(const QColor& background, const QColor& foreground);
    void setGlyph(std::optional<Glyph> glyph);
    void setDot(bool dot);
    void setFontSize(double size);

    QString label() const { return _label; }
    bool hasDot() const { return _dot; }
    const std::optional<Glyph>& glyph() const { return _glyph; }
    // x of the dot, the glyph and the label inside the chip (−1 when absent).
    struct Geometry {
        double dotX = -1;
        double glyphX = -1;
        double labelX = 0;
    };
    Geometry contentGeometry() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    QColor _background;
    QColor _foreground;
    std::optional<Glyph> _glyph;
    bool _dot = false;
    double _fontSize = 11;
};
