#pragma once

#include "ui/features/widgets/view_models/widget_configuration.h"

#include <QWidget>

#include <functional>

class QScrollArea;
struct AppThemeColors;

// A rounded box of one colour behind its children: the cards, pills and
// chips of the widget pages.
class WidgetRoundedFill : public QWidget {
public:
    WidgetRoundedFill(QColor fill, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _fill;
    double _radius;
};

// The controls of the widget configuration screen. Each option is a widget
// named after its label whose "selected" property tells whether it is marked;
// choosing one calls `onPick` with the option's value.
namespace WidgetConfigSelectors {

using Pick = std::function<void(const QString& value)>;

QWidget* sectionHeader(const QString& title, const QString& icon, const AppThemeColors& colors);
// Basic themes: a row of equal tiles, the selected one filled with the primary colour.
QWidget* themeTiles(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors);
// Extended and lock-screen themes, layouts and display modes: rows in one card.
QWidget* optionList(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors);
// Colour swatches with their labels.
QWidget* colorCircles(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors);
// Text colours: "Abc" on the sample background.
QWidget* textColorCircles(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors);
// Highlight styles: two tiles; unselected ones tinted by the mode.
QWidget* highlightTiles(const QList<WidgetSelectorOption>& options, const QString& selected, const Pick& onPick,
    const AppThemeColors& colors, bool isDark);
// A card with a title, a description and a switch.
QWidget* toggleOption(const QString& title, const QString& description, bool value, std::function<void(bool)> onChanged,
    const AppThemeColors& colors);

// The scrolling body of the widget pages: `content` centred and capped at the
// phone-style content width, over the page's own background.
QScrollArea* scrollingBody(QWidget* content);

} // namespace WidgetConfigSelectors
