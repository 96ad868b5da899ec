#pragma once

#include "ui/core/widgets/glyph_icon.h"

#include <QWidget>

class AppButton;
class QLabel;

// A centred icon, title, message and optional action for an empty list.
class AppEmptyState final : public QWidget {
    Q_OBJECT
public:
    AppEmptyState(const QString& title, const QString& message, const Glyph& icon, AppButton* action = nullptr,
        QWidget* parent = nullptr);

    QLabel* titleLabel() const { return _title; }
    QLabel* messageLabel() const { return _message; }
    GlyphIcon* icon() const { return _icon; }

private:
    void _applyTheme();

    GlyphIcon* _icon;
    QLabel* _title;
    QLabel* _message;
};
