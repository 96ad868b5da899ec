/*
 * Paints a profile picture cropped to a ringed circle, or the name's initial while no picture is
 * there. The constructor starts the download for an allowed address, and its completion stores the
 * image and asks for a repaint.
 */
#include "ui/features/desktop/widgets/desktop_avatar.h"

#include "data/services/network_image_cache.h"
#include "engine/guarded_zone.h"
#include "platform/network/remote_address.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/theme_binding.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

DesktopAvatar::DesktopAvatar(const DesktopProfile& profile, int size, QWidget* parent)
    : QWidget(parent)
    , _profile(profile)
    , _size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size, size);
    setAccessibleName(_profile.name);
    new ThemeBinding(this);
    if (_profile.avatarUrl && isAllowedRemoteAddress(QUrl(*_profile.avatarUrl))) {
        // Set before the task starts, since a load that finishes at once would already have
        // cleared it.
        _loading = true;
        detached(_loadImage(QUrl(*_profile.avatarUrl)), QStringLiteral("avatar image"));
    }
}

QString DesktopAvatar::initialFor(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("·");
    // A character outside the basic plane takes two UTF-16 units, and cutting the pair would leave
    // half a character.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

QCoro::Task<> DesktopAvatar::_loadImage(QUrl url)
{
    // The widget may be deleted during the wait, so no member is touched until this pointer is
    // checked.
    QPointer<DesktopAvatar> self(this);
    const std::optional<QImage> image = co_await NetworkImageCache::instance().load(url);
    if (!self)
        co_return;
    _loading = false;
    // A failed load leaves _image null, and the initial stays.
    if (image)
        _image = *image;
    update();
}

void DesktopAvatar::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Inset by half the ring's width: at size 44 the path runs from 0.5 to 43.5, keeping the 1
    // pixel stroke inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.fillPath(clip, palette.highlightSoft);
    if (hasImage()) {
        // Covers the circle: the shorter side fills it, the rest is cropped.
        const QSize scaled = _image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 400 × 200 picture at size 44 scales to 88 × 44 and starts at x = -22, losing 22 on
        // each side.
        const QRectF target(QPointF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0), scaled);
        p.save();
        p.setClipPath(clip);
        p.drawImage(target, _image);
        p.restore();
    } else {
        QFont font = DesktopType::sans(_size * initialScale, std::nullopt, 600).font();
        p.setFont(font);
        p.setPen(palette.highlight);
        p.drawText(rect(), Qt::AlignCenter, initial());
    }
    p.setPen(QPen(palette.highlight, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
}
