/*
 * Declares a self-painted button whose look follows from its variant, size, icon, loading flag and
 * action. Being disabled is derived from the action, the loading flag and Qt's enabled flag
 * together, so callers should ask isDisabled rather than isEnabled. The static colour and metric
 * functions depend only on their arguments and can be used without a button.
 */
#pragma once

#include "ui/core/widgets/app_button_style.h"
#include "ui/core/widgets/block_accessibility.h"
#include "ui/core/widgets/glyph_icon.h"

#include <QWidget>

#include <functional>
#include <optional>

class ColorTween;
class Tween;
struct AppThemeColors;

// The phone-style button: a rounded surface (radius 12) with a ripple.
class AppButton final : public QWidget, public AccessibleBlock {
    Q_OBJECT
public:
    // Content colours the label, the icon, the spinner and the ripple wash.
    struct Colors {
        QColor fill;
        QColor content;
        bool operator==(const Colors&) const = default;
    };
    // All in logical pixels; the paddings apply to each side, so they count twice in the total
    // size.
    struct Metrics {
        int iconSize;
        int horizontalPadding;
        int verticalPadding;
    };

    // Without an action the button starts out disabled, until setOnPressed supplies one.
    explicit AppButton(const QString& label, std::function<void()> onPressed = {}, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setOnPressed(std::function<void()> onPressed);
    void setVariant(AppButtonVariant variant);
    void setSize(AppButtonSize size);
    void setIcon(std::optional<Glyph> icon);
    // Full width lets the layout stretch the button sideways; the height stays fixed.
    void setFullWidth(bool fullWidth);
    // While loading, presses do nothing and the spinner hides the label, but the action is kept
    // for afterwards.
    void setLoading(bool loading);

    QString label() const { return _label; }
    AppButtonVariant variant() const { return _variant; }
    // No action, loading, or turned off with setEnabled(false).
    bool isDisabled() const { return !_onPressed || _loading || !isEnabled(); }
    bool isLoading() const { return _loading; }
    bool showsLabel() const { return !_loading; }
    // Fill and content as painted now (disabled: each at half its own opacity).
    Colors currentColors() const;

    static Colors colorsFor(const AppThemeColors& theme, AppButtonVariant variant, bool disabled);
    static Metrics metricsFor(AppButtonSize size);

    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QAccessible::State accessibleState() const override;
    // Takes the same path as a mouse click, with the same disabled check but no ripple.
    void accessiblePress() override { _press(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _refresh(bool animate);
    void _press();

    QString _label;
    std::function<void()> _onPressed;
    AppButtonVariant _variant = AppButtonVariant::primary;
    AppButtonSize _size = AppButtonSize::medium;
    std::optional<Glyph> _icon;
    bool _fullWidth = false;
    bool _loading = false;
    // True between a left press on the button and the next release.
    bool _pressedInside = false;
    // In widget coordinates, taken from the press that started the ripple.
    QPointF _rippleCentre;
    // These tweens hold the animated colours; _refresh sets their targets and paintEvent reads
    // their values.
    ColorTween* _fill;
    ColorTween* _content;
    Tween* _ripple;
    Tween* _spin;
};
