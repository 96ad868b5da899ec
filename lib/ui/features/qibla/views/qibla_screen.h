#pragma once

#include "ui/features/qibla/view_models/qibla_view_model.h"

#include <QWidget>

class AppHeaderBand;
class QStackedLayout;
class QiblaReadyView;
class Tween;

// The qibla page: the bearing of the Kaaba against the compass heading, as a
// turning dial while the device lies flat and as a read-out with an arrow
// while it stands upright.
class QiblaScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb alignedGold = 0xFFE3C666;

    explicit QiblaScreen(QiblaViewModel::Platform platform = QiblaViewModel::Platform::desktop(),
                         QWidget* parent = nullptr);

    QiblaViewModel* viewModel() const { return _viewModel; }
    // 0 shows the compass view, 1 the digital view.
    double transitionValue() const;
    // Which of the loading, error and ready views is on top.
    QWidget* currentView() const;
    QWidget* loadingView() const { return _loading; }
    QWidget* errorView() const { return _error; }
    QWidget* readyView() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _onModelChanged();

    QiblaViewModel* _viewModel;
    AppHeaderBand* _header;
    QStackedLayout* _stack;
    QWidget* _loading;
    QWidget* _error;
    QiblaReadyView* _ready;
    Tween* _transition;
    bool _backChecked = false;
};
