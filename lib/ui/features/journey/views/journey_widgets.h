#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>

// Small painted pieces the journey pages share.

// A rounded box of one fill, optionally framed, behind its children.
class JourneyBox final : public QWidget {
public:
    JourneyBox(QColor fill, double radius, QColor border = {}, double borderWidth = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _fill;
    QColor _border;
    double _radius;
    double _borderWidth;
};

// A horizontal bar: `value` (clamped to 0..1) of `fill` over `track`.
class JourneyBar final : public QWidget {
public:
    JourneyBar(double value, QColor fill, QColor track, int height, int width = -1, QWidget* parent = nullptr);
    double value() const { return _value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _value;
    QColor _fill;
    QColor _track;
};

// A pill with an optional glyph before its text.
class JourneyPill final : public QWidget {
public:
    JourneyPill(const QString& text, QColor textColor, QColor fill, const QString& glyph = {}, QWidget* parent = nullptr);
    QString text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    QColor _textColor;
    QColor _fill;
    QString _glyph;
};

struct AppThemeColors;
class QHBoxLayout;

// The sky behind a journey page's header: three colours from the top-left
// corner to the bottom-right one, rounded below, with a faint Arabic watermark.
class JourneySky final : public QWidget {
public:
    explicit JourneySky(const QString& watermark, QWidget* parent = nullptr);
    void setColors(const std::array<QColor, 3>& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _watermark;
    std::array<QColor, 3> _colors{};
};

// A header row that starts with the white back arrow, which leaves `page`; the caller adds the rest.
QWidget* journeyBackRow(QWidget* page, QHBoxLayout** row);
// A section's English title with its Arabic word beside it.
QWidget* journeySectionLabel(const AppThemeColors& colors, const QString& english, const QString& arabic);
