/*
 * Draws a map from square raster tiles around a centre point and fetches the tiles it lacks.
 * Camera changes only store latitude, longitude and zoom and schedule a repaint; painting works
 * out which tiles cover the widget, draws those held in memory and requests the others. A finished
 * download is decoded, kept and followed by another repaint, while a failed one is held back for a
 * growing delay. The set of on-screen keys filled by painting also decides which tiles may be
 * dropped from memory.
 */
#include "ui/features/travel/views/slippy_map_view.h"

#include "engine/app_clock.h"
#include "platform/network/remote_address.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"
#include "utils/raster_picture.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

// One key names a tile in the held, pending, failed and on-screen collections alike, so they must
// all build it here.
QString slippyTileKey(int zoom, int x, int y) { return QStringLiteral("%1/%2/%3").arg(zoom).arg(x).arg(y); }

} // namespace

// The server is read once, so a changed preference reaches only views built afterwards.
SlippyMapView::SlippyMapView(QWidget* parent)
    : QWidget(parent)
    , _network(new QNetworkAccessManager(this))
    , _disk(new QNetworkDiskCache(this))
    , _server(tileServer())
{
    setAccessibleName(QStringLiteral("Map"));
    setMouseTracking(false);
    _disk->setCacheDirectory(AppPaths::cache() + QStringLiteral("/map_tiles"));
    _network->setCache(_disk);
    _disk->setParent(_network);
}

SlippyMapView::~SlippyMapView() = default;

QString SlippyMapView::tileServer()
{
    return Preferences::instance().getString(QString::fromLatin1(tileServerKey), QString::fromLatin1(defaultTileServer));
}

QUrl SlippyMapView::tileUrl(const QString& server, int zoom, int x, int y)
{
    QUrl url(server);
    if (!isAllowedRemoteAddress(url))
        return {};
    QString path = url.path();
    // One trailing slash is dropped to avoid a double one: path "/tiles/" with zoom 3, x 4, y 2
    // becomes "/tiles/3/4/2.png".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/%1/%2/%3.png").arg(zoom).arg(x).arg(y));
    return url;
}

// Web Mercator: the world is 256 × 2^zoom pixels square, north up.
QPointF SlippyMapView::project(double latitude, double longitude, int zoom)
{
    const double world = tileSize * std::pow(2.0, zoom);
    // The projection runs to infinity at the poles; this latitude limit is where the map becomes
    // exactly square.
    const double clamped = std::clamp(latitude, -85.05112878, 85.05112878) * std::numbers::pi / 180;
    const double x = (longitude + 180) / 360 * world;
    // At zoom 2 the world is 1024 pixels wide, so latitude 0, longitude 0 lands on (512, 512).
    const double y = (1 - std::log(std::tan(clamped) + 1 / std::cos(clamped)) / std::numbers::pi) / 2 * world;
    return {x, y};
}

QPointF SlippyMapView::unproject(const QPointF& pixel, int zoom)
{
    const double world = tileSize * std::pow(2.0, zoom);
    const double longitude = pixel.x() / world * 360 - 180;
    const double latitude = std::atan(std::sinh(std::numbers::pi * (1 - 2 * pixel.y() / world))) * 180 / std::numbers::pi;
    return {longitude, latitude};
}

void SlippyMapView::setCamera(double latitude, double longitude, int zoom)
{
    _latitude = latitude;
    _longitude = longitude;
    _zoom = std::clamp(zoom, minZoom, maxZoom);
    update();
}

void SlippyMapView::moveTo(double latitude, double longitude, int zoom)
{
    setCamera(latitude, longitude, zoom);
    _emit(EventKind::move);
}

void SlippyMapView::dragBy(const QPointF& delta, bool finished)
{
    if (!delta.isNull()) {
        // The content follows the finger, so the centre moves the opposite way: dragging right by
        // 100 pixels shifts it 100 pixels west.
        const QPointF centre = project(_latitude, _longitude, _zoom) - delta;
        const QPointF lonLat = unproject(centre, _zoom);
        _latitude = lonLat.y();
        // Crossing the date line wraps the longitude back into -180 to 180, so 181 becomes -179.
        _longitude = std::remainder(lonLat.x(), 360.0);
        update();
        _emit(EventKind::move);
    }
    if (finished)
        _emit(EventKind::moveEnd);
}

void SlippyMapView::zoomBy(int steps)
{
    const int zoom = std::clamp(_zoom + steps, minZoom, maxZoom);
    // At either zoom limit nothing changes, so neither a repaint nor an event follows.
    if (zoom == _zoom)
        return;
    _zoom = zoom;
    update();
    _emit(EventKind::other);
}

void SlippyMapView::_emit(EventKind kind) { emit mapEvent(kind, _latitude, _longitude); }

void SlippyMapView::_requestTile(int zoom, int x, int y)
{
    const QString key = slippyTileKey(zoom, x, y);
    if (_tiles.contains(key) || _pending.contains(key))
        return;
    // A tile that failed is not asked for on every paint: it waits its turn.
    if (const auto failed = _failed.constFind(key); failed != _failed.constEnd() && AppClock::nowMs() < failed->retryAtMs)
        return;
    const QUrl url = tileUrl(_server, zoom, x, y);
    if (url.isEmpty())
        return;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(userAgent));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(20'000);
    _pending.insert(key);
    QNetworkReply* reply = _network->get(request);
    const QPointer<SlippyMapView> self(this);
    connect(reply, &QNetworkReply::finished, this, [this, self, reply, key] {
        reply->deleteLater();
        if (!self)
            return;
        // Cleared before the outcome is known, because a key left pending would block every later
        // request for that tile.
        _pending.remove(key);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply that arrives but can't be decoded counts as a failure, just like a network
        // error.
        const std::optional<QImage> decoded =
            reply->error() == QNetworkReply::NoError && status == 200 ? decodeRasterPicture(reply->readAll()) : std::nullopt;
        if (!decoded) {
            Failure& failure = _failed[key];
            // The waits run 5, 10, 20, 40, 80, 160 and then 300 seconds; a success erases the
            // record, so a later failure starts at 5 again.
            failure.backoffMs = failure.backoffMs == 0 ? firstRetryMs : std::min(failure.backoffMs * 2, maxRetryMs);
            failure.retryAtMs = AppClock::nowMs() + failure.backoffMs;
            // Painted again once the wait is over, so the tile is asked for again.
            AppClock::singleShot(failure.backoffMs, this, [this] { update(); });
            return;
        }
        _failed.remove(key);
        _keepTile(key, *decoded);
        update();
        emit tileLoaded();
    });
}

void SlippyMapView::_keepTile(const QString& key, const QImage& tile)
{
    _tiles.insert(key, tile);
    // Removing the key first keeps it in the order list once, at the recently used end.
    _tileOrder.removeOne(key);
    _tileOrder.append(key);
    // The oldest tiles off screen go first; those on screen always stay.
    for (qsizetype i = 0; _tiles.size() > maxHeldTiles + _onScreen.size() && i < _tileOrder.size();) {
        if (_onScreen.contains(_tileOrder[i])) {
            ++i;
            continue;
        }
        // The index stays put here, since the next key slides into the freed position. With 12
        // tiles on screen, dropping stops at 60 held.
        _tiles.remove(_tileOrder.takeAt(i));
    }
}

void SlippyMapView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFFE8E4DA));
    const QPointF centre = project(_latitude, _longitude, _zoom);
    const QPointF topLeft = centre - QPointF(width() / 2.0, height() / 2.0);
    const int tilesPerSide = 1 << _zoom;
    // Floor rather than a plain cast, which would round -0.04 to 0 and leave a gap at the left
    // edge.
    const int firstX = static_cast<int>(std::floor(topLeft.x() / tileSize));
    const int firstY = static_cast<int>(std::floor(topLeft.y() / tileSize));
    const int lastX = static_cast<int>(std::floor((topLeft.x() + width()) / tileSize));
    const int lastY = static_cast<int>(std::floor((topLeft.y() + height()) / tileSize));
    p.setPen(QColor(0xFFD6D1C4));
    _onScreen.clear();
    for (int ty = firstY; ty <= lastY; ++ty) {
        // Rows don't wrap, as nothing lies north or south of the square map.
        if (ty < 0 || ty >= tilesPerSide)
            continue;
        for (int tx = firstX; tx <= lastX; ++tx) {
            // Columns wrap around the globe: at zoom 2, column -1 uses tile 3. The target below
            // keeps the unwrapped column, so each copy is drawn in its own place.
            const int wrappedX = ((tx % tilesPerSide) + tilesPerSide) % tilesPerSide;
            const QRectF target(tx * tileSize - topLeft.x(), ty * tileSize - topLeft.y(), tileSize, tileSize);
            const QString key = slippyTileKey(_zoom, wrappedX, ty);
            _onScreen.insert(key);
            const auto found = _tiles.constFind(key);
            if (found != _tiles.constEnd()) {
                p.drawImage(target, *found);
                // Drawing counts as use, which moves the tile to the end of the dropping order.
                _tileOrder.removeOne(key);
                _tileOrder.append(key);
            } else {
                p.drawRect(target);
                _requestTile(_zoom, wrappedX, ty);
            }
        }
    }
}

void SlippyMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _dragging = true;
    _dragMoved = false;
    _lastDrag = event->position();
}

void SlippyMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging)
        return;
    const QPointF delta = event->position() - _lastDrag;
    // Each delta is measured from the previous move event, not from the press, because dragBy
    // shifts the camera incrementally.
    _lastDrag = event->position();
    _dragMoved = true;
    dragBy(delta, false);
}

void SlippyMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_dragging || event->button() != Qt::LeftButton)
        return;
    _dragging = false;
    // A click without movement ends no move. The null delta makes dragBy skip its move event and
    // send only moveEnd.
    if (_dragMoved)
        dragBy(QPointF(), true);
}

// Doesn't start a drag, so the release that follows a double click is ignored.
void SlippyMapView::mouseDoubleClickEvent(QMouseEvent*) { zoomBy(+1); }

void SlippyMapView::wheelEvent(QWheelEvent* event)
{
    // One step per event however large the angle; a purely horizontal scroll gives 0 and leaves
    // the zoom alone.
    const int steps = event->angleDelta().y() > 0 ? 1 : event->angleDelta().y() < 0 ? -1 : 0;
    if (steps)
        zoomBy(steps);
    event->accept();
}
