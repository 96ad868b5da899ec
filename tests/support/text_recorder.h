/*
 * Lets a test read back the text a widget paints. A painter opened on the device draws through the
 * engine it owns, which drops pictures and shapes and keeps each text item with its box, in paint
 * order. Results build up over the recorder's life, so a second render adds to the first.
 */
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <climits>
#include <vector>

// Every text painted on it, as the painter hands it on (an elided text arrives
// with its ellipsis), with the box its line took on the device.
class TextRecorder final : public QPaintDevice {
public:
    struct Drawn {
        QString text;
        QRectF box;
    };

    explicit TextRecorder(QSize size) : _size(size) { }
    QPaintEngine* paintEngine() const override { return &_engine; }
    QStringList texts() const
    {
        QStringList out;
        for (const Drawn& d : _engine.drawn)
            out << d.text;
        return out;
    }
    const std::vector<Drawn>& drawn() const { return _engine.drawn; }

    // The recorder lives only for this call, so the list holds the text of a single render.
    static QStringList of(QWidget& view)
    {
        TextRecorder recorder(view.size());
        view.render(&recorder);
        return recorder.texts();
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return _size.width();
        case PdmHeight: return _size.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Engine final : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) { }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            // The point given is the left end of the baseline, so the top lies one ascent above
            // it: baseline 20, ascent 10 and descent 3 give a box from 10 to 23. For scaled or
            // rotated text, the result is the rectangle around the mapped line.
            const QRectF line(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            drawn.push_back({item.text(), painter() ? painter()->transform().mapRect(line) : line});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<Drawn> drawn;
    };
    QSize _size;
    // Mutable because paintEngine() is const yet must hand out a non-const engine.
    mutable Engine _engine;
};
