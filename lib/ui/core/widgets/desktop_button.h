/*
 * Declares a pill button that is active only with a callback and while not loading. Its look
 * follows from variant, size, accent, hover and loading through static rules that need no widget,
 * while three tweens hold what is shown in between. It takes part in accessibility as a single
 * node with the button role.
 */
#pragma once

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/widgets/app_button_style.h"
#include "ui/core/widgets/block_accessibility.h"
#include "ui/core/widgets/glyph_icon.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ColorTween;
class Tween;

// The desktop pill button with hover.
class DesktopButton final : public QWidget, public AccessibleBlock {
    Q_OBJECT
public:
    // Resolved colors for one variant and palette; a transparent border means that no outline
    // shows.
    struct Colors {
        QColor background;
        QColor foreground;
        QColor border;
        bool operator==(const Colors&) const = default;
    };
    // Paddings are per side, in pixels. The type size also sets the size of the spinner and the
    // glyph, so all three grow together.
    struct Metrics {
        int horizontalPadding;
        int verticalPadding;
        int typeSize;
    };

    explicit DesktopButton(const QString& label, std::function<void()> onPressed = {}, QWidget* parent = nullptr);
    ~DesktopButton() override;

    void setLabel(const QString& label);
    // None disables the button.
    void setOnPressed(std::function<void()> onPressed);
    void setVariant(AppButtonVariant variant);
    void setSize(AppButtonSize size);
    void setLoading(bool loading);
    void setGlyph(std::optional<Glyph> glyph);
    // A custom view before the label; wins over the glyph. The button takes it.
    void setLeading(QWidget* leading);
    void setAccent(bool accent);
    void setExpand(bool expand);

    QString label() const { return _label; }
    // Decides the cursor, the hover color, the accessible disabled state and whether a press has
    // any effect.
    bool isActive() const { return _onPressed && !_loading; }
    bool isHovered() const { return _hovered; }
    bool isLoading() const { return _loading; }
    // What the button paints now (targets of any running animation).
    QColor currentBackground() const;
    double currentOpacity() const;
    // True when something stands before the label, in which case its width and a gap are added to
    // the content.
    bool showsGap() const;

    // Pure rules, testable without a widget.
    static Colors colorsFor(const DesktopPalette& palette, AppButtonVariant variant, bool accent);
    static QColor hoverBackground(const DesktopPalette& palette, AppButtonVariant variant, bool accent);
    static Metrics metricsFor(AppButtonSize size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override { _press(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _press();
    void _refresh(bool animate);
    QSizeF _contentSize() const;
    double _leadingWidth() const;

    QString _label;
    std::function<void()> _onPressed;
    AppButtonVariant _variant = AppButtonVariant::primary;
    AppButtonSize _size = AppButtonSize::medium;
    bool _loading = false;
    std::optional<Glyph> _glyph;
    // Becomes null by itself if the widget is destroyed elsewhere, so the checks before each use
    // stay valid.
    QPointer<QWidget> _leading;
    bool _accent = false;
    bool _expand = false;
    bool _hovered = false;
    // Set by a left press and cleared by any release, so each click needs its own press.
    bool _pressedInside = false;
    // The tweens are created with the button as parent. _fill and _opacity rest at their targets
    // between changes; _spin runs from 0 to 1 repeatedly while a loading button is visible.
    ColorTween* _fill;
    Tween* _opacity;
    Tween* _spin;
};
