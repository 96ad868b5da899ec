#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <vector>

// Plays the part of the desktop's widget host for one widget: asks the provider
// for a timeline, shows each entry from its date on, and asks again at the
// timeline's reload date or whenever reload() is called (the host's signal).
// Only two clock timers are armed at a time: the next entry and the reload.
class TimelineHost final : public QObject {
    Q_OBJECT
public:
    struct Plan {
        std::vector<QDateTime> dates; // ascending, one per entry
        QDateTime reloadAfter;
    };
    // `request` builds a new timeline (reading the store afresh) and keeps its entries;
    // `show` displays the entry at an index of the last request.
    TimelineHost(std::function<Plan()> request, std::function<void(int)> show, QObject* parent = nullptr);
    ~TimelineHost() override;

    void reload();
    int shownIndex() const { return _shown; }
    QDateTime reloadAfter() const { return _plan.reloadAfter; }
    int requests() const { return _requests; }

signals:
    void entryShown(int index);

private:
    void _showDue();
    void _cancelTimers();

    std::function<Plan()> _request;
    std::function<void(int)> _show;
    Plan _plan;
    int _shown = -1;
    int _requests = 0;
    quint64 _entryTimer = 0;
    quint64 _reloadTimer = 0;
};

// Binds a provider's timeline to a view: the entries are kept here and handed to the view.
template <class Entry, class Provider, class View>
TimelineHost* hostTimeline(Provider provider, View* view)
{
    auto entries = std::make_shared<std::vector<Entry>>();
    return new TimelineHost(
        [provider, entries] {
            auto timeline = provider.timeline();
            *entries = std::move(timeline.entries);
            TimelineHost::Plan plan;
            for (const Entry& entry : *entries)
                plan.dates.push_back(entry.date);
            plan.reloadAfter = timeline.reloadAfter;
            return plan;
        },
        [view, entries](int index) { view->setEntry((*entries)[static_cast<size_t>(index)]); }, view);
}
