#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QPushButton;
class QSvgRenderer;
class QuranRepository;

// A mushaf page shown as its ready-made drawing: fitted and centred, zoomed
// with Ctrl+wheel (1x to 4x), panned by dragging while zoomed, reset by a
// double click; the verse being recited is recoloured inside the drawing.
class MushafDrawingPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr double minScale = 1.0;
    static constexpr double maxScale = 4.0;
    static constexpr double zoomedAbove = 1.05;
    static inline const QString highlightFill = QStringLiteral("#00C853");

    MushafDrawingPage(int page, std::optional<QString> highlightVerseKey = std::nullopt, QWidget* parent = nullptr);
    ~MushafDrawingPage() override;

    int page() const { return _pageNumber; }
    // The verse to recolour ("s:a"); an empty key clears it.
    void setHighlightedVerse(const QString& verseKey);
    std::optional<QString> highlightedVerse() const { return _highlightVerseKey; }

    bool isLoading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    // The drawing as shown: the loaded one with the verse recoloured.
    QString shownSvg() const { return _highlightedSvg ? *_highlightedSvg : _svg.value_or(QString()); }
    bool isZoomed() const { return _isZoomed; }
    double zoomScale() const;
    void resetZoom();
    void retry();

    // The drawing with every word group of the verse "s:a" recoloured; any other key leaves it as it is.
    static QString _applyHighlight(const QString& svg, const std::optional<QString>& verseKey);
    // Where the group whose content starts at `from` closes (its "</g>"), or -1.
    static qsizetype _findGroupEnd(QStringView svg, qsizetype from);

signals:
    // Every touch of the drawing (the screen shows its bars for a while).
    void interaction();
    // Page turns pause while a pinch runs or the drawing stays zoomed.
    void swipeEnabledChanged(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> _loadSvg();
    void _showSvg(const QString& svg);
    void _applyShown();
    void _setTransform(const QTransform& transform);
    QRectF _fittedRect() const;

    int _pageNumber;
    std::optional<QString> _highlightVerseKey;
    std::shared_ptr<QuranRepository> _repo;
    std::optional<QString> _svg;
    std::optional<QString> _highlightedSvg;
    std::unique_ptr<QSvgRenderer> _renderer;
    bool _loading = true;
    std::optional<QString> _error;
    QTransform _transform;
    bool _isZoomed = false;
    std::optional<QPointF> _dragFrom;
    QPushButton* _retryButton = nullptr;
    // The drawing as last painted; painting a large drawing anew each frame is slow.
    QImage _still;
    bool _stillDark = false;
    QTransform _stillTransform;
};
