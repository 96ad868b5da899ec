#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// A phone-style page: a top bar with the title and actions, the body below.
class AppScreen final : public QWidget {
    Q_OBJECT
public:
    AppScreen(const QString& title, QWidget* body, const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return _title; }
    QWidget* body() const { return _body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _applyTheme();

    QLabel* _title;
    QWidget* _body;
};
