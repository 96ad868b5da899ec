#pragma once

#include "data/repositories/travel_mode_local_storage.h"
#include "ui/features/travel/view_models/travel_guide.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppHeaderBand;
class QScrollArea;
class QVBoxLayout;
class TravelModeRepository;
class TravelModeViewModel;

// The travel mode page: the distance from home with the shortening threshold,
// and a guide that walks a fixed tree of questions and answers as a chat.
class TravelModeScreen final : public QWidget {
    Q_OBJECT
public:
    // Opens the home picker from `current` and answers the chosen home; none when the user went back.
    using HomePicker =
        std::function<QCoro::Task<std::optional<HomeLocation>>(QWidget* page, std::optional<HomeLocation> current)>;

    struct ChatMessage {
        QString text;
        bool isBot = true;
        QList<QAOption> options;
    };

    static constexpr QRgb eligibleGreen = 0xFF2E7D32;
    static constexpr QRgb notYetAmber = 0xFFF57F17;

    // The registry's repository and the map picker unless others are given.
    explicit TravelModeScreen(std::shared_ptr<TravelModeRepository> repository = {}, HomePicker picker = {},
                              QWidget* parent = nullptr);

    TravelModeViewModel* viewModel() const { return _viewModel; }
    const QList<ChatMessage>& messages() const { return _messages; }
    QString madhab() const { return _madhab; }
    std::optional<double> distanceKm() const { return _distanceKm; }
    bool isChecking() const { return _isChecking; }
    bool hasHome() const { return _hasHome; }

    QCoro::Task<> _loadPreferences();
    QCoro::Task<> _checkDistance();
    QCoro::Task<> _openHomePicker();
    QCoro::Task<> _chooseMadhab(QString madhab);
    void _onOptionTap(const QAOption& option);
    void _restart();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuildHeader();
    void _rebuildCard();
    void _rebuildChat();
    void _scrollToEndLater();

    TravelModeViewModel* _viewModel;
    HomePicker _picker;
    AppHeaderBand* _header;
    QWidget* _card;
    QVBoxLayout* _cardLayout;
    QScrollArea* _scroll;
    QWidget* _chat;
    QVBoxLayout* _chatLayout;

    QString _madhab;
    QList<ChatMessage> _messages;
    std::optional<double> _distanceKm;
    bool _isChecking = false;
    bool _hasHome = false;
    QString _homeLabel;
    std::optional<double> _homeLat;
    std::optional<double> _homeLng;
    bool _started = false;
};
