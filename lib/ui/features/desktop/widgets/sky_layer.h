#pragma once

#include "ui/features/desktop/widgets/living_sky.h"

#include <QImage>
#include <QWidget>

#include <optional>

// A full-size sky with stars and an orb on a day arc, without rounded corners;
// it fills whatever area it is given. The painted sky is kept until the scene
// or the size changes.
class SkyLayer final : public QWidget {
    Q_OBJECT
public:
    // The Isha sky until told otherwise.
    explicit SkyLayer(QWidget* parent = nullptr);
    explicit SkyLayer(const SkyScene& scene, QWidget* parent = nullptr);

    // Repaints only when something it draws differs.
    void setScene(const SkyScene& scene);
    const SkyScene& scene() const { return _scene; }

    // The point at `t` (0 rising at the left, 1 setting at the right) of the
    // day arc in an area of `size`.
    static QPointF arcPoint(const QSizeF& size, double t);
    static void paintSky(QPainter& painter, const QSizeF& size, const SkyScene& scene);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SkyScene _scene;
    std::optional<std::pair<SkyScene, QSize>> _cacheKey;
    QImage _cache;
};
