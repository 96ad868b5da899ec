#pragma once

#include "providers/theme_provider.h"
#include "ui/core/theme/app_theme.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/widgets/glyph_icon.h"

#include <QList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

// The building blocks of the Preferences page: groups of rows in a card, the
// offset stepper, the per-prayer chip and the appearance tiles.
namespace SettingsUi {

// One row: icon tile, title over subtitle, trailing controls, optional body.
class Row final : public QWidget {
    Q_OBJECT
public:
    Row(const Glyph& glyph, const QString& title, const QString& subtitle, const QList<QWidget*>& trailing,
        QWidget* body = nullptr, QWidget* parent = nullptr);
    QString title() const { return _title; }

private:
    QString _title;
};

// A titled card of rows with dividers under the row text, or of one padded child.
class Group final : public QWidget {
    Q_OBJECT
public:
    static constexpr int dividerInset = 66;

    Group(const QString& title, const QList<Row*>& rows, QWidget* parent = nullptr);
    Group(const QString& title, QWidget* child, QWidget* parent = nullptr);
    QString title() const { return _title; }
    QList<Row*> rows() const { return _rows; }

private:
    QWidget* _eyebrow(const QString& title);

    QString _title;
    QList<Row*> _rows;
};

// Adds a control under a label or a subtitle: one that does not grow keeps its
// width at the left, so it does not narrow the column.
void addControl(QBoxLayout* column, QWidget* control);

// A label set above a control inside a child group.
QLabel* fieldLabel(const QString& text, const DesktopPalette& palette);

// "+5", "0", "-3".
QString offsetText(int minutes);

// One prayer's offset: label, minus, value, plus, in a pill.
class OffsetStepper final : public QWidget {
    Q_OBJECT
public:
    OffsetStepper(const QString& label, int value, std::function<void(int delta)> onChange, QWidget* parent = nullptr);
    void setValue(int value);
    int value() const { return _value; }
    QWidget* minusButton() const { return _minus; }
    QWidget* plusButton() const { return _plus; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _apply();

    QString _label;
    int _value;
    QLabel* _valueLabel;
    QWidget* _minus;
    QWidget* _plus;
};

// A selectable control that answers a click released inside it; without
// `onTap` it is inactive and shows no click cursor.
class SelectableTile : public QWidget {
    Q_OBJECT
public:
    bool isSelected() const { return _selected; }
    bool isInteractive() const { return static_cast<bool>(_onTap); }

protected:
    // Read by assistive technology as `accessibleName` with its selected state.
    SelectableTile(const QString& accessibleName, bool selected, std::function<void()> onTap, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _selected;
    bool _pressed = false;
    std::function<void()> _onTap;
};

// One prayer's alert switch as a pill.
class PrayerToggleChip final : public SelectableTile {
    Q_OBJECT
public:
    PrayerToggleChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
};

// A miniature window in the light, dark or split look.
class ThemeTile final : public SelectableTile {
    Q_OBJECT
public:
    ThemeTile(ThemeMode mode, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {136, 84 + 8 + 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeMode _mode;
};

// A colour theme drawn in its own desktop palette, with its name below.
class ColorThemeTile final : public SelectableTile {
    Q_OBJECT
public:
    ColorThemeTile(const AppTheme& theme, bool isDark, bool selected, std::function<void()> onTap,
                   QWidget* parent = nullptr);
    QSize sizeHint() const override { return {116, 60 + 5 + 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppTheme _theme;
    DesktopPalette _preview;
};

} // namespace SettingsUi
