/*
 * Shows a collection of duas either as pages with an action bar or as one scrolling list, always
 * from the state of its view model. The model's changed signal leads to one handler, which
 * compares the values that shape the body with those of the last build and then rebuilds the body
 * or only replaces the bar. Saving, removing and changing settings go through the model instead of
 * altering widgets directly. Those actions are coroutines that wait for sheets or dialogs, so they
 * hold guarded pointers and check them before touching the screen or model again.
 */
#include "ui/features/content/views/library_reader_screen.h"

#include "app/service_locator.h"
#include "data/repositories/bookmark_repository.h"
#include "engine/guarded_zone.h"
#include "engine/page_view.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/arabic_ink_room.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/content/views/image_share_service.h"
#include "ui/features/content/views/library_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr qint64 readerMessageMs = 1500;

AppThemeColors readerColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// One titled block for the optional texts below a dua. Arabic gets its own label class and font,
// styled through StyledText::apply(); other text uses the shared plain-text label with wrapping.
// The title doubles as the accessible name of the whole block.
QWidget* readerSection(const QString& title, const QString& text, const QColor& accent, double size, bool arabic,
    const QColor& color)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    column->addWidget(LibraryKit::label(title, AppTypography::_base(600, 11, std::nullopt, 1), accent));
    QLabel* body = nullptr;
    if (arabic) {
        body = new ArabicTextLabel(text);
        StyledText::apply(body, TextStyle::of(AppFonts::tanzilHafs, size), color);
    } else {
        body = LibraryKit::label(text, AppTypography::_base(400, size), color, true);
    }
    column->addWidget(body);
    box->setObjectName(QStringLiteral("readerSection"));
    box->setAccessibleName(title);
    return box;
}

} // namespace

// The base class reads kind.feeling for its name and gradient before the body runs, so kind may be
// moved into the model only there. Without given services the model takes them from the registry.
LibraryReaderScreen::LibraryReaderScreen(LibraryReaderKind kind, QString name, std::optional<qint64> duaId, bool exact,
    std::optional<LibraryReaderViewModel::Services> services, QWidget* parent)
    : ReaderScreenBase(kind.feeling ? QStringLiteral("FeelingDetailScreen") : QStringLiteral("DuaDetailScreen"),
          kind.feeling ? QList<QColor> { QColor(0xFF2A1B3D), QColor(0xFF6E4A86), QColor(0xFFC97B8B) }
                       : QList<QColor> { QColor(0xFF10131C), QColor(0xFF1F2A44), QColor(0xFF3D4A6B) },
          parent)
{
    _model = new LibraryReaderViewModel(std::move(kind), std::move(name), duaId, exact,
        services ? *services : LibraryReaderViewModel::Services::fromRegistry(), this);
    // The order matters: connecting before start() means no change is missed, and the direct call
    // draws the initial state first. A constructor cannot wait for a coroutine, so the loading is
    // started detached.
    connect(_model, &ChangeNotifier::changed, this, &LibraryReaderScreen::_onModelChanged);
    _onModelChanged();
    detached(_model->start(), QStringLiteral("open reader"));
}

LibraryReaderScreen::~LibraryReaderScreen() { _model->dispose(); }

void LibraryReaderScreen::stepFontSize(int steps) { _model->stepFontSize(steps); }

// Colours are fixed into the widgets when they are built and are not part of the snapshot.
// Clearing it makes the comparison in _onModelChanged() see a difference, so the body is built
// again with the new theme.
void LibraryReaderScreen::themeChanged()
{
    _built = {};
    _onModelChanged();
}

// Titles and progress are refreshed on every change, but the body only when a value in the
// snapshot differs. Going from font size 16 to 17 rebuilds it; going from page 3 to 4 does not,
// which keeps the pager and its position. Any new setting that alters the body must be added to
// Built, or changing it will have no visible effect here.
void LibraryReaderScreen::_onModelChanged()
{
    setTitles(_model->eyebrow(), _model->countLine(), _model->progress(),
        !_model->scrollMode() && !_model->duas().isEmpty());
    const Built wanted { static_cast<int>(_model->load()), _model->scrollMode(), _model->fontSize(),
        _model->showArabic(), _model->duas().size() };
    if (!(wanted == _built)) {
        // Stored before the rebuild, so a change signalled during it compares equal and does not
        // start a second rebuild.
        _built = wanted;
        _rebuildBody();
    } else if (hasBar()) {
        // Only the position or a bookmark changed: the bar follows the current dua.
        setBar(_actionBar());
    }
    // Comes last because the index refers to pages or list entries that the rebuild above may only
    // just have created.
    if (const auto opening = _model->opening())
        applyOpening(opening->index, opening->animate);
}

// Picks one of five bodies: loading, failed, empty, list or pages. Each branch hands its widget to
// a show function of the base class. The empty case is tested only after loading has succeeded, so
// a list that is empty because of a failure shows the failure text and Retry instead.
void LibraryReaderScreen::_rebuildBody()
{
    const AppThemeColors colors = readerColors(this);
    switch (_model->load()) {
    case LibraryReaderViewModel::Load::loading:
        showLoading();
        return;
    case LibraryReaderViewModel::Load::failed: {
        auto* failed = new QWidget;
        auto* column = new QVBoxLayout(failed);
        column->addStretch();
        auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("cloud-slash")), 40);
        icon->setColor(colors.textTertiary);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        QLabel* message = LibraryKit::label(_model->failureText(), AppTypography::_base(500, 15), colors.textSecondary, true);
        message->setObjectName(QStringLiteral("readerFailureText"));
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
        // A button handler cannot await, so the retry coroutine is started detached and this
        // screen hears of the result through the model's signal.
        auto* retryButton = new AppButton(QStringLiteral("Retry"), [this] { detached(retry(), QStringLiteral("reader retry")); });
        column->addWidget(retryButton, 0, Qt::AlignHCenter);
        column->addStretch();
        showFailed(failed);
        return;
    }
    case LibraryReaderViewModel::Load::loaded:
        break;
    }
    if (_model->duas().isEmpty()) {
        QLabel* text = LibraryKit::label(_model->emptyText(), AppTypography::_base(500, 15), colors.textSecondary);
        text->setObjectName(QStringLiteral("readerEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        showEmpty(text);
        return;
    }
    const QColor tint = QColor::fromRgba(_model->tint(colors.primary.rgba()));
    if (_model->scrollMode()) {
        auto* listContent = new QWidget;
        auto* listLayout = new QVBoxLayout(listContent);
        listLayout->setContentsMargins(22, 18, 22, 24);
        // The layout adds no gaps of its own; the spacing calls below set each one. The 22 on both
        // sides of an ornament would otherwise grow by the layout's default spacing.
        listLayout->setSpacing(0);
        const QList<ReaderDua>& duas = _model->duas();
        if (!_model->helpLine().isEmpty()) {
            listLayout->addWidget(_helpLine());
            listLayout->addSpacing(22);
        }
        for (int i = 0; i < duas.size(); ++i) {
            // Ornaments go between duas and not before the first, so three duas get two of them.
            if (i > 0) {
                listLayout->addSpacing(22);
                QLabel* ornament = LibraryKit::label(QStringLiteral("۝"), TextStyle::of(AppFonts::tanzilHafs, 16),
                    ColorUtils::withAlpha(tint, _model->kind().feeling ? 0.6 : 0.5));
                ornament->setAlignment(Qt::AlignCenter);
                listLayout->addWidget(ornament);
                listLayout->addSpacing(22);
            }
            listLayout->addWidget(_content(duas[i]));
            auto* actionRow = new QWidget;
            auto* actions = new QHBoxLayout(actionRow);
            actions->setContentsMargins(0, 0, 0, 0);
            // In the list each dua has its own row of actions, so no action bar is set in this
            // mode. The handlers keep the position rather than the dua; share() and
            // toggleBookmark() check it again, as the model's list is read at the time of the tap.
            actions->addWidget(new ReaderIcon(QStringLiteral("share-network"), QStringLiteral("Share"),
                colors.textSecondary, false, [this, i] { detached(share(i), QStringLiteral("share dua")); }));
            const bool saved = _model->isBookmarked(duas[i]);
            actions->addWidget(new ReaderIcon(QStringLiteral("bookmark-simple"), QStringLiteral("Bookmark"),
                saved ? tint : colors.textSecondary, saved,
                [this, i] { detached(toggleBookmark(i), QStringLiteral("bookmark dua")); }));
            actions->addStretch();
            listLayout->addWidget(actionRow);
        }
        listLayout->addStretch();
        showList()->addWidget(transparentScrollArea(listContent));
        return;
    }
    // This function is kept by the pager side and may run after _rebuildBody() has returned, so it
    // captures no locals and reads the dua from the model when called. The index stays in range
    // because a different number of duas changes the snapshot and brings a new pager.
    PageView* pager = showPages(static_cast<int>(_model->duas().size()), _model->currentIndex(), [this](int index) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // The bottom margin grows with the text size, 156 at size 16, so that the last lines can
        // be scrolled clear of the action bar.
        column->setContentsMargins(22, 18, 22, static_cast<int>(_model->fontSize() + 140));
        column->addWidget(_content(_model->duas()[index]));
        column->addStretch();
        return transparentScrollArea(content);
    });
    // Each rebuild in page mode makes a new pager, so the connection has to be made again here. It
    // tells the model the new position, and the model's change signal then brings the bar up to
    // date.
    connect(pager, &PageView::pageSettled, _model, &LibraryReaderViewModel::pageChanged);
    setBar(_actionBar());
}

// Builds a new bar for the current dua. There must be at least one dua: with n = 0 the upper bound
// of std::clamp would be -1, below the lower one, which is undefined. The first bar is therefore
// set only after the empty check in _rebuildBody().
QWidget* LibraryReaderScreen::_actionBar()
{
    const QList<ReaderDua>& duas = _model->duas();
    const int n = static_cast<int>(duas.size());
    const int index = std::clamp(_model->currentIndex(), 0, n - 1);
    const QColor tint = QColor::fromRgba(_model->tint(readerColors(this).primary.rgba()));
    // The handlers ask the model for the position when tapped instead of keeping the index
    // computed above, so they act on the dua that is current at that moment.
    return actionBar(n, index, _model->isBookmarked(duas[index]), tint,
        [this] { detached(share(_model->currentIndex()), QStringLiteral("share dua")); },
        [this] { detached(toggleBookmark(_model->currentIndex()), QStringLiteral("bookmark dua")); });
}

QLabel* LibraryReaderScreen::_helpLine() const
{
    QLabel* line = LibraryKit::label(_model->helpLine(), AppTypography::_base(500, _model->fontSize() - 1),
        readerColors(this).textPrimary, true);
    line->setObjectName(QStringLiteral("readerHelpLine"));
    return line;
}

// Builds one dua from top to bottom, leaving out empty parts together with the gaps above them.
// All sizes follow the reader's font size: at 16 the title is 15, the Arabic 23, the
// transliteration 14, the translation 16 and the extra sections 14. Both pages and list use this,
// so a change here shows in both modes.
QWidget* LibraryReaderScreen::_content(const ReaderDua& dua) const
{
    const AppThemeColors colors = readerColors(this);
    const double size = _model->fontSize();
    const QColor tint = QColor::fromRgba(_model->tint(colors.primary.rgba()));
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("duaContent"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    // Gaps are added by hand with each part, so a missing part leaves no double space behind.
    column->setSpacing(0);
    // Each page carries the help line; the list carries it once at its top.
    if (!_model->scrollMode() && !_model->helpLine().isEmpty()) {
        column->addWidget(_helpLine());
        column->addSpacing(16);
    }
    if (!dua.title.isEmpty()) {
        column->addWidget(LibraryKit::italic(
            LibraryKit::label(dua.title, AppTypography::_base(400, size - 1), colors.textSecondary, true)));
    }
    if (_model->showArabic() && !dua.arabicText.isEmpty()) {
        column->addSpacing(14);
        auto* arabic = new ArabicTextLabel(LibraryReaderViewModel::formatArabicText(dua.arabicText));
        StyledText::apply(arabic, TextStyle::of(AppFonts::tanzilHafs, size + 7), colors.textPrimary);
        arabic->setObjectName(QStringLiteral("duaArabic"));
        column->addWidget(arabic);
    }
    if (!dua.transliteration.isEmpty()) {
        column->addSpacing(12);
        QLabel* transliteration = LibraryKit::italic(LibraryKit::label(dua.transliteration,
            TextStyle::of(LibraryKit::transliterationFamily, size - 2), ColorUtils::withAlpha(tint, 0.85), true));
        transliteration->setObjectName(QStringLiteral("duaTransliteration"));
        column->addWidget(transliteration);
    }
    column->addSpacing(18);
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    // HexArgb keeps the alpha in the colour string; the default form of name() drops it and the
    // line would be drawn at full strength.
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(ColorUtils::withAlpha(colors.textTertiary, 0.3).name(QColor::HexArgb)));
    column->addWidget(rule);
    column->addSpacing(16);
    // A feeling shows the heading even when its translation is empty; the other kind drops heading
    // and text together.
    if (_model->kind().feeling || !dua.translation.isEmpty()) {
        column->addWidget(LibraryKit::label(QStringLiteral("TRANSLATION"), AppTypography::_base(600, 11, std::nullopt, 1),
            colors.textSecondary));
        column->addSpacing(8);
        QLabel* translation = LibraryKit::label(dua.translation, AppTypography::_base(400, size), colors.textPrimary, true);
        translation->setObjectName(QStringLiteral("duaTranslation"));
        column->addWidget(translation);
        // The gap before the reference belongs to different parts. For a dua collection it follows
        // the translation at once; for a feeling it is added only when there is a reference.
        // Either way a reference below a translation gets 16, not 32.
        if (!_model->kind().feeling)
            column->addSpacing(16);
    }
    if (!dua.reference.isEmpty()) {
        if (_model->kind().feeling)
            column->addSpacing(16);
        column->addWidget(LibraryKit::label(QStringLiteral("Reference: ") + dua.reference, AppTypography::_base(400, 12),
            colors.textSecondary, true));
    }
    // The table holds references into dua, which is fine because it is read only within this call.
    // Its order is the order on screen, and only the first row is set as Arabic. The titles must
    // stay Latin-1, since they are converted with fromLatin1().
    const struct {
        const QString& text;
        const char* title;
        bool arabic;
    } sections[] = { { dua.arabicReference, "HADITH (ARABIC)", true }, { dua.virtue, "VIRTUE", false },
        { dua.explanation, "EXPLANATION", false } };
    for (const auto& section : sections) {
        if (section.text.isEmpty())
            continue;
        column->addSpacing(18);
        column->addWidget(readerSection(QString::fromLatin1(section.title), section.text, tint, size - 2, section.arabic,
            section.arabic ? colors.textPrimary : colors.textSecondary));
    }
    return block;
}

QCoro::Task<> LibraryReaderScreen::retry() { co_await _model->retry(); }

// An index outside the list ends the call quietly. The reference to the list is used only to make
// the text, before the coroutine first waits, so a later change of the list does not matter.
QCoro::Task<> LibraryReaderScreen::share(int index)
{
    const QList<ReaderDua>& duas = _model->duas();
    if (index < 0 || index >= duas.size())
        co_return;
    co_await ImageShareService::shareAsText(this, _model->shareText(duas[index]));
}

// Two paths: a dua that is not saved goes to the folder picker, a saved one is removed after a
// confirmation. An index out of range does nothing.
QCoro::Task<> LibraryReaderScreen::toggleBookmark(int index)
{
    if (index < 0 || index >= _model->duas().size())
        co_return;
    // Copied, not referenced, because the model's list may change while the picker or dialog is
    // open and the same dua must still be used afterwards.
    const ReaderDua dua = _model->duas()[index];
    const QPointer<LibraryReaderScreen> self(this);
    if (!_model->isBookmarked(dua)) {
        co_await _showCategoryPicker(dua);
        co_return;
    }
    const bool remove = co_await AppDialog::confirm(this, QStringLiteral("Remove bookmark?"), QString(),
        QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
    // The screen can be closed while the dialog is open. The guarded pointer is tested before
    // _model is read, since that member belongs to the screen.
    if (!remove || !self)
        co_return;
    co_await _model->removeBookmark(dua);
    // Tested again because removing also waits, and the message needs a living screen.
    if (self)
        SnackBar::show(this, QStringLiteral("Bookmark removed"), {}, false, readerMessageMs);
}

// The dua is taken by value so that it lives in the coroutine through both waits. Dismissing the
// sheet gives no folder and leaves the bookmarks as they were; otherwise the dua is stored under
// the folder's id and the message shows its name.
QCoro::Task<> LibraryReaderScreen::_showCategoryPicker(ReaderDua dua)
{
    const QPointer<LibraryReaderScreen> self(this);
    const std::optional<BookmarkCategory> chosen = co_await LibraryKit::pickBookmarkCategory(this);
    // The screen is checked before the choice is used, as the sheet may have stayed open while the
    // screen was destroyed.
    if (!self || !chosen)
        co_return;
    co_await _model->addBookmark(dua, chosen->id);
    if (self)
        SnackBar::show(this, QStringLiteral("Saved to ") + chosen->name, {}, false, readerMessageMs);
}

// Hands the model's present values to the sheet and sends each change straight back to the model.
// showStatus is left unset, so the sheet has no grading row and onShowStatus is not needed.
QCoro::Task<> LibraryReaderScreen::showSettings()
{
    QPointer<LibraryReaderViewModel> model(_model);
    LibraryKit::ReadingSettings settings;
    settings.fontSize = _model->fontSize();
    settings.showArabic = _model->showArabic();
    settings.scrollMode = _model->scrollMode();
    // The sheet keeps copies of these callbacks, so they hold a guarded pointer to the model
    // rather than this screen; once the model is gone a late change is ignored.
    settings.onFontSize = [model](double size) { if (model) model->setFontSize(size); };
    settings.onShowArabic = [model](bool on) { if (model) model->setShowArabic(on); };
    settings.onScrollMode = [model](bool scroll) { if (model) model->setScrollMode(scroll); };
    co_await LibraryKit::showReadingSettings(this, std::move(settings));
}
