/*
 * Answers what the widget catalogue screen shows for an entry: its icon, feature lines,
 * configuration target, badge, colour and section. One fixed table, looked up by catalogue id,
 * drives the first three, while badge and colour depend on the widget type. Sections use separate
 * id rules, so a new widget needs both a table row and a place in those rules. Nothing here
 * changes state, and the functions can be called in any order.
 */
#include "ui/features/widgets/view_models/widget_catalogue_page.h"

namespace WidgetCataloguePage {

namespace {

// The target is a separate id space. Prayer rows use a shorter form, such as "prayer_small_c" for
// "prayer_times_small_c", while the other rows repeat their own id.
struct CatalogueCardRow {
    const char* id;
    const char* icon;
    std::initializer_list<const char*> features;
    const char* target; // nullptr: not configurable
};

// Built on the first call and kept for the program's run, so pointers to its rows stay valid.
const std::initializer_list<CatalogueCardRow>& catalogueCardRows()
{
    static const std::initializer_list<CatalogueCardRow> rows{
        {"prayer_times_small_c", "clock", {"Compact", "Live countdown", "Themes"}, "prayer_small_c"},
        {"prayer_times_small_d", "chart-donut", {"Ring progress", "Live countdown", "5 colors"}, "prayer_small_d"},
        {"prayer_times_small", "rows", {"Split panel", "Accent color", "Display modes"}, "prayer_small"},
        {"prayer_times_medium", "rows", {"Hijri date", "All prayers", "Highlight"}, nullptr},
        {"prayer_times_large", "squares-four", {"Full display", "Daily content", "Layouts"}, "prayer_large"},
        {"prayer_times_large_b", "layout", {"Live H:MM:SS", "Highlight style", "Dim past prayers"}, "prayer_large_b"},
        {"hijri_date", "calendar", {"Islamic date", "Auto-update", "Themes"}, "hijri_date"},
        {"daily_dua", "book-open", {"Daily rotation", "Arabic text", "Translation"}, "daily_dua"},
        {"names_of_allah", "sparkle", {"99 names", "Daily rotation", "Meanings"}, "names_of_allah"},
        {"lock_screen_large", "device-mobile", {"Next Prayer", "Vertical/Horizontal", "Live Updates"},
            "lock_screen_large"},
        {"lock_screen_small", "device-mobile", {"Minimalist", "Text Color", "Next Prayer"}, "lock_screen_small"},
    };
    return rows;
}

// Exact, case-sensitive match; null for an unknown id, and each caller picks its own fallback.
const CatalogueCardRow* catalogueCardRow(const QString& id)
{
    for (const CatalogueCardRow& row : catalogueCardRows()) {
        if (id == QLatin1String(row.id))
            return &row;
    }
    return nullptr;
}

// Any id containing "prayer_times" belongs here except three designs shown in the second section.
// The exceptions match whole ids, so "prayer_times_small" is kept out while "prayer_times_small_c"
// stays in.
bool inPrayerSection(const QString& id)
{
    return id.contains(QLatin1String("prayer_times")) && id != QLatin1String("prayer_times_small")
        && id != QLatin1String("prayer_times_small_d") && id != QLatin1String("prayer_times_large_b");
}

// A closed list: the three prayer designs excluded above must be named here, or they would appear
// in neither section.
bool inMoreSection(const QString& id)
{
    static const QStringList ids{QStringLiteral("prayer_times_small"), QStringLiteral("prayer_times_small_d"),
        QStringLiteral("prayer_times_large_b"), QStringLiteral("hijri_date"), QStringLiteral("daily_dua"),
        QStringLiteral("names_of_allah"), QStringLiteral("lock_screen_large"), QStringLiteral("lock_screen_small")};
    return ids.contains(id);
}

} // namespace

QString badgeLabel(WidgetType type)
{
    switch (type) {
    case WidgetType::prayerTimes: return QStringLiteral("Prayer");
    case WidgetType::tasbih: return QStringLiteral("Dhikr");
    case WidgetType::hadith: return QStringLiteral("Content");
    case WidgetType::streak: return QStringLiteral("Streak");
    case WidgetType::progress: return QStringLiteral("Analytics");
    case WidgetType::lockScreen: return QStringLiteral("Lock Screen");
    case WidgetType::hijriDate: return QStringLiteral("Calendar");
    case WidgetType::dailyDua: return QStringLiteral("Dua");
    case WidgetType::namesOfAllah: return QStringLiteral("Names");
    }
    // Reached only by a value outside the cases above, which gets an empty label.
    return {};
}

// Colours are fixed per type except for lock-screen widgets, which follow the theme; a type
// without a case gets the theme colour too.
QColor typeColor(WidgetType type, const QColor& primary)
{
    switch (type) {
    case WidgetType::prayerTimes: return QColor::fromRgba(0xFF2196F3);
    case WidgetType::tasbih: return QColor::fromRgba(0xFF9C27B0);
    case WidgetType::hadith: return QColor::fromRgba(0xFF4CAF50);
    case WidgetType::streak: return QColor::fromRgba(0xFFFF9800);
    case WidgetType::progress: return QColor::fromRgba(0xFF607D8B);
    case WidgetType::lockScreen: return primary;
    case WidgetType::hijriDate: return QColor::fromRgba(0xFF9B59B6);
    case WidgetType::dailyDua: return QColor::fromRgba(0xFF3498DB);
    case WidgetType::namesOfAllah: return QColor::fromRgba(0xFFD4AF37);
    }
    return primary;
}

QString iconName(const QString& catalogueId)
{
    const CatalogueCardRow* row = catalogueCardRow(catalogueId);
    return row ? QString::fromLatin1(row->icon) : QStringLiteral("grid-four");
}

QStringList features(const QString& catalogueId)
{
    const CatalogueCardRow* row = catalogueCardRow(catalogueId);
    // An unknown id still gets one general line, so the card is not left without features.
    if (!row)
        return {QStringLiteral("Widget features")};
    QStringList answer;
    for (const char* feature : row->features)
        answer << QString::fromUtf8(feature);
    // Caps the answer at three; a shorter list would pass through unchanged.
    return answer.mid(0, 3);
}

std::optional<QString> configurationTarget(const QString& catalogueId)
{
    const CatalogueCardRow* row = catalogueCardRow(catalogueId);
    // Two cases give no target: an id without a row, and a row marked as not configurable, such as
    // "prayer_times_medium".
    if (!row || !row->target)
        return std::nullopt;
    return QString::fromLatin1(row->target);
}

// Compares with targets, not catalogue ids: "prayer_small_c" is accepted and
// "prayer_times_small_c" is not, while "hijri_date" passes because its target equals its id.
bool isConfigurationTarget(const QString& widgetId)
{
    for (const CatalogueCardRow& row : catalogueCardRows()) {
        if (row.target && widgetId == QLatin1String(row.target))
            return true;
    }
    return false;
}

// Entries keep their catalogue order within a section, and an entry matching neither rule is left
// out.
QList<Section> sections(const QList<WidgetOption>& catalogue)
{
    Section prayer{prayerSectionTitle, QStringLiteral("clock"), {}};
    Section more{moreSectionTitle, QStringLiteral("squares-four"), {}};
    for (const WidgetOption& entry : catalogue) {
        if (inPrayerSection(entry.id))
            prayer.entries.append(entry);
        else if (inMoreSection(entry.id))
            more.entries.append(entry);
    }
    QList<Section> answer;
    // Iterates over pointers so that the move empties the local sections instead of copying them.
    // The prayer section comes first, and an empty catalogue gives an empty list.
    for (Section* s : {&prayer, &more}) {
        if (!s->entries.isEmpty())
            answer.append(std::move(*s));
    }
    return answer;
}

// Only these three ids raise the count. A catalogue holding just "prayer_times_small" gives 1,
// although that design is listed in the second section.
int categoryCount(const QList<WidgetOption>& catalogue)
{
    for (const WidgetOption& entry : catalogue) {
        if (entry.id == QLatin1String("hijri_date") || entry.id == QLatin1String("daily_dua")
            || entry.id == QLatin1String("names_of_allah"))
            return 2;
    }
    return 1;
}

const QList<InstructionStep>& instructionSteps()
{
    static const QList<InstructionStep> steps{
        {1, QStringLiteral("Long-press an empty area of your home screen")},
        {2, QStringLiteral("Tap \"Widgets\" in the menu")},
        {3, QStringLiteral("Find Velunor and drag a widget over")},
    };
    return steps;
}

} // namespace WidgetCataloguePage
