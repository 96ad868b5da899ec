#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// One icon of the desktop glyph set, by its kebab-case name.
struct Glyph {
    QString name;
    bool operator==(const Glyph&) const = default;

    static Glyph named(const QString& name) { return Glyph{name}; }
};

enum class GlyphStyle { regular, duotone, fill };

// Draws a glyph of the desktop set, every painted pixel in one colour with the
// image's own alpha (a duotone keeps its two opacities in that colour).
class GlyphIcon final : public QWidget {
    Q_OBJECT
public:
    explicit GlyphIcon(const Glyph& glyph, double size = 16, QWidget* parent = nullptr);

    void setGlyph(const Glyph& glyph);
    void setIconSize(double size);
    // Invalid: the palette's text2.
    void setColor(const QColor& color);
    void setDuotone(bool duotone);
    void setFill(bool fill);

    const Glyph& glyph() const { return _glyph; }
    double iconSize() const { return _size; }
    GlyphStyle style() const { return styleFor(_duotone, _fill); }
    QColor effectiveColor() const;
    QSize sizeHint() const override;

    // "fill" wins over "duotone".
    static GlyphStyle styleFor(bool duotone, bool fill);
    // <assets>/icons/desktop/<style>/<name>.svg
    static QString assetPath(const Glyph& glyph, GlyphStyle style);
    // The tinted image at `size` logical pixels for the given device pixel ratio;
    // null when the file is missing.
    static QImage tinted(const Glyph& glyph, GlyphStyle style, double size, const QColor& color, double devicePixelRatio = 1);
    // The same for any SVG file.
    static QImage tintedFile(const QString& path, double size, const QColor& color, double devicePixelRatio = 1);
    static void paint(QPainter& painter, const QRectF& rect, const Glyph& glyph, GlyphStyle style, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph _glyph;
    double _size;
    QColor _color;
    bool _duotone = false;
    bool _fill = false;
};
