#pragma once

#include "ui/features/desktop/views/desktop_sidebar.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class Tween;

// Shows one page at a time; a new page cross-fades over the old one.
class CrossFadeStack final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 180;

    explicit CrossFadeStack(QWidget* parent = nullptr);
    // Takes the page; the old page is deleted at once and fades out as a picture.
    void setPage(QWidget* page);
    QWidget* page() const { return _page; }
    bool isFading() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> _page;
    QWidget* _fadeOut;
    QPixmap _oldPicture;
    Tween* _fade;
};

// The desktop window once a place is known: sidebar and one section.
class DesktopShell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int promptDelayMs = 1400;

    explicit DesktopShell(TodayViewModel* viewModel, QWidget* parent = nullptr);
    ~DesktopShell() override;

    DesktopSection section() const { return _section; }
    int preferencesVisits() const { return _preferencesVisits; }
    bool openAtAccount() const { return _openAtAccount; }
    bool supportPromptShown() const { return _supportPromptShown; }
    QWidget* content() const { return _stack->page(); }
    DesktopSidebar* sidebar() const { return _sidebar; }
    CrossFadeStack* stack() const { return _stack; }
    UpdateBanner* updateBanner() const { return _banner; }

    void select(DesktopSection section, bool atAccount = false);
    // Holds an update to offer (none in this build) or drops it.
    void setAvailableUpdate(std::optional<DesktopUpdate> update);

    // The milestone prompt; started once after the first frame.
    QCoro::Task<> maybeShowSupportPrompt();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _startUp();
    void _onWindowClosed();
    void _openSettingsFromWidget();
    QWidget* _content(DesktopSection section);
    QString _contentKey() const;

    QPointer<TodayViewModel> _viewModel;
    DesktopSection _section = DesktopSection::today;
    int _preferencesVisits = 0;
    bool _openAtAccount = false;
    bool _supportPromptShown = false;
    bool _firstFrameSeen = false;
    QString _shownKey;
    DesktopSidebar* _sidebar;
    QVBoxLayout* _column;
    CrossFadeStack* _stack;
    UpdateBanner* _banner = nullptr;
    std::optional<DesktopUpdate> _update;
    // A floating widget's request for Preferences; removed when the shell goes.
    QMetaObject::Connection _floatingPreferencesHandler;
};
