#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

// What the status item shows: the title the library sent and, for the ring
// style, the progress through the open prayer window. The tray icon and the
// tests both read this model.
class StatusItemModel final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Empty until the first title arrives.
    const QString& title() const { return _title; }
    // Present only while the ring style is chosen; already clamped to 0..1.
    std::optional<double> progress() const { return _progress; }

    // A progress outside 0..1 is clamped; none shows the mark icon.
    void update(const QString& title, std::optional<double> progress);

    // The hover text: the title, or the program's name while there is none.
    QString toolTip() const;

signals:
    void changed();

private:
    QString _title;
    std::optional<double> _progress;
};

// The faint full circle and the arc from the top running clockwise, drawn in
// `foreground`, 15 by 15 logical pixels at the given device pixel ratio.
QImage statusRingImage(double progress, const QColor& foreground, qreal devicePixelRatio = 1);
// The mark, 14 by 18 logical pixels, tinted with `foreground`; null when the artwork is missing.
QImage statusMarkImage(const QColor& foreground, qreal devicePixelRatio = 1);
// The ring or the mark, followed by the title when `withTitle` (for panels that show wide icons).
QImage statusIconImage(const StatusItemModel& model, const QColor& foreground, qreal devicePixelRatio, bool withTitle);
