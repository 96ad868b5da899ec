#pragma once

#include "screens/phone_page_kit.h"
#include "ui/features/donate/services/donation_provider.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

// The invitation to give voluntary charity towards the app's running costs:
// testimonials, the donation options of the provider, a rotating card of
// quotes on charity and why support is needed. A donation unlocks nothing.
// Its timers run only while the page is shown.
class DonateScreen final : public PhonePage {
    Q_OBJECT
public:
    static constexpr qint64 quoteIntervalMs = 8000;
    static constexpr qint64 quoteFadeMs = 600;
    static constexpr int pageFadeMs = 800;
    static constexpr qint64 reviewScrollMs = 50;
    static constexpr int reviewScrollStep = 2;

    struct Quote {
        QString arabic;
        QString translation;
        QString reference;
    };

    struct Services {
        std::shared_ptr<DonationProvider> provider;
        std::function<QCoro::Task<QList<DonationReview>>()> reviews;
        static Services app();
    };

    explicit DonateScreen(QWidget* parent = nullptr);
    DonateScreen(Services services, QWidget* parent);
    ~DonateScreen() override;

    static const QList<Quote>& quotes();

    bool isLoadingProducts() const { return _isLoadingProducts; }
    bool isLoadingReviews() const { return _isLoadingReviews; }
    bool isPurchasing() const { return _isPurchasing; }
    const QList<DonationOption>& monthlyOptions() const { return _monthlyOptions; }
    const QList<DonationOption>& oneTimeOptions() const { return _oneTimeOptions; }
    const std::optional<DonationOption>& selectedOption() const { return _selectedOption; }
    const QList<DonationReview>& reviews() const { return _reviews; }
    int currentQuoteIndex() const { return _currentQuoteIndex; }
    bool timersRunning() const { return _quoteTimer != 0 || _reviewTimer != 0; }
    // The body's opening fade and the quote card's cross-fade while they run
    // (tests drive them with setCurrentTime); none when settled or with motion off.
    QVariantAnimation* pageFade() const { return _pageFade; }
    QVariantAnimation* quoteFade() const { return _quoteFade; }
    // The opacity of the quote card's content as drawn now.
    double quoteOpacity() const;
    QString donateLabel() const;
    // Why the donate button cannot act now (empty when it can).
    QString donateBlockedReason() const;
    // "Donations are not set up on this computer."
    static QString notSetUpText();
    QString footerNote() const;
    QScrollArea* reviewStrip() const { return _reviewStrip; }

    QCoro::Task<> fetchProducts();
    QCoro::Task<> fetchReviews();
    void selectOption(const DonationOption& option);
    QCoro::Task<> donate();

protected:
    void build(QVBoxLayout* body, const AppThemeColors& colors) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _shouldRun() const;
    void _startTimers();
    void _stopTimers();
    void _cycleQuote();
    void _showNextQuote();
    void _setQuoteOpacity(double opacity);
    void _autoScrollReviews();

    Services _services;
    bool _isPurchasing = false;
    QList<DonationOption> _monthlyOptions;
    QList<DonationOption> _oneTimeOptions;
    std::optional<DonationOption> _selectedOption;
    bool _isLoadingProducts = true;
    QList<DonationReview> _reviews;
    bool _isLoadingReviews = false;
    int _currentQuoteIndex = 0;
    QPointer<QVariantAnimation> _pageFade;
    QPointer<QVariantAnimation> _quoteFade;
    bool _opened = false;
    quint64 _quoteTimer = 0;
    quint64 _reviewTimer = 0;
    QScrollArea* _reviewStrip = nullptr;
    QPointer<QWidget> _quoteCard;
    double _quoteOpacity = 1;
    QObject* _watchedWindow = nullptr;
};
