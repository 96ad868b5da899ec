#pragma once

#include "domain/models/achievement.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// One category tab: its id, label and glyph.
struct AchievementTab {
    QString id;
    QString label;
    QString glyph;
};

// The achievement set as the achievements page shows it. Loads may overlap
// (opening, refresh); an older one never replaces a newer set.
class AchievementsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using Source = std::function<QCoro::Task<QList<Achievement>>()>;
    static constexpr const char* loadErrorText = "Could not load achievements.";

    // The registry's streak store unless a source is given.
    explicit AchievementsViewModel(Source source = {}, QObject* parent = nullptr);

    QCoro::Task<> load();

    bool isLoading() const { return _isLoading; }
    bool hasLoadError() const { return _loadError; }
    const QList<Achievement>& achievements() const { return _achievements; }
    QString selectedCategory() const { return _selectedCategory; }
    void selectCategory(const QString& id);

    int unlockedCount() const;
    double unlockedFraction() const;
    // The selected tab's entries: unlocked first, newest unlock first (an
    // undated one counts as 1 January 2000), then locked ones in stored order.
    QList<Achievement> gridEntries() const;

    static const QList<AchievementTab>& tabs();
    static QString categoryLabel(const QString& category);
    // "Mar 4, 2026".
    static QString formatDate(const QDateTime& date);
    // The bar of a locked card and of the detail: current ÷ target in 0..1, 0 without a target.
    static double progress(const Achievement& achievement);

private:
    Source _source;
    QList<Achievement> _achievements;
    QString _selectedCategory = QStringLiteral("all");
    bool _isLoading = true;
    bool _loadError = false;
    quint64 _generation = 0;
    quint64 _shownGeneration = 0;
};
