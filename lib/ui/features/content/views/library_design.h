#pragma once

#include "domain/models/library_trail.h"
#include "ui/core/theme/text_style.h"
#include "ui/features/accounts/views/tap_area.h"

#include <QColor>
#include <QWidget>

#include <functional>

struct AppThemeColors;
class QLabel;

// The colour nearest the theme's primary that reads on both the page and the
// cards (contrast 4.5 or more); the primary text colour when none does.
QColor libraryAccent(const AppThemeColors& colors);
// `ink` when it reads (4.5:1) on every one of `grounds`, else the nearest step from it toward
// `towards` that does (`towards` itself at worst).
QColor libraryReadable(const QColor& ink, const QList<QColor>& grounds, const QColor& towards);
// The page's secondary text colour made readable on the page, its cards, the header band and
// the primary-tinted cards.
QColor librarySecondaryText(const AppThemeColors& colors);
// Poppins at a line height of 1.5.
TextStyle libraryText(const QColor& color, double size, int weight = 400);
// Black or white, whichever reads on a filled button of this colour.
QColor libraryButtonText(const QColor& background);

// A section's title with an optional control at its end, 12 above what follows.
class LibrarySectionHeading final : public QWidget {
    Q_OBJECT
public:
    explicit LibrarySectionHeading(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QLabel* title() const { return _title; }

private:
    QLabel* _title;
};

// A reading trail's card: its Arabic title large and faint behind, its title,
// description and an "Explore trail" button that wraps under the text when the
// card is narrow.
class LibraryTrailCard final : public TapArea {
    Q_OBJECT
public:
    LibraryTrailCard(LibraryTrail trail, std::function<void()> onTap, QWidget* parent = nullptr);
    // Whether the button sits on a line of its own at the current width.
    bool buttonWrapped() const { return _wrapped; }
    TapArea* button() const { return _button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _style();
    void _arrange();

    LibraryTrail _trail;
    QLabel* _title;
    QLabel* _description;
    QLabel* _passages;
    TapArea* _button;
    QWidget* _line;
    bool _wrapped = false;
};
