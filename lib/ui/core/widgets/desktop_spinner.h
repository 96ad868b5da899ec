#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// The desktop's centred loading spinner; it turns only while shown.
class DesktopSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopSpinner(QColor color, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
    QTimer _timer;
    double _phase = 0;
};
