#pragma once

#include "ui/features/desktop/view_models/desktop_profile.h"

#include <QImage>
#include <QWidget>

// The circular avatar of a signed-in user: the picture at the profile's https
// address, covering the circle, or else the name's initial in highlight on
// highlightSoft, ringed in highlight.
class DesktopAvatar final : public QWidget {
    Q_OBJECT
public:
    DesktopAvatar(const DesktopProfile& profile, int size, QWidget* parent = nullptr);

    // The name's first character upper-cased; "·" for an empty name.
    static QString initialFor(const QString& name);
    static constexpr double initialScale = 0.42;

    QString initial() const { return initialFor(_profile.name); }
    bool hasImage() const { return !_image.isNull(); }
    bool isLoadingImage() const { return _loading; }
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _loadImage(QUrl url);

    DesktopProfile _profile;
    int _size;
    QImage _image;
    bool _loading = false;
};
