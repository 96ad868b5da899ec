#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

// The phone-style page on which each prayer's notification sound (call to
// prayer, default tone or off) and the call-to-prayer voice are chosen. Every
// change is stored and followed by a forced run of the phone scheduler.
class NotificationSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    using SchedulerRun = std::function<QCoro::Task<>()>;

    explicit NotificationSettingsScreen(QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    bool isPicking() const { return _picking; }
    QString soundFor(const QString& prayer) const { return _settings.value(prayer, QStringLiteral("azan")); }
    QString voice() const { return _voice; }
    std::optional<QString> customFileName() const { return _customFile; }
    static QString labelFor(const QString& value);

    QCoro::Task<> _updateSetting(QString prayer, QString value);
    QCoro::Task<> _setAll(QString value);
    QCoro::Task<> _turnAllOff();
    QCoro::Task<> _pickCustomAzan();
    QCoro::Task<> _resetToDefaultAzan();

    // The forced scheduler run; the phone scheduler unless a test set another.
    static void setSchedulerRunForTesting(SchedulerRun run);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _runScheduler();
    void _toast(const QString& message, bool warning, const QString& glyph, bool crossed = false);
    void _rebuild();
    QWidget* _prayerCard(const QString& prayer);
    QWidget* _voiceCard();
    QWidget* _quickActions();
    // Runs a handler without letting its failure end the process.
    void _handle(QCoro::Task<> task, const QString& what);

    QMap<QString, QString> _settings;
    QString _voice = QStringLiteral("default");
    std::optional<QString> _customFile;
    bool _loading = true;
    bool _picking = false;

    QStackedLayout* _body;
    QWidget* _spinner;
    QWidget* _listContent;
    QVBoxLayout* _list;
};
