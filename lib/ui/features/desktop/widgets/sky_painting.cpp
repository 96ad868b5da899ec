/*
 * Paints soft glows by drawing an ellipse into an offscreen image, blurring it and scaling it back
 * onto the caller's painter. The blur runs over float copies of the four channels, first along the
 * rows and then along the columns, and rounds to bytes once at the end. Wide blurs work on a
 * smaller image, which keeps the kernel short.
 */
#include "ui/features/desktop/widgets/sky_painting.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SkyPainting {

namespace {

std::vector<float> gaussianKernel(double sigma)
{
    // Three sigmas to either side hold nearly the whole bell curve. A sigma of 2 gives radius 6
    // and 13 weights.
    const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[static_cast<size_t>(i + radius)] = static_cast<float>(w);
        sum += w;
    }
    // Weights that sum to 1 leave the brightness of an even area unchanged.
    for (float& w : kernel)
        w = static_cast<float>(w / sum);
    return kernel;
}

// One pass over `count` lines of `length` samples with 4 channels each.
void blurLines(std::vector<float>& data, int length, int count, int step, int lineStep, const std::vector<float>& kernel)
{
    const int radius = static_cast<int>(kernel.size() / 2);
    // Results are written back into data, so the samples of a line are copied first; otherwise
    // later pixels would mix in neighbours already blurred.
    std::vector<float> line(static_cast<size_t>(length) * 4);
    for (int l = 0; l < count; ++l) {
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 4; ++c)
                line[static_cast<size_t>(i) * 4 + c] = data[(static_cast<size_t>(l) * lineStep + static_cast<size_t>(i) * step) * 4 + c];
        for (int i = 0; i < length; ++i) {
            float acc[4] = {0, 0, 0, 0};
            // The window is cut at the ends without rescaling the weights, which is what makes the
            // outside count as transparent.
            const int from = std::max(0, i - radius);
            const int to = std::min(length - 1, i + radius);
            for (int j = from; j <= to; ++j) {
                const float w = kernel[static_cast<size_t>(j - i + radius)];
                const float* px = &line[static_cast<size_t>(j) * 4];
                acc[0] += px[0] * w;
                acc[1] += px[1] * w;
                acc[2] += px[2] * w;
                acc[3] += px[3] * w;
            }
            for (int c = 0; c < 4; ++c)
                data[(static_cast<size_t>(l) * lineStep + static_cast<size_t>(i) * step) * 4 + c] = acc[c];
        }
    }
}

} // namespace

void gaussianBlur(QImage& image, double sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<float> data(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            float* px = &data[(static_cast<size_t>(y) * w + x) * 4];
            px[0] = static_cast<float>(qAlpha(row[x]));
            px[1] = static_cast<float>(qRed(row[x]));
            px[2] = static_cast<float>(qGreen(row[x]));
            px[3] = static_cast<float>(qBlue(row[x]));
        }
    }
    const std::vector<float> kernel = gaussianKernel(sigma);
    // With w = 3, the pixel at x = 1, y = 2 is sample 2 * 3 + 1 = 7 in the row pass and 1 + 2 * 3
    // = 7 in the column pass.
    blurLines(data, w, h, 1, w, kernel); // rows
    blurLines(data, h, w, w, 1, kernel); // columns
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float* px = &data[(static_cast<size_t>(y) * w + x) * 4];
            const auto channel = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
            const int a = channel(px[0]);
            // Premultiplied colour never exceeds its alpha.
            row[x] = qRgba(std::min(a, channel(px[1])), std::min(a, channel(px[2])), std::min(a, channel(px[3])), a);
        }
    }
}

void blurredEllipse(QPainter& painter, const QRectF& rect, const QColor& color, double sigma)
{
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Wide blurs lose nothing visible at a quarter of the resolution or less.
    const double downscale = std::max(1.0, std::floor(sigma * dpr / 4));
    // Sigma 26 at ratio 1 gives a downscale of 6, so the image is blurred with a sigma of about
    // 4.3. From 4 device pixels upwards the sigma used stays between 4 and 8.
    const double scale = dpr / downscale;
    const double pad = std::ceil(sigma * 3);
    const QRectF area = rect.adjusted(-pad, -pad, pad, pad);
    const QSize pixels(static_cast<int>(std::ceil(area.width() * scale)), static_cast<int>(std::ceil(area.height() * scale)));
    if (pixels.isEmpty())
        return;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur changes the pixels.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.scale(scale, scale);
        p.drawEllipse(rect.translated(-area.topLeft()));
    }
    gaussianBlur(image, sigma * scale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target size comes from the rounded-up pixel count: an area 224 wide at scale 1/6 takes
    // 38 pixels and is drawn 228 wide, so the ellipse is not squeezed.
    painter.drawImage(QRectF(area.topLeft(), QSizeF(pixels.width() / scale, pixels.height() / scale)), image);
    painter.restore();
}

} // namespace SkyPainting
