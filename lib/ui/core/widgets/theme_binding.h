#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class ThemeProvider;

// Keeps a widget subscribed to the theme provider of its context: follows
// re-parenting and calls `onChange` (then repaints) whenever the theme changes.
class ThemeBinding final : public QObject {
    Q_OBJECT
public:
    explicit ThemeBinding(QWidget* widget, std::function<void()> onChange = {});
    ThemeProvider* provider() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebind();
    void _changed();

    QWidget* _widget;
    std::function<void()> _onChange;
    QPointer<ThemeProvider> _provider;
    QMetaObject::Connection _connection;
};
