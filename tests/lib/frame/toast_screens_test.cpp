/*
 * Renders toasts over a sample desktop page in a light and a dark theme and saves a screenshot of
 * each. Every shot builds its own theme provider and window, shows the toast, jumps its entrance
 * to the end and only then captures. Text, colour and position are checked as well, so a picture
 * of the wrong state does not pass.
 */
#include "ui/core/widgets/toast_service.h"
#include "engine/slide_transition_wrapper.h"
#include "providers/theme_provider.h"
#include "support/screenshot.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/desktop/desktop_design.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window in the palette's base colour with a desktop page under the toast.
class Backdrop final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), DesktopPalette::of(this).base);
    }
};

QIcon whiteGlyph(const QString& name)
{
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph{name}, GlyphStyle::fill, 18, Qt::white, 2)));
}

// One picture to take. primaryColour selects the theme's own primary colour; otherwise a fixed
// green is used, whatever the theme.
struct ToastShot {
    const char* name;
    ThemeMode mode;
    const char* message;
    const char* glyph;
    bool primaryColour;
};

const ToastShot kToastShots[] = {
    {"toast_success_light", ThemeMode::light, "Cycle tracking enabled. Streak freezes during cycle.", "check-circle", false},
    {"toast_primary_dark", ThemeMode::dark,
        "Reminders are on. You will hear an alert before each prayer window closes, every day.", "check-circle", true},
};

class ToastScreens : public ::testing::Test {
protected:
    // Runs once before the tests: the fonts must be registered before any text is laid out, and
    // motion is off so the page is drawn at rest.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
    void TearDown() override { ToastService::_remove(); }
};

} // namespace

TEST_F(ToastScreens, AToastOverADesktopPage)
{
    for (const ToastShot& s : kToastShots) {
        // Declared before the window so that it is destroyed after the widgets that use it.
        DesktopThemeProvider provider;
        // Delivers events already queued for the provider, so none of them runs after the mode is
        // chosen below.
        QCoreApplication::sendPostedEvents(&provider);
        provider.setThemeMode(s.mode);

        Backdrop window;
        // Must come before the palette lookup, which finds its colours through the window.
        ThemeProvider::provide(&window, &provider);
        const DesktopPalette palette = DesktopPalette::of(&window);
        auto* title = new QLabel(QStringLiteral("Preferences"));
        StyledText::apply(title, TextStyle{AppFonts::instrumentSerif, 44, 400}, palette.text);
        auto* note = new QLabel(QStringLiteral("Alerts ring at each prayer time; reminders come before a window closes."));
        note->setWordWrap(true);
        StyledText::apply(note, TextStyle{AppFonts::inter, 14, 400}, palette.text2);
        auto* page = new DesktopCard(note);
        // The layout hands the title and card to the window, which deletes them at the end of each
        // pass.
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(40, 40, 40, 40);
        column->setSpacing(20);
        column->addWidget(title);
        column->addWidget(page);
        column->addStretch();
        window.resize(900, 560);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();

        const QColor colour = s.primaryColour ? provider.colors().primary : QColor::fromRgba(0xFF2E7D32u);
        ToastService::show(page, QString::fromUtf8(s.message), colour, whiteGlyph(QString::fromLatin1(s.glyph)));
        CustomToast* toast = ToastService::currentToast();
        ASSERT_NE(toast, nullptr) << s.name;
        auto* entry = qobject_cast<SlideTransitionWrapper*>(toast->parentWidget());
        ASSERT_NE(entry, nullptr);
        // The animation may be absent; if there is one, the card would otherwise be captured off
        // its final place.
        if (entry->animation())
            entry->animation()->setCurrentTime(SlideTransitionWrapper::durationMs);

        const QString path = saveScreenshot(&window, QString::fromLatin1(s.name));
        // QFileInfo reports size 0 for a missing file, so this catches both a failed save and an
        // empty image.
        EXPECT_GT(QFileInfo(path).size(), 0) << s.name;
        EXPECT_EQ(toast->message(), QString::fromUtf8(s.message));
        EXPECT_EQ(toast->color(), colour);
        // Mapped to window coordinates, because the toast's own position is relative to its
        // wrapper.
        const QRect card(toast->mapTo(&window, QPoint(0, 0)), toast->size());
        EXPECT_TRUE(window.rect().contains(card)) << s.name;
        EXPECT_EQ(window.childAt(card.center()), toast) << s.name;
    }
}
