/*
 * Feeds a text containing markup to the shared widgets and checks that their labels show it
 * literally. QLabel guesses the format of its text by default, so a string that looks like HTML
 * would be rendered unless the widget turns the guess off. The fixture supplies a root widget with
 * a theme provider, and labelsRenderingMarkup lists the labels that would still render the probe,
 * so an empty list is a pass.
 */
#include "design_test_support.h"
#include "providers/theme_provider.h"
#include "support/markup_probe.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/app_list_tile.h"
#include "ui/core/widgets/app_screen.h"
#include "ui/core/widgets/desktop_page.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/styled_text.h"

#include <QLabel>
#include <QTest>

#include <functional>

namespace {

class PlainTextTest : public DesignTest {
protected:
    void SetUp() override
    {
        // The provider is a child of _root and goes with it. Events posted to it are delivered
        // before widgets get to use it.
        _provider = new ThemeProvider(&_root);
        QCoreApplication::sendPostedEvents(_provider);
        ThemeProvider::provide(&_root, _provider);
        _root.resize(420, 800);
    }
    QWidget _root;
    ThemeProvider* _provider = nullptr;
};

} // namespace

// Every text the shared building blocks take may be a user's, a pack's or the network's.
TEST_F(PlainTextTest, SharedBuildingBlocksShowMarkupAsWritten)
{
    const QString& m = markupProbe;
    const struct {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
    } cases[] = {
        { "styled label", [&](QWidget*) { return StyledText::label(m, AppTypography::bodyMedium()); } },
        { "styled apply", [&](QWidget*) {
             // The label gets its text before the style, as callers may do, so apply has to change
             // the format of a label that is already filled.
             auto* label = new QLabel(m);
             StyledText::apply(label, AppTypography::bodyMedium());
             return static_cast<QWidget*>(label);
         } },
        { "dialog", [&](QWidget* window) {
             return static_cast<QWidget*>(new AppDialog(m, new QLabel(m), { new AppButton(m) }, window));
         } },
        { "header band", [&](QWidget*) { return static_cast<QWidget*>(new AppHeaderBand(m, m, { Qt::black, Qt::white })); } },
        { "list tile", [&](QWidget*) { return static_cast<QWidget*>(new AppListTile(m, m, nullptr)); } },
        { "empty state", [&](QWidget*) {
             return static_cast<QWidget*>(new AppEmptyState(m, m, Glyph::named(QStringLiteral("book"))));
         } },
        { "screen", [&](QWidget*) { return static_cast<QWidget*>(new AppScreen(m, new QWidget)); } },
        { "desktop page", [&](QWidget*) {
             // The eyebrow is set after construction and needs the same care as the constructor's
             // texts.
             auto* page = new DesktopPage(m, m, new QWidget);
             page->setEyebrow(m);
             return static_cast<QWidget*>(page);
         } },
        { "offline message", [&](QWidget*) { return static_cast<QWidget*>(new OfflineAnimation({}, m, m)); } },
        { "onboarding step", [&](QWidget*) {
             return static_cast<QWidget*>(new OnboardingStepScaffold(0.5, 1, 3, m, m, new QWidget));
         } },
    };
    for (const auto& c : cases) {
        // Makers that ignore the window argument return a widget without a parent; it is placed
        // under _root so that it sits below the provided theme like the others.
        QWidget* made = c.make(&_root);
        if (!made->parent())
            made->setParent(&_root);
        EXPECT_EQ(labelsRenderingMarkup(made), QStringList()) << c.name;
        // Deleting a child also removes it from _root, so a case starts without the widgets of the
        // one before.
        delete made;
    }
}

TEST_F(PlainTextTest, ConfirmShowsTheNamesInItsTitleAndMessageAsWritten)
{
    // The dialog is created inside confirm, so the test has to find it among the children of
    // _root. The probe is used in the title and in the message because both may contain names.
    _root.show();
    auto asked = AppDialog::confirm(&_root, QStringLiteral("Delete \"%1\"?").arg(markupProbe), markupProbe,
        QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    auto* dialog = _root.findChild<AppDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelsRenderingMarkup(dialog), QStringList());
    // Answers the question with no, so that it does not stay open when the fixture is torn down.
    dialog->finish(false);
}

// A label whose maker chose markup keeps it: only the guess is gone.
TEST_F(PlainTextTest, ALabelMadeForMarkupKeepsIt)
{
    QLabel label(QStringLiteral("<b>bold</b>"));
    // An explicit format is the maker's decision and has to be set before apply, which replaces
    // the automatic guess but leaves RichText as it is.
    label.setTextFormat(Qt::RichText);
    StyledText::apply(&label, AppTypography::bodyMedium());
    EXPECT_EQ(label.textFormat(), Qt::RichText);
}
