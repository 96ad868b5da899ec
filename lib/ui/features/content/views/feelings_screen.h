#pragma once

#include <QWidget>

class AppHeaderBand;
class QLineEdit;
class QVBoxLayout;

// Duas by how the user feels: the feelings in three families as chips, with a filter.
class FeelingsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit FeelingsScreen(QWidget* parent = nullptr);

    QLineEdit* filterField() const { return _filter; }
    // Opens the feeling reader for `feeling` on this screen's navigator.
    void openFeeling(const QString& feeling);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuild();

    AppHeaderBand* _header;
    QLineEdit* _filter;
    QVBoxLayout* _listLayout;
    bool _started = false;
};
