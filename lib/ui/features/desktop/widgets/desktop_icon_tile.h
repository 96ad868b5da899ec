#pragma once

#include "ui/core/widgets/glyph_icon.h"

#include <QWidget>

// The square glyph tile at the leading edge of onboarding options and
// Preferences rows.
class DesktopIconTile final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopIconTile(Glyph glyph, QWidget* parent = nullptr);

    const Glyph& glyph() const { return _glyph; }
    QSize sizeHint() const override;

    static constexpr int side = 34;
    static constexpr double cornerRadius = 10;
    static constexpr double glyphSize = 20;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph _glyph;
};
