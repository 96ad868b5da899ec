#pragma once

#include "ui/core/theme/app_theme.h"
#include "ui/core/widgets/glyph_icon.h"

#include <QWidget>

#include <functional>

class AppSwitch;

// A card row of a settings page: an icon on a tinted square, the title over a
// subtitle, then a switch, or a chevron when the row leads to another page.
class SettingsTile final : public QWidget {
    Q_OBJECT
public:
    static SettingsTile* toggle(const AppThemeColors& colors, const QString& icon, const QString& title,
        const QString& subtitle, bool value, std::function<void(bool)> onChanged,
        GlyphStyle iconStyle = GlyphStyle::regular);
    // The whole row answers a click.
    static SettingsTile* link(const AppThemeColors& colors, const QString& icon, const QString& title,
        const QString& subtitle, std::function<void()> onTap);

    // The switch of a toggle row; none on a link.
    AppSwitch* toggleSwitch() const { return _switch; }
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SettingsTile(const AppThemeColors& colors, const QString& icon, GlyphStyle iconStyle, const QString& title,
        const QString& subtitle, QWidget* trailing);

    AppThemeColors _colors;
    QString _icon;
    GlyphStyle _iconStyle;
    AppSwitch* _switch = nullptr;
    std::function<void()> _onTap;
};
