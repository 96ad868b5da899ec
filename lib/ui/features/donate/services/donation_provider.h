#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class BackendClient;
class DesktopSupportRepository;
class UrlLauncher;

// One donation the provider offers; a donation unlocks nothing.
struct DonationOption {
    QString id;
    QString label;
    QString description;
    bool operator==(const DonationOption&) const = default;
};

struct DonationOfferings {
    QList<DonationOption> monthly;
    QList<DonationOption> oneTime;
};

// Where the donation options come from and how a checkout runs.
class DonationProvider {
public:
    virtual ~DonationProvider() = default;
    // Whether this install was given what the provider needs; when not, nothing is asked of it.
    virtual bool isSetUp() const { return true; }
    // Failures reach the caller.
    virtual QCoro::Task<DonationOfferings> offerings() = 0;
    // True once the checkout was handed over (for the web: the browser took the page).
    virtual QCoro::Task<bool> checkout(DonationOption option) = 0;
};

// Donations on the product's web site: while its status says checkout is
// available, "Monthly" and "One-time"; either opens the https support page.
class WebDonationProvider final : public DonationProvider {
public:
    // Null: the app's repository and launcher.
    explicit WebDonationProvider(DesktopSupportRepository* repository = nullptr, UrlLauncher* launcher = nullptr);

    // Only with a web site given by the configuration: the built-in address is no donation page of this install.
    bool isSetUp() const override;
    QCoro::Task<DonationOfferings> offerings() override;
    QCoro::Task<bool> checkout(DonationOption option) override;

private:
    DesktopSupportRepository& _repository() const;
    UrlLauncher& _launcher() const;

    DesktopSupportRepository* _repositoryOverride;
    UrlLauncher* _launcherOverride;
};

// A row of `feedback` shown as a testimonial.
struct DonationReview {
    std::optional<QString> name;
    std::optional<QString> message;
    bool operator==(const DonationReview&) const = default;

    static constexpr int limit = 20;
    // "Anonymous" for no name; a name as stored otherwise (blanks included).
    QString shownName() const;
    // The first code point of each of the first two single-space pieces of the
    // trimmed name, upper-cased; an empty piece adds nothing.
    static QString initials(const QString& shownName);
};

// Up to 20 rows of `feedback` of the types "praise" and "general", in the
// backend's order. Failures reach the caller.
QCoro::Task<QList<DonationReview>> fetchDonationReviews(BackendClient& client);
