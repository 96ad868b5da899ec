#pragma once

#include <QWidget>

struct SkyScene;

// A round chip filled with the sky of one prayer; other names show the Isha sky.
class SkySwatch final : public QWidget {
    Q_OBJECT
public:
    SkySwatch(const QString& prayer, int size, QWidget* parent = nullptr);

    // Repaints only when the name leads to another sky.
    void setPrayer(const QString& prayer);
    const QString& prayer() const { return _prayer; }
    const SkyScene& scene() const { return *_scene; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _prayer;
    const SkyScene* _scene;
    int _size;
};
