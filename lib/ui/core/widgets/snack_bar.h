#pragma once

#include <QColor>
#include <QWidget>

// A message floating at the bottom of the nearest overlay for four seconds of
// app-clock time; a new one replaces the one on screen.
class SnackBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 displayMs = 4000;
    static constexpr double cornerRadius = 10;

    // An invalid colour: the plain dark bar.
    static void show(QWidget* context, const QString& message, const QColor& color = {}, bool errorIcon = false,
        qint64 visibleMs = displayMs);
    static SnackBar* current();
    static void dismiss();

    QString message() const { return _message; }
    QColor color() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SnackBar(const QString& message, const QColor& color, bool errorIcon);

    QString _message;
    QColor _color;
    bool _errorIcon;
};
