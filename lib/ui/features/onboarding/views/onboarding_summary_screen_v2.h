#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class OnboardingSky;
class QVBoxLayout;
class Tween;

// The last step of the first-run journey under the night sky: what was set up,
// tomorrow's Fajr, and "Begin", which finishes the journey and opens the splash
// with nothing left below it.
class OnboardingSummaryScreenV2 final : public QWidget {
    Q_OBJECT
public:
    // Tomorrow's Fajr for a place and a date; the prayer times repository's by default.
    using FetchFajr = std::function<QCoro::Task<std::optional<QDateTime>>(QString city, QString country, QDate date)>;

    explicit OnboardingSummaryScreenV2(QWidget* parent = nullptr);
    OnboardingSummaryScreenV2(FetchFajr fetchFajr, QWidget* parent);

    // The calendar day after `now`'s local date (not now + 24 h, which misses
    // or repeats a day across a clock change).
    static QDate tomorrowOf(const QDateTime& now);

    bool isLoading() const { return _loading; }
    bool isStarting() const { return _starting; }
    QString greeting() const;
    // The rows shown, as "label: value".
    QStringList rows() const;
    std::optional<QString> fajrText() const { return _fajrText; }
    // "Today" or "Tomorrow": the local day that Fajr falls on.
    QString fajrDay() const { return _fajrDay; }

    QCoro::Task<> load();
    QCoro::Task<> begin();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _build();
    void _applyReveal();

    // The groups that fade in, each over its share of the reveal.
    struct Staged {
        QPointer<QWidget> widget;
        double begin;
        double end;
    };
    QList<Staged> _staged;

    FetchFajr _fetchFajr;
    OnboardingSky* _sky;
    QWidget* _content;
    QVBoxLayout* _column;
    Tween* _reveal;
    bool _loading = true;
    bool _starting = false;
    std::optional<QString> _city;
    std::optional<QString> _country;
    std::optional<QString> _methodName;
    bool _isFemale = false;
    bool _cycleTracking = false;
    std::optional<QString> _fajrText;
    QString _fajrDay = QStringLiteral("Tomorrow");
    QWidget* _begin = nullptr;
};
