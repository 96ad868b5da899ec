#pragma once

#include "data/services/widget_service.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The decisions of the widget display screen, as pure functions over the catalogue.
namespace WidgetCataloguePage {

inline const QString prayerSectionTitle = QStringLiteral("Prayer Times");
// The second section: the other designs and the content widgets.
inline const QString moreSectionTitle = QStringLiteral("Designs & Content");

struct Section {
    QString title;
    QString icon;
    QList<WidgetOption> entries;
};

QString badgeLabel(WidgetType type);
// `primary` is the theme's primary colour, the colour of lock-screen widgets.
QColor typeColor(WidgetType type, const QColor& primary);
QString iconName(const QString& catalogueId);
// At most three.
QStringList features(const QString& catalogueId);
// The id the configuration screen receives; nullopt when the entry is not configurable.
std::optional<QString> configurationTarget(const QString& catalogueId);
// Whether `widgetId` is the configuration id of an entry of the catalogue.
bool isConfigurationTarget(const QString& widgetId);
// Sections in order, only those with entries.
QList<Section> sections(const QList<WidgetOption>& catalogue);
// 2 when the catalogue holds a content widget, else 1.
int categoryCount(const QList<WidgetOption>& catalogue);

struct InstructionStep {
    int number;
    QString text;
};
const QList<InstructionStep>& instructionSteps();

} // namespace WidgetCataloguePage
