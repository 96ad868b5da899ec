#pragma once

#include "ui/core/theme/app_theme.h"
#include "ui/features/accounts/views/tap_area.h"

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <functional>

class AppHeaderBand;
class QScrollArea;
class QVBoxLayout;

// What the phone settings, Explore, appearance, support and about pages share.
namespace PhonePageKit {

// The fixed night gradient of their header bands.
QList<QColor> nightGradient();
AppThemeColors colorsOf(const QWidget* widget);
// The English title in the sans face beside a muted Arabic word.
QWidget* sectionLabel(const AppThemeColors& colors, const QString& english, const QString& arabic);
QIcon glyphIcon(const QString& name, const QColor& color, double size = 18);
// Opens the named phone page over `from`'s navigator; answers its result (none without a navigator).
QCoro::Task<QVariant> push(QWidget* from, QString name, QVariant arguments = {});

} // namespace PhonePageKit

// A rounded card in the theme's card colour: the icon on a tinted square, the
// title over the subtitle and a trailing glyph (a chevron unless told otherwise).
class PhoneSettingTile final : public TapArea {
    Q_OBJECT
public:
    PhoneSettingTile(const AppThemeColors& colors, const QString& glyph, const QString& title, const QString& subtitle,
        std::function<void()> onTap, const QString& trailing = QStringLiteral("caret-right"));

    QWidget* trailingArea() const { return _trailing; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppThemeColors _colors;
    QString _glyph;
    QWidget* _trailing;
};

// A rounded panel in the card colour, with an optional outline.
class PhoneCard : public QWidget {
    Q_OBJECT
public:
    explicit PhoneCard(const QColor& fill, const QColor& border = {}, double radius = 16, QWidget* parent = nullptr);
    void setFill(const QColor& fill, const QColor& border = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _fill;
    QColor _border;
    double _radius;
};

// A page of the phone layout: a header band over a scrolling, centred body on
// the theme's background. Subclasses fill the body in `build` and call
// `rebuild` whenever what they show changes; the scroll position is kept.
class PhonePage : public QWidget {
    Q_OBJECT
public:
    PhonePage(const QString& objectName, const QString& title, const QString& subtitle, const QString& watermark,
        QWidget* parent = nullptr);

    AppHeaderBand* header() const { return _header; }
    QScrollArea* scrollArea() const { return _scroll; }
    void rebuild();

protected:
    virtual void build(QVBoxLayout* body, const AppThemeColors& colors) = 0;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Called once from the subclass constructor, when its state is ready.
    void start();
    // From a subclass destructor that may still cause a theme change.
    void stopRebuilding() { _started = false; }

private:
    AppHeaderBand* _header;
    QScrollArea* _scroll;
    QWidget* _body;
    QVBoxLayout* _bodyLayout;
    bool _started = false;
    bool _backChecked = false;
    int _builtWidth = -1;
};
