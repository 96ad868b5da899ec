#pragma once

#include "domain/models/prayer_day_record.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CalculationMethodCard;
class DesktopButton;
class QStackedLayout;
class QVBoxLayout;

// Today's five prayer times of a place under every calculation method, to
// compare and keep one. In a dialog it closes with true once a method is
// stored; as an onboarding step it hands over to the onboarding summary.
class CalculationMethodSelectionScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize dialogSize{700, 650};

    // Builds the onboarding summary page pushed after a choice in the step
    // form; none leaves the step in place.
    using SummaryFactory = std::function<QWidget*()>;
    static void setOnboardingSummaryFactory(SummaryFactory factory);
    static const SummaryFactory& onboardingSummaryFactory();

    CalculationMethodSelectionScreen(QString city, QString country, bool dialog, QWidget* parent = nullptr);

    const QString& city() const { return _city; }
    const QString& country() const { return _country; }
    bool isDialog() const { return _dialog; }
    bool isLoading() const { return _loading; }
    bool hasError() const { return _error.has_value(); }
    const QList<PrayerDayRecord>& records() const { return _records; }
    std::optional<int> selectedMethod() const { return _selected; }
    // The method ids of the cards shown, in order, and the one drawn as selected.
    QList<int> cardMethods() const;
    std::optional<int> highlightedCard() const;

    // Loads the comparison again (at start and on "Try again").
    QCoro::Task<> loadComparison();
    // Marks a card's method as chosen; nothing is stored yet.
    void selectMethod(int methodId);
    // "Use this method": stores the method with the place, clears the place's
    // cached days and closes (dialog) or moves on (onboarding).
    QCoro::Task<> _selectMethod(int methodId);

    // The method id a comparison record carries; none without one.
    static std::optional<int> methodOf(const PrayerDayRecord& record);
    // A record's time as a card shows it, in the desktop clock's format.
    static QString timeText(const QString& isoTime);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _build();
    void _rebuildBody();
    QWidget* _errorView();
    QWidget* _listView();
    void _useSelected();

    QString _city;
    QString _country;
    bool _dialog;
    QList<PrayerDayRecord> _records;
    bool _loading = true;
    std::optional<int> _selected;
    std::optional<QString> _error;
    quint64 _generation = 0;

    QVBoxLayout* _bodyHost = nullptr;
    QPointer<QWidget> _body;
    DesktopButton* _useButton = nullptr;
    QList<QPointer<CalculationMethodCard>> _cards;
};

// Shows the comparison for the place in a 700 by 650 dialog; true when a
// method was chosen, none when the dialog was closed otherwise.
QCoro::Task<std::optional<bool>> showCalculationMethodDialog(QWidget* context, QString city, QString country);
