#pragma once

#include "domain/models/seerah_event.h"

#include <QWidget>

class AppHeaderBand;
class QVBoxLayout;

// The seven events of the seerah as a timeline with era chips.
class SeerahOverviewScreen final : public QWidget {
    Q_OBJECT
public:
    explicit SeerahOverviewScreen(QWidget* parent = nullptr);
    void openEvent(const SeerahEvent& event);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _build();

    AppHeaderBand* _header;
    QVBoxLayout* _column;
    bool _started = false;
};

// One event in full; "NEXT" replaces this page with the following event's.
class SeerahEventDetailScreen final : public QWidget {
    Q_OBJECT
public:
    explicit SeerahEventDetailScreen(SeerahEvent event, QWidget* parent = nullptr);
    const SeerahEvent& event() const { return _event; }
    // Replaces this page with the next event's; false on the last event.
    bool openNext();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _build();

    SeerahEvent _event;
    QVBoxLayout* _column;
};
