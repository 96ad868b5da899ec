/*
 * Shows one reading trail as a scrolling column, driven by a view model that loads the trail and
 * records which step was opened. Construction wires the model's change signal and the theme to a
 * single rebuild, then starts the load, so later states arrive through that same rebuild. The
 * rebuild empties the column and draws one of three states: loading, a reload button, or the trail
 * itself. Tapping a step goes through the model first and reaches the passage's reader only when
 * the record succeeds. The model's opening flag keeps a second tap from starting another open
 * meanwhile.
 */
#include "ui/features/content/views/library_trail_screen.h"

#include "app/service_locator.h"
#include "data/repositories/library_discovery_repository.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/backend/backend_client.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/bookmarks/views/bookmark_navigation.h"
#include "ui/features/content/view_models/library_trail_view_model.h"
#include "ui/features/content/views/library_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Derived from the tertiary text colour, so the line follows the theme. The alpha means that
// callers who turn it into a string need the HexArgb form.
QColor trailHairline(const AppThemeColors& colors)
{
    QColor line = colors.textTertiary;
    line.setAlphaF(0.3);
    return line;
}

// Takes size before weight, while AppTypography::_base takes weight before size; swapping the two
// at a call compiles without complaint.
QLabel* trailText(const QString& value, double size, int weight, const QColor& color, bool wrap = true)
{
    return LibraryKit::label(value, AppTypography::_base(weight, size), color, wrap);
}

// The switch has no default, so a compiler that checks enum switches can point out a new passage
// type. The return after it covers a value outside the enumeration.
QString trailGlyph(LibraryPassageType type)
{
    switch (type) {
    case LibraryPassageType::Quran: return QStringLiteral("book-open");
    case LibraryPassageType::Hadith: return QStringLiteral("book-open-text");
    case LibraryPassageType::Dua: return QStringLiteral("hand-heart");
    }
    return QStringLiteral("book-open");
}

// Does nothing when the page sits under no navigator, for example when the screen is shown on its
// own.
void trailPop(QWidget* page)
{
    if (Navigator* navigator = Navigator::of(page))
        navigator->maybePop();
}

// One passage row: kind, title, reference, and the marks under them.
class StepRow final : public TapArea {
public:
    StepRow(std::function<void()> onTap, QColor hairline)
        : TapArea(std::move(onTap))
        , _hairline(std::move(hairline))
    {
    }

protected:
    // Paints only the hairline, along the bottom pixel row: a row 64 high gets its line at y = 63.
    // The base class's paintEvent is not called.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 1, width(), 1), _hairline);
    }

private:
    QColor _hairline;
};

} // namespace

// A value outside the enumeration gives a null string, unlike trailGlyph, which falls back to a
// glyph.
QString LibraryTrailScreen::kindLabel(LibraryPassageType type)
{
    switch (type) {
    case LibraryPassageType::Quran: return QStringLiteral("Quran");
    case LibraryPassageType::Hadith: return QStringLiteral("Hadith");
    case LibraryPassageType::Dua: return QStringLiteral("Dua");
    }
    return {};
}

// A null repository means the registered one is used. The id is copied into the model rather than
// moved, because the body still needs it for the content's object name.
LibraryTrailScreen::LibraryTrailScreen(QString trailId, std::shared_ptr<LibraryDiscoveryRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _model(new LibraryTrailViewModel(repository ? std::move(repository) : sl.get<LibraryDiscoveryRepository>(), trailId, this))
{
    setObjectName(QStringLiteral("LibraryTrailScreen"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("trail-") + trailId);
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(24, 24, 24, 24);
    _column->setSpacing(10);
    stackUnderHeader(this, {}, transparentScrollArea(content));
    // Connected before the load starts, so that no change the load reports is missed.
    connect(_model, &ChangeNotifier::changed, this, &LibraryTrailScreen::_rebuild);
    new ThemeBinding(this, [this] { _rebuild(); });
    // Draws the first state at once; _column must already exist, since the rebuild starts by
    // emptying it.
    _rebuild();
    detached(_model->load(), QStringLiteral("library trail"));
}

// The model is a child of the screen, so Qt deletes it only after this body has run; disposing it
// here comes while the screen's own members are still intact.
LibraryTrailScreen::~LibraryTrailScreen() { _model->dispose(); }

// The scroll area over the screen is transparent, so the page background has to be painted here.
void LibraryTrailScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

// The step is taken by value: it lives in the coroutine frame and stays valid across the waits,
// even if a reload replaces the trail it came from.
QCoro::Task<> LibraryTrailScreen::open(LibraryTrailStep step)
{
    if (_model->isOpening())
        co_return;
    // The screen can be closed while the record is being written. After the wait, self is checked
    // before any member is touched.
    const QPointer<LibraryTrailScreen> self(this);
    const bool recorded = co_await _model->openStep(step.id);
    if (!self)
        co_return;
    if (recorded) {
        auto opened = BookmarkNavigation::openLibraryPassage(this, step);
        co_await opened;
        co_return;
    }
    // Read after the failed record, so the model's own error is preferred over the general
    // sentence.
    const QString message = _model->error().value_or(QStringLiteral("Could not open this passage."));
    // The snack bar's action may run after the screen is gone, hence the guarded pointer instead
    // of this. Retry runs the whole of open again, including the check for an open already under
    // way.
    SnackBar::showWithAction(this, message, QStringLiteral("Retry"), [self, step] {
        if (self)
            detached(self->open(step), QStringLiteral("library trail step"));
    });
}

// Each call starts from an empty column and returns early for the loading and unavailable states.
// Loading is tested first, so a reload hides a trail that is already there.
void LibraryTrailScreen::_rebuild()
{
    retireLayoutItems(_column);
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    const QColor accent = colors.primary;
    if (_model->isLoading()) {
        auto* loading = trailText(QStringLiteral("Loading…"), 14, 400, colors.textSecondary);
        loading->setAlignment(Qt::AlignCenter);
        _column->addStretch(1);
        _column->addWidget(loading);
        _column->addStretch(1);
        return;
    }
    if (!_model->trail()) {
        // The message itself is the button: the error text, or the general sentence when there is
        // none, is what the reader clicks to load again.
        auto* retry = new QPushButton(_model->error().value_or(QStringLiteral("This trail is unavailable.")));
        retry->setObjectName(QStringLiteral("trailReload"));
        retry->setFlat(true);
        retry->setCursor(Qt::PointingHandCursor);
        retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(colors.primary.name()));
        connect(retry, &QPushButton::clicked, this, [this] { detached(_model->load(), QStringLiteral("library trail")); });
        _column->addStretch(1);
        _column->addWidget(retry, 0, Qt::AlignCenter);
        _column->addStretch(1);
        return;
    }
    const LibraryTrail& trail = *_model->trail();
    auto* topRow = new QWidget;
    auto* top = new QHBoxLayout(topRow);
    top->setContentsMargins(0, 0, 0, 0);
    auto* back = new QPushButton;
    back->setFlat(true);
    back->setToolTip(QStringLiteral("Back to Library"));
    back->setAccessibleName(QStringLiteral("Back to Library"));
    // The glyph is tinted into a pixmap with the current text colour and device pixel ratio, so a
    // theme change needs this rebuild to recolour it.
    back->setIcon(QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(QStringLiteral("caret-left")), GlyphStyle::regular, 20,
        colors.textPrimary, devicePixelRatioF()))));
    connect(back, &QPushButton::clicked, this, [this] { trailPop(this); });
    top->addWidget(back);
    top->addWidget(trailText(QStringLiteral("Library"), 14, 500, colors.textSecondary, false), 1);
    _column->addWidget(topRow);
    auto* arabic = LibraryKit::label(trail.arabicTitle, TextStyle::of(AppFonts::tanzilHafs, 54), accent);
    arabic->setLayoutDirection(Qt::RightToLeft);
    // In a right-to-left widget Qt mirrors AlignLeft to the right edge. AlignAbsolute stops that,
    // keeping the Arabic title in line with the left-aligned text below.
    arabic->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    _column->addWidget(arabic);
    _column->addWidget(trailText(trail.title, 30, 600, colors.textPrimary));
    _column->addWidget(trailText(QStringLiteral("Three passages to return to, at your own pace."), 14, 400, colors.textSecondary));
    if (_model->isOpening()) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("trailOpening"));
        // A range of 0 to 0 puts QProgressBar in its busy state, as the record has no measurable
        // progress.
        bar->setRange(0, 0);
        bar->setFixedHeight(2);
        bar->setTextVisible(false);
        _column->addWidget(bar);
    }
    for (const LibraryTrailStep& step : trail.steps) {
        const bool last = _model->lastOpenedStepId() == step.id;
        // The row's callback keeps its own copy of the step, because the loop reference points
        // into the model's trail.
        auto* row = new StepRow(
            [this, step] {
                // open makes the same check; testing it here avoids starting a coroutine that
                // would return at once.
                if (!_model->isOpening())
                    detached(open(step), QStringLiteral("library trail step"));
            },
            trailHairline(colors));
        row->setObjectName(QStringLiteral("trail-step-") + step.id);
        row->setAccessibleName(step.title);
        row->setAccessibleDescription(last ? QStringLiteral("selected") : QString());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 12, 0, 12);
        layout->setSpacing(14);
        auto* badge = new QWidget;
        badge->setFixedSize(40, 40);
        QColor tint = colors.primary;
        tint.setAlphaF(0.10);
        // HexArgb keeps the 10% alpha; the default name() writes only red, green and blue and
        // would give a solid badge.
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tint.name(QColor::HexArgb)));
        auto* badgeLayout = new QHBoxLayout(badge);
        // Margins of 9 on both sides leave 40 - 18 = 22, exactly the glyph's size.
        badgeLayout->setContentsMargins(9, 9, 9, 9);
        auto* icon = new GlyphIcon(Glyph::named(trailGlyph(step.type)), 22);
        icon->setColor(accent);
        badgeLayout->addWidget(icon);
        layout->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(trailText(kindLabel(step.type), 12, 600, accent));
        texts->addWidget(trailText(step.title, 16, 500, colors.textPrimary));
        texts->addWidget(trailText(step.reference, 13, 400, colors.textSecondary));
        if (step.type == LibraryPassageType::Hadith) {
            // Hadith come from the hosted library: without it the step says so, not that a connection would help.
            auto* need = trailText(BackendClient::isInitialized() ? QStringLiteral("Internet required")
                                                                  : NotSetUp::sentence(QStringLiteral("Hadith")),
                12, 400, colors.textSecondary);
            need->setObjectName(QStringLiteral("trailStepNeed"));
            texts->addWidget(need);
        }
        if (last) {
            auto* mark = trailText(QStringLiteral("Last opened"), 12, 600, accent);
            mark->setObjectName(QStringLiteral("trailLastOpened"));
            texts->addWidget(mark);
        }
        layout->addLayout(texts, 1);
        layout->addWidget(new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 18));
        _column->addWidget(row);
    }
    _column->addWidget(trailText(QStringLiteral("Stay with a passage as long as you like."), 13, 400, colors.textSecondary));
    auto* done = new QPushButton(QStringLiteral("Back to Library"));
    done->setObjectName(QStringLiteral("trailBackToLibrary"));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                       " border-radius: 18px; padding: 8px 18px; }")
                            .arg(colors.textPrimary.name(), trailHairline(colors).name(QColor::HexArgb)));
    connect(done, &QPushButton::clicked, this, [this] { trailPop(this); });
    _column->addWidget(done, 0, Qt::AlignLeft);
    // Takes up the spare height, so a short trail stays at the top of the page.
    _column->addStretch(1);
}
