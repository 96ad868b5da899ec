#pragma once

#include "ui/core/theme/app_theme.h"
#include "ui/core/theme/text_style.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class GlyphIcon;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// Pieces the buddy and family screens share.
namespace SocialViews {

// A label in a text style and colour (wrapping when `wrap`).
QLabel* text(const QString& text, const TextStyle& style, const QColor& color, bool wrap = true);
// A scrolling column on the theme background; `column` receives its rows.
QScrollArea* scrollingColumn(QVBoxLayout** column);
// Scrolls `area` over 400 ms until `card` sits a tenth of the way down.
void scrollToCard(QScrollArea* area, QWidget* card);
// A glyph in one colour role of the theme it ends up under.
GlyphIcon* themedIcon(const QString& glyph, QColor AppThemeColors::*role, double size = 22);
// What a feature that needs an account shows when nobody is signed in:
// "Sign in required" with a "Sign In" button that opens the sign-in sheet
// (disabled, saying why, when this install cannot sign in); without a backend
// at all, "<feature> is not set up on this computer." and nothing to press.
QWidget* signInRequired(const QString& feature, const QString& reason);
// The same decision for a page's own controls: why a signed-out or unconfigured
// viewer cannot act here; empty when signed in.
QString accountBlockedReason(const QString& feature, const QString& signedOutReason);

// The rename dialog of a buddy or family card: the trimmed text (empty removes
// the nickname), or none when cancelled.
QCoro::Task<std::optional<QString>> askNickname(QWidget* context, QString title, std::optional<QString> current,
    QString hint);

} // namespace SocialViews

// A card frame: a 2-pixel border in the primary colour, radius 16, when highlighted.
class HighlightFrame final : public QWidget {
    Q_OBJECT
public:
    HighlightFrame(QWidget* child, bool highlighted, QWidget* parent = nullptr);
    bool isHighlighted() const { return _highlighted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _highlighted;
};

// The invite page of both features: explains, generates a code, then shows it
// with "Share" and "Copy Code".
class InviteCodeScreen final : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString before;
        QString after;
        std::function<QString(const QString& token)> shareMessage;
    };
    using Generator = std::function<QCoro::Task<QString>()>;

    InviteCodeScreen(Texts texts, Generator generate, QWidget* parent = nullptr);

    bool isBusy() const { return _busy; }
    const QString& token() const { return _token; }
    AppButton* generateButton() const { return _generate; }

    // Ignored while a generation runs.
    QCoro::Task<> generate();
    void share();
    void copyCode();

private:
    void _rebuild();

    Texts _texts;
    Generator _generator;
    bool _busy = false;
    QString _token;
    QVBoxLayout* _column;
    AppButton* _generate = nullptr;
};
