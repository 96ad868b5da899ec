#pragma once

#include "ui/features/desktop/services/windows_floating_widget_service.h"
#include "ui/features/desktop/view_models/settings_view_model.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class DesktopPage;
class QScrollArea;
class TodayViewModel;

namespace SettingsUi {
class Group;
class OffsetStepper;
} // namespace SettingsUi

// The Preferences section: every setting of the desktop app on one scrolling
// page. A new page is built for every visit, so each visit reads the store
// again; with `atAccount` it scrolls the Account group into view after each
// completed load.
class SettingsScreen final : public QWidget {
    Q_OBJECT
public:
    // Bodies at least this wide hold two columns.
    static constexpr int twoColumnWidth = 980;
    // The text-size steps.
    static const QList<double>& textSizes();
    // The step nearest to a scale; a tie goes to the smaller step.
    static double nearestTextSize(double scale);

    explicit SettingsScreen(TodayViewModel* today, bool atAccount = false,
                            SettingsServices services = SettingsServices::app(), QWidget* parent = nullptr);
    ~SettingsScreen() override;

    SettingsViewModel& viewModel() { return *_model; }
    DesktopPage* page() const { return _page; }
    QScrollArea* scrollArea() const;
    bool hasTwoColumns() const { return _twoColumns; }
    // The groups in reading order of the current layout, left column first.
    QList<SettingsUi::Group*> groups() const;
    QWidget* accountGroup() const { return _accountGroup; }
    QWidget* statusCard() const { return _statusCard; }
    // A floating desktop widget's state as this page knows it; the default state
    // for a kind it holds none of. The page shows none of them.
    WindowsWidgetState widgetState(WindowsDesktopWidget kind) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const WindowsWidgetStates _widgetStates;
    // What decides the widget tree; the offsets are updated in place.
    struct Shape {
        SettingsValues values;
        std::optional<bool> launchAtLogin;
        bool busy = false;
        std::optional<QString> status;
        bool statusIsError = false;
        bool twoColumns = false;
        AccountCardState account;
        bool operator==(const Shape&) const = default;
    };
    Shape _currentShape() const;
    void _refresh();
    void _rebuild();
    QWidget* _buildContent();
    QWidget* _accountGroupView();
    QWidget* _locationGroup();
    QWidget* _prayerTimesGroup();
    QWidget* _remindersGroup();
    QWidget* _menuBarGroup();
    QWidget* _appearanceGroup();
    void _scrollToAccount();

    SettingsViewModel* _model;
    bool _atAccount;
    DesktopPage* _page;
    QWidget* _body;
    QWidget* _content = nullptr;
    QPointer<QWidget> _accountGroup;
    QPointer<QWidget> _statusCard;
    QMap<QString, QPointer<SettingsUi::OffsetStepper>> _steppers;
    std::optional<Shape> _shape;
    QString _announcedStatus;
    bool _twoColumns = false;
    bool _rebuildQueued = false;
};
