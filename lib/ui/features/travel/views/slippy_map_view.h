#pragma once

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <memory>

class QNetworkAccessManager;
class QNetworkDiskCache;

// A map of raster tiles in the web Mercator grid (256-pixel tiles, {z}/{x}/{y}),
// panned by dragging and zoomed by the wheel or a double click. Tiles are
// fetched over https (plain http only from this machine) and kept on disk.
class SlippyMapView final : public QWidget {
    Q_OBJECT
public:
    enum class EventKind { move, moveEnd, flingEnd, other };
    static constexpr int tileSize = 256;
    static constexpr int minZoom = 2;
    static constexpr int maxZoom = 19;
    static constexpr const char* tileServerKey = "map_tile_server";
    static constexpr const char* defaultTileServer = "https://tile.openstreetmap.org";
    static constexpr const char* userAgent = "VelunorMap/1.0 (com.quillmark.velunor)";
    // Decoded tiles held beyond those on screen (a 256-pixel tile is 256 KB).
    static constexpr int maxHeldTiles = 48;
    // A tile that failed is asked for again only after this, doubling up to the cap.
    static constexpr qint64 firstRetryMs = 5'000;
    static constexpr qint64 maxRetryMs = 5 * 60'000;

    explicit SlippyMapView(QWidget* parent = nullptr);
    ~SlippyMapView() override;

    // The stored tile server, or the standard one.
    static QString tileServer();
    // The tile's address; empty for a server that is neither https nor on this machine.
    static QUrl tileUrl(const QString& server, int zoom, int x, int y);

    // Pixel position in the whole map at `zoom`, and back.
    static QPointF project(double latitude, double longitude, int zoom);
    static QPointF unproject(const QPointF& pixel, int zoom); // x = longitude, y = latitude

    double centreLatitude() const { return _latitude; }
    double centreLongitude() const { return _longitude; }
    int zoom() const { return _zoom; }
    // Sets the camera without an event (the first frame).
    void setCamera(double latitude, double longitude, int zoom);
    // Moves the camera as a move of the map itself: one plain move event.
    void moveTo(double latitude, double longitude, int zoom);
    // Drags the map by `delta` pixels as a finger would; `finished` ends the move.
    void dragBy(const QPointF& delta, bool finished);
    void zoomBy(int steps);

    int loadedTileCount() const { return _tiles.size(); }
    QNetworkDiskCache* diskCache() const { return _disk; }

signals:
    // The camera's centre after the event, as latitude and longitude.
    void mapEvent(SlippyMapView::EventKind kind, double latitude, double longitude);
    void tileLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Failure {
        qint64 retryAtMs = 0;
        qint64 backoffMs = 0;
    };
    void _requestTile(int zoom, int x, int y);
    void _keepTile(const QString& key, const QImage& tile);
    void _emit(EventKind kind);

    double _latitude = 0;
    double _longitude = 0;
    int _zoom = 14;
    QNetworkAccessManager* _network;
    QNetworkDiskCache* _disk;
    QString _server;
    QHash<QString, QImage> _tiles;
    QSet<QString> _pending;
    QHash<QString, Failure> _failed;
    QList<QString> _tileOrder; // oldest use first
    QSet<QString> _onScreen;
    QPointF _lastDrag;
    bool _dragging = false;
    bool _dragMoved = false;
};
