#pragma once

#include "ui/features/widgets/view_models/widget_configuration.h"
#include "ui/features/widgets/view_models/widget_preview_moment.h"
#include "ui/features/widgets/views/widget_preview_canvas.h"

#include <QWidget>

#include <optional>

// The colours the phone designs draw their settings with.
namespace WidgetPreviewColors {
// The accent of the small designs: any unknown name (white included) is brown.
QColor accent(const QString& name);
// The accent of the second large design: any unknown name is its green.
QColor largeAccent(const QString& name);
// The ink of the lock-screen designs.
QColor lockText(const QString& name);
} // namespace WidgetPreviewColors

// The mock-up of one phone widget design, drawn with the user's next prayer and
// day (sample content until they are known) in the chosen light or dark look,
// and the settings that design follows. Ids without a design draw nothing.
class WidgetDesignPreview final : public QWidget {
    Q_OBJECT
public:
    // The ink of the light look.
    static constexpr QRgb lightInk = 0xFF1A1F45;

    WidgetDesignPreview(QString widgetId, WidgetConfiguration configuration, QWidget* parent = nullptr);

    void setConfiguration(const WidgetConfiguration& configuration);
    // None draws the sample content.
    void setMoment(const std::optional<WidgetPreviewMoment>& moment);
    const std::optional<WidgetPreviewMoment>& moment() const { return _moment; }

    // Whether the design is drawn in its light look: a "light" or "glass_light" theme;
    // the lock-screen designs keep their own backgrounds.
    static bool drawsLight(const QString& widgetId, const WidgetConfiguration& configuration);

    static bool hasDesign(const QString& widgetId);
    // The design's size in a card `availableWidth` wide (full-width designs take it all).
    static QSizeF designSize(const QString& widgetId, const WidgetConfiguration& configuration, double availableWidth);
    // Draws the design into `size` with the moment's content (the sample without one);
    // the texts drawn go to `inks` when given.
    static void paintDesign(QPainter& painter, const QString& widgetId, const WidgetConfiguration& configuration,
        const QSizeF& size, QList<PreviewInk>* inks = nullptr, const WidgetPreviewMoment* moment = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _widgetId;
    WidgetConfiguration _configuration;
    std::optional<WidgetPreviewMoment> _moment;
};
