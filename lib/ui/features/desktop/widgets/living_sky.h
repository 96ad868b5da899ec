#pragma once

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <array>
#include <optional>

// The sky of one prayer time. The five scenes are shared constants, so a scene
// can be compared by identity.
struct SkyScene {
    std::array<QColor, 4> stops; // zenith to horizon
    double orbX; // alignment, −1 left to 1 right
    double orbY; // alignment, −1 top to 1 bottom
    QColor orb;
    double arcPosition; // 0 rising at the left to 1 setting at the right
    double nightness; // amount of stars, 0..1
    bool moon; // the orb is the crescent moon

    bool operator==(const SkyScene&) const = default;
};

// The scene of "Fajr", "Dhuhr", "Asr", "Maghrib" or "Isha" (exact match); any
// other name gives the Isha scene. Same name, same object.
const SkyScene& skySceneFor(const QString& name);
// Top centre to bottom centre of `rect` through the four stops.
QLinearGradient skyGradient(const SkyScene& scene, const QRectF& rect);
// The last stop's relative luminance is above 0.45: dark ink reads over it.
bool skyHorizonIsLight(const SkyScene& scene);

// A rounded sky card with stars, clouds, a glowing orb and a mosque silhouette.
// Children are laid out over the sky with an ordinary layout. The painted sky
// is kept until an input or the size changes, so repainting the children every
// second does not redraw it.
class LivingSky final : public QWidget {
    Q_OBJECT
public:
    explicit LivingSky(QWidget* parent = nullptr);

    // Repaints only when given another scene object.
    void setScene(const SkyScene& scene);
    const SkyScene& scene() const { return _scene; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return _cornerRadius; }
    // Width kept free at the right for content; the high orb centres in the rest.
    void setRightInset(qreal inset);
    qreal rightInset() const { return _rightInset; }
    // A fixed orb position in alignment coordinates instead of the scene's.
    void setOrbAlignment(std::optional<QPointF> alignment);
    std::optional<QPointF> orbAlignment() const { return _orbAlignment; }

    // Areas of text over the sky: the orb moves off them to the nearest free
    // place, smaller if it must, and is left out where no place is free.
    void setKeepClear(const QList<QRectF>& areas);
    const QList<QRectF>& keepClear() const { return _keepClear; }

    QPointF orbCenter() const;

    struct OrbPlace {
        QPointF center;
        qreal radius;
    };
    // Where the orb is drawn; none when the text leaves it no room.
    std::optional<OrbPlace> orbPlace() const;
    static std::optional<OrbPlace> orbPlaceFor(const QSizeF& size, const SkyScene& scene, qreal rightInset,
        std::optional<QPointF> orbAlignment, const QList<QRectF>& keepClear);

    static QPointF orbCenterFor(const QSizeF& size, const SkyScene& scene, qreal rightInset, std::optional<QPointF> orbAlignment);
    static qreal orbRadiusFor(qreal height);
    // Scale of the silhouette's 300 × 110 design box.
    static qreal mosqueScaleFor(qreal height);
    // Everything behind the children, unclipped, in a card of `size`.
    static void paintSky(QPainter& painter, const QSizeF& size, const SkyScene& scene, qreal rightInset,
        std::optional<QPointF> orbAlignment, const QList<QRectF>& keepClear = {});

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CacheKey {
        SkyScene scene;
        QSizeF size;
        qreal devicePixelRatio;
        qreal cornerRadius;
        qreal rightInset;
        std::optional<QPointF> orbAlignment;
        QList<QRectF> keepClear;
        bool operator==(const CacheKey&) const = default;
    };

    CacheKey _currentKey() const;
    // The whole card as kept: drawn from the key alone, so on any thread.
    static QImage drawCard(const CacheKey& key);
    static void roundCorners(QPainter& painter, const QImage& image, const CacheKey& key, bool wholePixels);

    const SkyScene* _sceneObject;
    SkyScene _scene;
    qreal _cornerRadius = 28;
    qreal _rightInset = 0;
    std::optional<QPointF> _orbAlignment;
    QList<QRectF> _keepClear;

    std::optional<CacheKey> _cacheKey;
    QImage _cache;
    // The first sky, drawn on a worker once the size is known.
    std::optional<CacheKey> _aheadKey;
    QFuture<QImage> _ahead;
};
