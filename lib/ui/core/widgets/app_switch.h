/*
 * Declares a switch widget built on a value and a callback: the presence of the callback decides
 * whether it can be used, and mouse and accessibility presses share one toggle path. Two tweens
 * hold the track color and the thumb position being shown.
 */
#pragma once

#include "ui/core/widgets/block_accessibility.h"

#include <QWidget>

#include <functional>

class ColorTween;
class Tween;
struct AppThemeColors;

// A stateless switch: the caller passes the new value back. Without
// `onChanged` it is disabled.
class AppSwitch final : public QWidget, public AccessibleBlock {
    Q_OBJECT
public:
    explicit AppSwitch(bool value, std::function<void(bool)> onChanged = {}, QWidget* parent = nullptr);

    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged);
    bool value() const { return _value; }
    bool isInteractive() const { return static_cast<bool>(_onChanged); }
    QColor currentTrackColor() const;
    // Applies to the whole switch, on top of the lower alpha trackColor() gives a disabled track:
    // one that is on ends up at 0.4 * 0.6 = 0.24.
    double currentOpacity() const { return isInteractive() ? 1.0 : 0.6; }

    static QColor trackColor(const AppThemeColors& theme, bool value, bool enabled);

    QSize sizeHint() const override { return {48, 28}; }
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override { _toggle(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _refresh(bool animate);
    void _toggle();

    bool _value;
    std::function<void(bool)> _onChanged;
    ColorTween* _track;
    Tween* _thumb;
};
