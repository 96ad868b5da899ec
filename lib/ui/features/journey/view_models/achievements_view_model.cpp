/*
 * Loads the achievements and keeps them with the selected category, from which it derives the
 * counts, the ordered grid entries and the texts for the page. Each load takes a number, and that
 * number decides whether its result or its failure may still change the state when it arrives.
 * Changes of state are announced through notifyListeners().
 */
#include "ui/features/journey/view_models/achievements_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/streak_repository.h"
#include "engine/guarded_zone.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

AchievementsViewModel::AchievementsViewModel(Source source, QObject* parent)
    : ChangeNotifier(parent)
    , _source(source ? std::move(source) : Source([] { return sl.get<StreakRepository>()->getAchievements(); }))
{
}

QCoro::Task<> AchievementsViewModel::load()
{
    const QPointer<AchievementsViewModel> self(this);
    // A local copy, so the callable and what it captured outlive the model if that is destroyed
    // during the wait.
    const Source source = _source;
    const quint64 generation = ++_generation;
    // Only a retry after a failed first load returns to the loading state; a refresh over a shown
    // set leaves that set in view.
    if (_loadError) {
        _loadError = false;
        _isLoading = true;
        notifyListeners();
    }
    QList<Achievement> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await source();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // An older load that fails while a newer one is running must not report an error, hence
        // the generation check below.
        qDebug().noquote() << "Achievements: load failed:" << GuardedZone::describe(failure);
        // A set already shown stays; only a first load that fails says so.
        if (_isLoading && generation == _generation) {
            _isLoading = false;
            _loadError = true;
            notifyListeners();
        }
        co_return;
    }
    // If load 2 finishes before load 1, _shownGeneration is 2 and the late result of load 1 is
    // dropped. If load 1 comes first it is shown, and load 2 replaces it.
    if (generation < _shownGeneration)
        co_return;
    _shownGeneration = generation;
    _achievements = std::move(loaded);
    _isLoading = false;
    _loadError = false;
    notifyListeners();
}

void AchievementsViewModel::selectCategory(const QString& id)
{
    if (_selectedCategory == id)
        return;
    _selectedCategory = id;
    notifyListeners();
}

int AchievementsViewModel::unlockedCount() const
{
    return int(std::count_if(_achievements.cbegin(), _achievements.cend(), [](const Achievement& a) { return a.isUnlocked; }));
}

double AchievementsViewModel::unlockedFraction() const
{
    // An empty set gives 0 instead of a division by zero; 3 unlocked of 12 give 0.25.
    return _achievements.isEmpty() ? 0.0 : double(unlockedCount()) / _achievements.size();
}

QList<Achievement> AchievementsViewModel::gridEntries() const
{
    QList<Achievement> unlocked;
    QList<Achievement> locked;
    for (const Achievement& achievement : _achievements) {
        if (_selectedCategory != QLatin1String("all") && achievement.category != _selectedCategory)
            continue;
        (achievement.isUnlocked ? unlocked : locked).append(achievement);
    }
    static const QDateTime undated(QDate(2000, 1, 1), QTime(0, 0));
    // The sort is stable, so entries with equal dates keep their stored order.
    std::stable_sort(unlocked.begin(), unlocked.end(), [](const Achievement& a, const Achievement& b) {
        return a.unlockedDate.value_or(undated) > b.unlockedDate.value_or(undated);
    });
    return unlocked + locked;
}

const QList<AchievementTab>& AchievementsViewModel::tabs()
{
    // Apart from "all", the ids are matched against Achievement::category in gridEntries(), so
    // they must be spelled the same.
    static const QList<AchievementTab> list = {
        {QStringLiteral("all"), QStringLiteral("All"), QStringLiteral("squares-four")},
        {QStringLiteral("prayer"), QStringLiteral("Prayer"), QStringLiteral("mosque")},
        {QStringLiteral("streak"), QStringLiteral("Streak"), QStringLiteral("flame")},
        {QStringLiteral("learning"), QStringLiteral("Learning"), QStringLiteral("book-open")},
        {QStringLiteral("duas"), QStringLiteral("Duas"), QStringLiteral("heart")},
        {QStringLiteral("quran"), QStringLiteral("Quran"), QStringLiteral("book-bookmark")},
        {QStringLiteral("books"), QStringLiteral("Books"), QStringLiteral("books")},
        {QStringLiteral("tasbih"), QStringLiteral("Tasbih"), QStringLiteral("radio-button")},
        {QStringLiteral("special"), QStringLiteral("Special"), QStringLiteral("star")},
        {QStringLiteral("loyalty"), QStringLiteral("Loyalty"), QStringLiteral("heart")},
    };
    return list;
}

QString AchievementsViewModel::categoryLabel(const QString& category)
{
    for (const AchievementTab& tab : tabs())
        if (tab.id == category && tab.id != QLatin1String("all"))
            return tab.label;
    // An id without a tab, and "all" itself, comes back unchanged: "prayer" gives "Prayer", "all"
    // stays "all".
    return category;
}

QString AchievementsViewModel::formatDate(const QDateTime& date)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = date.date();
    // month() counts from 1, so March (3) reads months[2]. The names are fixed English, whatever
    // the system's locale.
    return QStringLiteral("%1 %2, %3").arg(QString::fromLatin1(months[day.month() - 1])).arg(day.day()).arg(day.year());
}

double AchievementsViewModel::progress(const Achievement& achievement)
{
    if (achievement.target < 1)
        return 0;
    // Dividing as double keeps the fraction: 3 of 10 is 0.3, and 15 of 10 is held at 1.
    return qBound(0.0, double(achievement.current) / achievement.target, 1.0);
}
