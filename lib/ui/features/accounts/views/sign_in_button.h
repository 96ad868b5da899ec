#pragma once

#include "ui/core/widgets/glyph_icon.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class Tween;

// The sign-in buttons of the welcome screen (fully rounded pills) and of the
// sign-in sheet (radius 14): an icon and a label, a spinner in place of the
// icon while loading, inert without an action. A disabled button (a sign-in
// this install cannot make) is drawn dimmed and says why in its tooltip.
class SignInButton final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor background;
        QColor foreground;
        std::optional<QColor> border;
        double radius = 14; // a negative radius: fully rounded
        int height = 54;
        bool shadow = true;
    };

    SignInButton(const QString& label, const Glyph& icon, const Look& look, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    void setLoading(bool loading);
    // Drawn at 55 % while disabled (the welcome screen's pills).
    void setDimmedWhenInert(bool dimmed);
    // The welcome screen's Google pill drops icon and label for the spinner.
    void setSpinnerOnly(bool spinnerOnly) { _spinnerOnly = spinnerOnly; update(); }

    QString label() const { return _label; }
    bool isLoading() const { return _loading; }
    bool isActive() const { return static_cast<bool>(_onPressed); }
    void press();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString _label;
    Glyph _icon;
    Look _look;
    std::function<void()> _onPressed;
    bool _loading = false;
    bool _dimmed = false;
    bool _spinnerOnly = false;
    Tween* _spin;
};
