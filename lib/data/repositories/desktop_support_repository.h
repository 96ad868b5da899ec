#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Whether the product's web site takes support, where its page is, and the
// install-day milestones at which the app may invite support once.
class DesktopSupportRepository {
public:
    static constexpr const char* dismissedMilestoneKey = "desktop_support_dismissed_milestone";
    static constexpr int statusTimeoutMs = 5000;
    // The site's address when the configuration's SITE_URL gives none; the two
    // paths below are fixed.
    static constexpr const char* defaultSite = "https://velunor.app";

    struct Prompt {
        int days = 0;
        int milestone = 0;
        bool operator==(const Prompt&) const = default;
    };

    // `daysSinceInstall` empty: the activity tracker's count. `siteConfigured`
    // false: the site only stands in for one the configuration did not name.
    explicit DesktopSupportRepository(QUrl site = QUrl(QString::fromLatin1(defaultSite)),
        std::function<QCoro::Task<int>()> daysSinceInstall = {}, bool siteConfigured = true);
    ~DesktopSupportRepository();

    static DesktopSupportRepository& instance();
    // nullptr restores the app's repository.
    static void setInstanceForTesting(DesktopSupportRepository* repository);

    static const QList<int>& milestones();
    // The site the configuration's SITE_URL names; none when it names none.
    static std::optional<QUrl> configuredSite();

    // False for the app's repository when the configuration gave no SITE_URL
    // (it then stands on defaultSite); true for a site given explicitly.
    bool isSiteConfigured() const { return _siteConfigured; }

    QUrl statusUrl() const;
    QUrl supportPageUrl() const;

    // GET of the status; true only for 200 with {"available": true}. Every
    // failure answers false; nothing is cached.
    QCoro::Task<bool> checkoutAvailable();
    // The largest milestone reached, when it is above the dismissed one.
    static std::optional<int> dueMilestone(int days, int dismissed);
    QCoro::Task<std::optional<Prompt>> promptMilestone();
    // Keeps the largest milestone shown.
    QCoro::Task<> dismiss(int milestone);

private:
    QUrl _site;
    bool _siteConfigured = true;
    std::function<QCoro::Task<int>()> _daysSinceInstall;
    std::unique_ptr<QNetworkAccessManager> _client;
};
