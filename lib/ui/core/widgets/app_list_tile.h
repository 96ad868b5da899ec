/*
 * Declares two independent widgets, a row that reports a tap through a callback and an indicator
 * that animates while it is shown.
 */
#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// A row: leading view, title over subtitle, optional trailing view.
class AppListTile final : public QWidget {
    Q_OBJECT
public:
    AppListTile(const QString& title, const QString& subtitle, QWidget* leading, QWidget* trailing = nullptr,
        std::function<void()> onTap = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return _title; }
    QLabel* subtitleLabel() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _applyTheme();

    QLabel* _title;
    QLabel* _subtitle;
    // Empty means the row is not tappable: no hand cursor, no highlight and no tap.
    std::function<void()> _onTap;
    bool _pressed = false;
};

// A centred circular progress indicator in the theme's primary colour.
class AppLoadingView final : public QWidget {
    Q_OBJECT
public:
    explicit AppLoadingView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Writing "class" here also declares Tween, so this header needs no include or separate
    // declaration for it.
    class Tween* _spin;
};
