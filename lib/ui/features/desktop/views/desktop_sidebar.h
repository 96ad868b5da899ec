#pragma once

#include "data/services/hijri_cache_service.h"
#include "ui/features/desktop/view_models/desktop_profile.h"
#include "ui/core/widgets/block_accessibility.h"
#include "ui/core/widgets/glyph_icon.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ColorTween;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TodayViewModel;

// The sections of the desktop window, in sidebar order.
enum class DesktopSection { today, hijriCalendar, support, settings };

// The shortcut hint the platform shows beside a section ("Ctrl+1", "Ctrl+,").
QString desktopSectionHint(DesktopSection section);

// The product's mark: a crescent over a star, tinted one colour.
class DesktopLogoMark final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopLogoMark(int size, QColor color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return _color; }
    QSize sizeHint() const override { return {_size, _size}; }

    // #F3E6C8 in dark mode, the palette's text colour in light mode.
    static QColor tintFor(bool isDark, const QColor& paletteText);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _size;
    QColor _color;
};

// One navigation row: glyph, label, shortcut hint; a button to assistive technology.
class SidebarNavItem final : public QWidget, public AccessibleBlock {
    Q_OBJECT
public:
    SidebarNavItem(const Glyph& glyph, const QString& label, const QString& hint, std::function<void()> onTap,
        QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    bool isHovered() const { return _hovered; }
    QString label() const { return _label; }
    QString hint() const { return _hint; }
    // The label as painted at the current width (elided when it has no room).
    QString shownLabel() const;

    QSize sizeHint() const override { return {200, 38}; }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor _backgroundTarget() const;
    QRectF _labelRect(double hintWidth) const;

    Glyph _glyph;
    QString _label;
    QString _hint;
    std::function<void()> _onTap;
    bool _selected = false;
    bool _hovered = false;
    ColorTween* _background;
};

// The account row at the foot of the sidebar: the signed-in user, or "Not
// signed in". It loads the profile when made and again on every change of the
// sign-in state.
class SidebarAccountRow final : public QWidget, public AccessibleBlock {
    Q_OBJECT
public:
    explicit SidebarAccountRow(std::function<void()> onTap, QWidget* parent = nullptr);

    // The line under "Not signed in": where to sign in, or that sign-in is not set up here.
    static QString signedOutDetail(bool signInSetUp);

    QString title() const;
    QString detail() const;
    const std::optional<DesktopProfile>& profile() const { return _profile; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void accessiblePress() override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<> _load();
    void _show(const std::optional<DesktopProfile>& profile);

    std::function<void()> _onTap;
    std::optional<DesktopProfile> _profile;
    QHBoxLayout* _row;
    QWidget* _avatar = nullptr;
    QLabel* _title;
    QLabel* _detail;
};

// Today's Hijri date in the sidebar; takes no space without one.
class HijriTodayCard final : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString day;
        QString month;
        QString yearLine; // "1447 AH · Wednesday"
        QString arabic; // empty outside months 1 to 12
        bool operator==(const Texts&) const = default;
    };
    static Texts textsFor(const HijriDateInfo& info, QDate today);

    explicit HijriTodayCard(TodayViewModel* viewModel, QWidget* parent = nullptr);
    const std::optional<Texts>& texts() const { return _texts; }

private:
    void _refresh(bool force);

    QPointer<TodayViewModel> _viewModel;
    std::optional<HijriDateInfo> _shown;
    bool _built = false;
    std::optional<Texts> _texts;
    QWidget* _content = nullptr;
};

// A newer release to offer; nothing in this build produces one.
struct DesktopUpdate {
    QString version;
    QUrl downloadUrl;
};

// The notice above the content while an update is held.
class UpdateBanner final : public QWidget {
    Q_OBJECT
public:
    UpdateBanner(const DesktopUpdate& update, std::function<void()> onDismiss, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Opens an update's download address in the browser; reports nothing.
class WindowsUpdateService {
public:
    static void openInstaller(const DesktopUpdate& update);
};

// The fixed column at the left of the shell.
class DesktopSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 232;
    // The column grows with a text size above the standard one, so its labels keep their room.
    static int widthFor(double textScale);

    DesktopSidebar(TodayViewModel* viewModel, std::function<void(DesktopSection)> onSelect,
        std::function<void()> onAccount, QWidget* parent = nullptr);

    // Marks the item and makes a new account row (the row lives for one section).
    void setSection(DesktopSection section);
    SidebarNavItem* item(DesktopSection section) const;
    SidebarAccountRow* accountRow() const { return _accountRow; }
    HijriTodayCard* hijriCard() const { return _hijriCard; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> _onAccount;
    QList<QPair<DesktopSection, SidebarNavItem*>> _items;
    HijriTodayCard* _hijriCard;
    QVBoxLayout* _accountSlot;
    SidebarAccountRow* _accountRow = nullptr;
};
