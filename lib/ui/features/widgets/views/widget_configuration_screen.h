#pragma once

#include "ui/features/widgets/view_models/widget_configuration.h"
#include "ui/features/widgets/view_models/widget_preview_moment.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class AppButton;
class IosWidgetPreviewGallery;
class QScrollArea;
class QVBoxLayout;
class WidgetDesignPreview;

// The phone-style page on which one home-screen widget is configured: the
// selectors of its id, a live preview, and the save (or, for the fixed iOS
// designs, the done) button.
class WidgetConfigurationScreen final : public QWidget {
    Q_OBJECT
public:
    explicit WidgetConfigurationScreen(QString widgetId, QWidget* parent = nullptr);
    // The live preview draws the days `previewDays` gives (the stored place's by default).
    WidgetConfigurationScreen(QString widgetId, WidgetPreviewLive::Source previewDays, QWidget* parent = nullptr);

    WidgetConfigurationModel& model() { return *_model; }
    WidgetPreviewLive& previewLive() { return *_live; }
    QString title() const;
    AppButton* actionButton() const { return _action; }
    WidgetDesignPreview* designPreview() const { return _designPreview; }
    IosWidgetPreviewGallery* gallery() const { return _gallery; }

    QCoro::Task<> saveConfiguration();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuildSections();
    void _refreshPreview();
    QWidget* _control(const WidgetConfigSection& section);
    QWidget* _previewSection();
    void _close();
    QColor _appAccent() const;

    QString _widgetId;
    WidgetConfigurationModel* _model;
    WidgetPreviewLive* _live;
    QScrollArea* _scroll;
    QWidget* _sections;
    QVBoxLayout* _sectionsLayout;
    WidgetDesignPreview* _designPreview = nullptr;
    IosWidgetPreviewGallery* _gallery = nullptr;
    AppButton* _action;
    bool _refreshPending = false;
};
