#pragma once

#include "data/services/widget_service.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QScrollArea;
class QVBoxLayout;

// The phone-style page that lists the home-screen widgets of the catalogue,
// tells how to add one, and opens the configuration of a widget.
class WidgetDisplayScreen final : public QWidget {
    Q_OBJECT
public:
    explicit WidgetDisplayScreen(QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    const QList<WidgetOption>& widgets() const { return _widgets; }
    // The two stat badges, "10 Widgets" and "2 Categories".
    QStringList statTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _loadWidgetData();
    void _rebuild();
    QWidget* _buildHeader();
    QWidget* _buildCard(const WidgetOption& option);
    QWidget* _buildInstructionsCard();
    void _openWidgetConfiguration(const QString& targetId);

    WidgetService _service;
    QList<WidgetOption> _widgets;
    bool _loading = true;
    QVBoxLayout* _column;
    QWidget* _header = nullptr;
    QWidget* _body = nullptr;
};
