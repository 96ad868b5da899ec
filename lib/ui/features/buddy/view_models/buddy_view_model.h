#pragma once

#include "data/repositories/buddy_repository.h"
#include "engine/change_notifier.h"

#include <QDate>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

// The buddy screen's list of active links.
class BuddyViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    // Without a repository, the registry's.
    explicit BuddyViewModel(std::shared_ptr<BuddyRepository> repository = nullptr);

    bool isLoading() const { return _loading; }
    QList<BuddyLink> links() const { return _links; }

    // A failed load keeps the previous list.
    QCoro::Task<> load();
    QCoro::Task<> revokeLink(QString linkId);

private:
    std::shared_ptr<BuddyRepository> _repository;
    bool _loading = true;
    QList<BuddyLink> _links;
};

// The texts of the buddy and family cards and of the invite screens.
namespace SocialTexts {

// "Mar 1, 2026": English month abbreviation, day without zero, year.
QString linkDate(const QDateTime& time);
// The nickname, else the display name, else `fallback`.
QString shownName(const std::optional<QString>& nickname, const std::optional<QString>& displayName,
    const QString& fallback);
// The "Message" button's text: a question about the highlighted prayer (its
// display name on `today`), else the general reminder.
QString messageText(const std::optional<QString>& nickname, const std::optional<QString>& displayName,
    const std::optional<QString>& highlightedPrayer, QDate today);
// The product web site's invite page, <SITE_URL><path><token>.
QString inviteLink(const QString& path, const QString& token);
QString buddyShareMessage(const QString& token);
QString familyShareMessage(const QString& token);
// The accept screen's sentence for a failed acceptance.
QString acceptErrorText(std::exception_ptr error);

} // namespace SocialTexts
