/*
 * Builds the first-run intro: one welcome page and a page for each feature group sit in a pager
 * laid over an animated sky. Each page change arrives in _onPageChanged(), which moves the sky,
 * the dots and the main button together. A resize across the compact limit replaces the pager,
 * refills it and returns to the same page. "Skip" and the last page's button both end in
 * toPermissions(), which stores the step before it opens the next screen and ignores repeat calls
 * while it waits.
 */
#include "ui/features/onboarding/views/onboarding_intro_screen.h"

#include "app/phone_routes.h"
#include "data/services/user_profile_service.h"
#include "engine/guarded_zone.h"
#include "engine/page_view.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/onboarding/views/widgets/onboarding_sky.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The welcome page plus the four groups of featureGroups(). The last page's index, 4, is also
// written out in next() (as "> 3") and in the sky's progress (as 4.0), so a new group means
// changing all three.
constexpr int kPages = 5;
const QString kBasmala = QStringLiteral("بِسْمِ اللَّهِ الرَّحْمَٰنِ الرَّحِيمِ");

QColor introWhite(double alpha) { return ColorUtils::withAlpha(ColorUtils::white, alpha); }

// The label is made without a parent; it gets one when its layout is installed on a widget, so
// callers must put it in a layout.
QLabel* introText(const QString& text, const TextStyle& style, const QColor& colour, Qt::Alignment align = Qt::AlignCenter)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(align);
    StyledText::apply(label, style, colour);
    return label;
}

// Five dots, the current one wide and opaque.
class IntroDots final : public QWidget {
public:
    // Takes the page index counted from 0, as the pager reports it.
    void setPage(int page)
    {
        _page = page;
        update();
    }
    // One dot 22 wide, four dots 7 wide and four gaps of 6 make 74. paintEvent() centres the row
    // by this width, so it has to agree with the dot widths and the gap used there.
    QSize sizeHint() const override { return {22 + 4 * 7 + 4 * 6, 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Centres the row when the widget is wider than its hint: at a width of 100 the first dot
        // starts at 13.
        double x = (width() - sizeHint().width()) / 2.0;
        int index = 0;
        // dotsFor() is given the page plus one, while index runs from 0 so that it can be compared
        // with _page directly.
        for (const auto& dot : OnboardingStepScaffold::dotsFor(_page + 1, kPages)) {
            // Only the current dot is opaque here; the scaffold's earlier dots stay faint.
            p.setBrush(index++ == _page ? ColorUtils::white : introWhite(0.3));
            p.drawRoundedRect(QRectF(x, 0, dot.width, 7), 3.5, 3.5);
            x += dot.width + 6;
        }
    }

private:
    int _page = 0;
};

QWidget* welcomePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("introWelcome"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 0, 28, 12);
    column->setSpacing(10);
    // The spare height is shared 3 to 4 between this stretch and the one below the text, which
    // keeps the block a little above the middle and the basmala at the bottom.
    column->addStretch(3);
    column->addWidget(introText(QStringLiteral("ڤيلونور"), TextStyle::of(AppFonts::reemKufi, 54, 700), ColorUtils::white));
    auto* mark = introText(QStringLiteral("VELUNOR"), TextStyle::of(AppFonts::poppins, 14, 600), introWhite(0.85));
    // The spacing is added to a copy of the label's font after introText() has styled it; set any
    // earlier, the style could replace it.
    QFont markFont = mark->font();
    markFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    mark->setFont(markFont);
    column->addWidget(mark);
    column->addSpacing(18);
    column->addWidget(introText(QStringLiteral("A new day begins with Fajr."), AppTypography::_base(600, 22), ColorUtils::white));
    column->addWidget(introText(QStringLiteral("Velunor shapes your day around the five prayers -\nquietly, beautifully, and always on time."),
        AppTypography::_base(400, 14, 1.5), introWhite(0.8)));
    column->addStretch(4);
    column->addWidget(introText(kBasmala, TextStyle::of(AppFonts::amiri, 18, 400), introWhite(0.45)));
    return page;
}

// One icon, title and description in a glass card. Compact only shrinks padding, icon and fonts;
// the structure stays the same, so both layouts show the same content.
QWidget* featureRow(const OnboardingIntroScreen::Feature& feature, bool compact)
{
    auto* row = new GlassBox(OnbGlass::card());
    auto* layout = new QHBoxLayout(row);
    const int pad = compact ? 10 : 14;
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(compact ? 10 : 14);
    layout->addWidget(OnbGlass::iconBox(Glyph::named(feature.glyph), compact ? 32 : 40), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(introText(feature.title, AppTypography::_base(600, compact ? 13 : 15), ColorUtils::white, Qt::AlignLeft));
    texts->addWidget(introText(feature.description, AppTypography::_base(400, compact ? 11 : 12), introWhite(0.75), Qt::AlignLeft));
    layout->addLayout(texts, 1);
    return row;
}

// The group's title doubles as the page's object name, so rewording a title also changes the name
// the page is found by.
QWidget* featurePage(const OnboardingIntroScreen::FeatureGroup& group, bool compact)
{
    auto* page = new QWidget;
    page->setObjectName(group.title);
    auto* column = new QVBoxLayout(page);
    // The top margin, 4 or 16, is repeated in resizeEvent() to work out where the text starts;
    // change both together.
    column->setContentsMargins(24, compact ? 4 : 16, 24, 8);
    column->setSpacing(compact ? 6 : 10);
    column->addWidget(introText(group.title, AppTypography::_base(700, compact ? 22 : 26), ColorUtils::white));
    column->addWidget(introText(group.subtitle, AppTypography::_base(400, compact ? 13 : 14), introWhite(0.8)));
    column->addSpacing(compact ? 6 : 14);
    for (const auto& feature : group.features)
        column->addWidget(featureRow(feature, compact));
    // Takes up the height left over, so the rows stay packed under the subtitle instead of
    // spreading out.
    column->addStretch(1);
    return page;
}

// A plain text button ("Skip").
class TextTap final : public QLabel {
public:
    TextTap(const QString& text, std::function<void()> onTap)
        : QLabel(text)
        , _onTap(std::move(onTap))
    {
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        StyledText::apply(this, AppTypography::_base(500, 14), introWhite(0.85));
        setContentsMargins(12, 8, 12, 8);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release, and only while the pointer is still inside, so dragging off the text
        // before letting go cancels the tap. An empty callback is skipped.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

} // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The order here is the page order, after the welcome page.
const QList<OnboardingIntroScreen::FeatureGroup>& OnboardingIntroScreen::featureGroups()
{
    static const QList<FeatureGroup> groups{
        {QStringLiteral("Prayer Life"), QStringLiteral("Stay on top of every salah"),
            {{QStringLiteral("clock"), QStringLiteral("Accurate Prayer Times"), QStringLiteral("GPS-based, multiple calculation methods")},
                {QStringLiteral("bell-ringing"), QStringLiteral("Azan Notifications"), QStringLiteral("Custom Azan sound with per-prayer control")},
                {QStringLiteral("compass"), QStringLiteral("Qibla Compass"), QStringLiteral("Tilt-responsive direction finder")},
                {QStringLiteral("calendar"), QStringLiteral("Hijri Calendar"), QStringLiteral("Islamic dates & event alerts")},
                {QStringLiteral("map-trifold"), QStringLiteral("Travel Mode"), QStringLiteral("Auto-adjusts times when you travel")}}},
        {QStringLiteral("Knowledge & Dhikr"), QStringLiteral("Grow your connection every day"),
            {{QStringLiteral("book-open"), QStringLiteral("Duas Collection"), QStringLiteral("Curated duas for every occasion")},
                {QStringLiteral("hand-heart"), QStringLiteral("Feelings-Based Duas"), QStringLiteral("Select how you feel, find the right dua")},
                {QStringLiteral("book-open-text"), QStringLiteral("Hadith Library"), QStringLiteral("Authentic hadiths with chapters & search")},
                {QStringLiteral("list-bullets"), QStringLiteral("Tafsir & Seerah"), QStringLiteral("Quran interpretation & Prophet's biography")},
                {QStringLiteral("hand-tap"), QStringLiteral("Tasbih Counter"), QStringLiteral("Digital counter with custom adhkar")}}},
        {QStringLiteral("Widgets & Tools"), QStringLiteral("Prayer times at a glance, everywhere"),
            {{QStringLiteral("squares-four"), QStringLiteral("Home Screen Widgets"), QStringLiteral("Prayer times & streaks on your home screen")},
                {QStringLiteral("lock"), QStringLiteral("Lock Screen Widgets"), QStringLiteral("Glass-themed widgets with custom colours")},
                {QStringLiteral("sparkle"), QStringLiteral("Prayer Streaks"), QStringLiteral("Build consistency & track your progress")},
                {QStringLiteral("chart-donut"), QStringLiteral("Progress Analytics"), QStringLiteral("30-day heatmaps & weekly breakdowns")},
                {QStringLiteral("map-pin"), QStringLiteral("Nearby Masjids"), QStringLiteral("Find mosques near you instantly")}}},
        {QStringLiteral("Made for You"), QStringLiteral("Personalise your experience"),
            {{QStringLiteral("palette"), QStringLiteral("Beautiful Themes"), QStringLiteral("Multiple colour schemes to choose from")},
                {QStringLiteral("moon"), QStringLiteral("Dark Mode"), QStringLiteral("Easy on the eyes, day or night")},
                {QStringLiteral("heart"), QStringLiteral("Cycle Tracking"), QStringLiteral("Streak freezing for sisters (optional)")},
                {QStringLiteral("gear"), QStringLiteral("Calculation Methods"), QStringLiteral("Multiple prayer calculation options")},
                {QStringLiteral("text-aa"), QStringLiteral("Font Sizing"), QStringLiteral("Adjust text to your preference")}}},
    };
    return groups;
}

// The sky is created before the content, so the content, a later sibling, is stacked above it.
// Neither is in a layout; resizeEvent() gives both their size.
OnboardingIntroScreen::OnboardingIntroScreen(QWidget* parent)
    : QWidget(parent)
    , _sky(new OnboardingSky(0.0, this))
    , _content(new QWidget(this))
    , _pager(new PageView)
    , _dots(new IntroDots)
{
    setObjectName(AccountScreens::intro);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 0, 12, 0);
    top->addStretch();
    top->addWidget(new TextTap(QStringLiteral("Skip"), [this] { detached(toPermissions(), QStringLiteral("intro skip")); }));
    column->addLayout(top);
    column->addWidget(_pager, 1);
    column->addWidget(_dots, 0, Qt::AlignHCenter);
    _buttonSlot = new QVBoxLayout;
    _buttonSlot->setContentsMargins(24, 4, 24, 0);
    column->addLayout(_buttonSlot);
    // The pager is filled before its signal is connected, and the first state is then set by
    // calling _onPageChanged(0) directly. That call adds the main button, so _buttonSlot must
    // already exist.
    _rebuildPages();
    connect(_pager, &PageView::pageChanged, this, &OnboardingIntroScreen::_onPageChanged);
    _onPageChanged(0);
}

int OnboardingIntroScreen::page() const { return _pager->currentPage(); }

// Reads the label back from the accessible name, which _onPageChanged() also compares against; a
// button without that name would be rebuilt on every page change.
QString OnboardingIntroScreen::buttonLabel() const { return _button ? _button->accessibleName() : QString(); }

// Fills the pager for the current _compact value. With an empty pager, as in the constructor, it
// only adds pages; otherwise it swaps the pager first, so a pointer from pager() does not outlive
// a layout change.
void OnboardingIntroScreen::_rebuildPages()
{
    const int current = _pager->count() ? _pager->currentPage() : 0;
    // Runs at most once, since the fresh pager has no pages and ends the loop.
    while (_pager->count() > 0) {
        // The pager has no removal: a fresh one replaces it with the new layout.
        auto* fresh = new PageView;
        _content->layout()->replaceWidget(_pager, fresh);
        // deleteLater() waits for the event loop, so the old pager is hidden to keep it from
        // showing beside the new one until then.
        _pager->hide();
        _pager->deleteLater();
        _pager = fresh;
        // The old connection goes with the old pager; without this one, dots, sky and button would
        // stop following the pages.
        connect(_pager, &PageView::pageChanged, this, &OnboardingIntroScreen::_onPageChanged);
    }
    _pager->addPage(welcomePage());
    for (const FeatureGroup& group : featureGroups())
        _pager->addPage(featurePage(group, _compact));
    // Returns to the page that was open, so a resize does not send the user back to the welcome
    // page.
    _pager->jumpToPage(current);
}

void OnboardingIntroScreen::_onPageChanged(int page)
{
    // The intro covers the first half of the sky's course: page 0 gives 0, page 2 gives 0.25 and
    // page 4 gives 0.5. Dividing by 4.0 matters, as whole-number division would give 0 up to page
    // 3.
    _sky->setProgress(page / 4.0 * 0.5);
    // The header declares _dots as a plain QWidget because IntroDots is local here; the
    // constructor stores nothing else in it, which makes the cast valid.
    static_cast<IntroDots*>(_dots)->setPage(page);
    const QString label = page == 0 ? QStringLiteral("Begin the journey")
        : page == kPages - 1      ? QStringLiteral("Set up my prayers")
                                  : QStringLiteral("Continue");
    // Pages 1 to 3 share "Continue", so moving among them keeps the same button.
    if (_button && _button->accessibleName() == label)
        return;
    if (_button) {
        // The button's own callback runs next(), so the old button is not destroyed on the spot
        // but once control is back in the event loop.
        _button->hide();
        _button->deleteLater();
    }
    _button = OnbGlass::primaryButton(label, [this] { next(); });
    _buttonSlot->addWidget(_button);
}

void OnboardingIntroScreen::next()
{
    // Pages 0 to 3 move on by one; from page 4, the last, the journey leaves the intro.
    if (_pager->currentPage() > 3) {
        detached(toPermissions(), QStringLiteral("intro continue"));
        return;
    }
    _pager->animateToPage(_pager->currentPage() + 1, 500);
}

// A positive direction goes forward; zero counts as backward along with the negative values.
void OnboardingIntroScreen::swipe(int direction)
{
    if (direction > 0)
        _pager->nextPage(PageView::settleMs);
    else
        _pager->previousPage(PageView::settleMs);
}

QCoro::Task<> OnboardingIntroScreen::toPermissions()
{
    // Stops a second tap on "Skip" or the main button from pushing the permission screen twice
    // while the step is being stored.
    if (_leaving)
        co_return;
    _leaving = true;
    // The screen can be destroyed during the wait, so the pointer is tested before any member is
    // touched again.
    QPointer<OnboardingIntroScreen> self(this);
    co_await UserProfileService::setOnboardingStep(2);
    if (!self)
        co_return;
    // Cleared before the push, so a user who comes back to this screen can leave it again.
    _leaving = false;
    PhoneRoutes::push(this, AccountScreens::permissions, PhoneRoutes::Transition::journeyStep);
}

void OnboardingIntroScreen::resizeEvent(QResizeEvent*)
{
    _sky->setGeometry(rect());
    _content->setGeometry(rect());
    // A height of 699 is compact and 700 is not. Pages are rebuilt only when this answer changes,
    // not on each resize step.
    const bool compact = height() < compactBelowHeight;
    if (compact != _compact) {
        _compact = compact;
        _rebuildPages();
    }
    // The sun and moon pass above the pages' text, never behind a title or a row.
    _content->layout()->activate();
    // activate() has just laid out the column, so the pager's position is current. The content
    // fills the screen, so that position also holds for the sky: a pager at 60 gives 76 normally
    // and 64 when compact.
    const int textTop = _pager->geometry().top() + (_compact ? 4 : 16);
    _sky->setOrbCeiling(textTop);
}
