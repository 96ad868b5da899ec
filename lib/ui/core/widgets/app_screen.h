#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// A phone-style page: a top bar with the title and actions, the body below.
// Once shown as a pushed page it puts the shared back arrow before the title,
// so that a mouse user can leave it as Esc does.
class AppScreen final : public QWidget {
    Q_OBJECT
public:
    AppScreen(const QString& title, QWidget* body, const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return _title; }
    QWidget* body() const { return _body; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _applyTheme();
    void _showBackWhenPushed();

    QLabel* _title;
    QWidget* _body;
    QHBoxLayout* _bar;
    QWidget* _back = nullptr;
};
