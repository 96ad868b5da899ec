#include "ui/features/content/views/library_reader_screen.h"

#include "app/service_locator.h"
#include "data/repositories/bookmark_repository.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/page_view.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/content/views/image_share_service.h"
#include "ui/features/content/views/library_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr qint64 readerMessageMs = 1500;

AppThemeColors readerColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

QWidget* readerSection(const QString& title, const QString& text, const QColor& accent, double size, bool arabic,
    const QColor& color)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    column->addWidget(LibraryKit::label(title, AppTypography::_base(600, 11, std::nullopt, 1), accent));
    QLabel* body = LibraryKit::label(text,
        arabic ? TextStyle::of(AppFonts::tanzilHafs, size) : AppTypography::_base(400, size), color, true);
    if (arabic)
        body->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    column->addWidget(body);
    box->setObjectName(QStringLiteral("readerSection"));
    box->setAccessibleName(title);
    return box;
}

} // namespace

LibraryReaderScreen::LibraryReaderScreen(LibraryReaderKind kind, QString name, std::optional<qint64> duaId, bool exact,
    std::optional<LibraryReaderViewModel::Services> services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(kind.feeling ? QStringLiteral("FeelingDetailScreen") : QStringLiteral("DuaDetailScreen"));
    setFocusPolicy(Qt::StrongFocus);
    const bool feeling = kind.feeling;
    _model = new LibraryReaderViewModel(std::move(kind), std::move(name), duaId, exact,
        services ? *services : LibraryReaderViewModel::Services::fromRegistry(), this);

    _header = new ReaderHeader(feeling ? QList<QColor> { QColor(0xFF2A1B3D), QColor(0xFF6E4A86), QColor(0xFFC97B8B) }
                                       : QList<QColor> { QColor(0xFF10131C), QColor(0xFF1F2A44), QColor(0xFF3D4A6B) });
    auto* headerColumn = new QVBoxLayout(_header);
    headerColumn->setContentsMargins(12, 14, 12, 16);
    auto* row = new QHBoxLayout;
    row->addWidget(new ReaderIcon(QStringLiteral("arrow-left"), QStringLiteral("Back"), Qt::white, false, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    }));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    _eyebrow = LibraryKit::label(QString(), AppTypography::_base(600, 11, std::nullopt, 1.2), QColor(255, 255, 255, 200));
    _eyebrow->setObjectName(QStringLiteral("readerEyebrow"));
    _eyebrow->setAlignment(Qt::AlignCenter);
    _count = LibraryKit::label(QString(), AppTypography::_base(700, 17), Qt::white);
    _count->setObjectName(QStringLiteral("readerCount"));
    _count->setAlignment(Qt::AlignCenter);
    titles->addWidget(_eyebrow);
    titles->addWidget(_count);
    row->addLayout(titles, 1);
    row->addWidget(new ReaderIcon(QStringLiteral("sliders-horizontal"), QStringLiteral("Reading settings"), Qt::white,
        false, [this] { detached(showSettings(), QStringLiteral("reader settings")); }));
    headerColumn->addLayout(row);
    _progress = new ReaderProgress;
    headerColumn->addWidget(_progress);

    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _loading = LibraryKit::label(QStringLiteral("Opening…"), AppTypography::_base(500, 14), QColor(0x888888));
    _loading->setObjectName(QStringLiteral("readerLoading"));
    static_cast<QLabel*>(_loading)->setAlignment(Qt::AlignCenter);
    _failed = new QWidget;
    _failed->setObjectName(QStringLiteral("readerFailed"));
    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("readerEmpty"));
    _pages = new QWidget;
    _pagesLayout = new QVBoxLayout(_pages);
    _pagesLayout->setContentsMargins(0, 0, 0, 0);
    auto* listContent = new QWidget;
    _listLayout = new QVBoxLayout(listContent);
    _list = transparentScrollArea(listContent);
    _list->setObjectName(QStringLiteral("readerList"));
    for (QWidget* state : { _loading, _failed, _empty, _pages, _list })
        _stack->addWidget(state);

    stackUnderHeader(this, { _header }, body);
    connect(_model, &ChangeNotifier::changed, this, &LibraryReaderScreen::_onModelChanged);
    new ThemeBinding(this, [this] {
        _built = {};
        _onModelChanged();
    });
    _onModelChanged();
    detached(_model->start(), QStringLiteral("open reader"));
}

LibraryReaderScreen::~LibraryReaderScreen() { _model->dispose(); }

QWidget* LibraryReaderScreen::currentBody() const { return _stack->currentWidget(); }

void LibraryReaderScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), readerColors(this).background);
}

void LibraryReaderScreen::wheelEvent(QWheelEvent* event)
{
    // Ctrl+wheel stands in for the two-finger pinch.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta != 0)
        _model->stepFontSize(delta > 0 ? 1 : -1);
    event->accept();
}

void LibraryReaderScreen::keyPressEvent(QKeyEvent* event)
{
    if (_pager && !_model->scrollMode()) {
        const int current = _pager->currentPage();
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_PageDown) {
            if (current + 1 < _pager->count())
                _pager->animateToPage(current + 1, 300);
            return;
        }
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_PageUp) {
            if (current > 0)
                _pager->animateToPage(current - 1, 300);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void LibraryReaderScreen::_onModelChanged()
{
    _rebuildHeader();
    const Built wanted { static_cast<int>(_model->load()), _model->scrollMode(), _model->fontSize(),
        _model->showArabic(), _model->duas().size() };
    if (!(wanted == _built)) {
        _built = wanted;
        _rebuildBody();
    } else if (_host) {
        // Only the position or a bookmark changed: the bar follows the current dua.
        _host->setBar(_actionBar());
    }
    _applyOpening();
}

void LibraryReaderScreen::_rebuildHeader()
{
    _eyebrow->setText(_model->eyebrow());
    _count->setText(_model->countLine());
    _count->setVisible(!_model->countLine().isEmpty());
    const bool showProgress = !_model->scrollMode() && !_model->duas().isEmpty();
    _progress->setValue(_model->progress());
    _progress->setVisible(showProgress);
}

void LibraryReaderScreen::_rebuildBody()
{
    const AppThemeColors colors = readerColors(this);
    _pager = nullptr;
    _host = nullptr;
    switch (_model->load()) {
    case LibraryReaderViewModel::Load::loading:
        _stack->setCurrentWidget(_loading);
        return;
    case LibraryReaderViewModel::Load::failed: {
        delete _failed->layout();
        qDeleteAll(_failed->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        auto* column = new QVBoxLayout(_failed);
        column->addStretch();
        auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("cloud-slash")), 40);
        icon->setColor(colors.textTertiary);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        QLabel* message = LibraryKit::label(_model->failureText(), AppTypography::_base(500, 15), colors.textSecondary, true);
        message->setObjectName(QStringLiteral("readerFailureText"));
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
        auto* retryButton = new AppButton(QStringLiteral("Retry"), [this] { detached(retry(), QStringLiteral("reader retry")); });
        column->addWidget(retryButton, 0, Qt::AlignHCenter);
        column->addStretch();
        _stack->setCurrentWidget(_failed);
        return;
    }
    case LibraryReaderViewModel::Load::loaded:
        break;
    }
    if (_model->duas().isEmpty()) {
        delete _empty->layout();
        qDeleteAll(_empty->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        auto* column = new QVBoxLayout(_empty);
        QLabel* text = LibraryKit::label(_model->emptyText(), AppTypography::_base(500, 15), colors.textSecondary);
        text->setObjectName(QStringLiteral("readerEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        _stack->setCurrentWidget(_empty);
        return;
    }
    const QColor tint = QColor::fromRgba(_model->tint(colors.primary.rgba()));
    if (_model->scrollMode()) {
        retireLayoutItems(_listLayout);
        _listLayout->setContentsMargins(22, 18, 22, 24);
        _listLayout->setSpacing(0);
        const QList<ReaderDua>& duas = _model->duas();
        for (int i = 0; i < duas.size(); ++i) {
            if (i > 0) {
                _listLayout->addSpacing(22);
                QLabel* ornament = LibraryKit::label(QStringLiteral("۝"), TextStyle::of(AppFonts::tanzilHafs, 16),
                    ColorUtils::withAlpha(tint, _model->kind().feeling ? 0.6 : 0.5));
                ornament->setAlignment(Qt::AlignCenter);
                _listLayout->addWidget(ornament);
                _listLayout->addSpacing(22);
            }
            _listLayout->addWidget(_content(duas[i]));
            auto* actionRow = new QWidget;
            auto* actions = new QHBoxLayout(actionRow);
            actions->setContentsMargins(0, 0, 0, 0);
            actions->addWidget(new ReaderIcon(QStringLiteral("share-network"), QStringLiteral("Share"),
                colors.textSecondary, false, [this, i] { detached(share(i), QStringLiteral("share dua")); }));
            const bool saved = _model->isBookmarked(duas[i]);
            actions->addWidget(new ReaderIcon(QStringLiteral("bookmark-simple"), QStringLiteral("Bookmark"),
                saved ? tint : colors.textSecondary, saved,
                [this, i] { detached(toggleBookmark(i), QStringLiteral("bookmark dua")); }));
            actions->addStretch();
            _listLayout->addWidget(actionRow);
        }
        _listLayout->addStretch();
        _stack->setCurrentWidget(_list);
        return;
    }
    retireLayoutItems(_pagesLayout);
    _pager = new PageView;
    _pager->setObjectName(QStringLiteral("readerPager"));
    const int pageCount = static_cast<int>(_model->duas().size());
    auto* pages = new LazyPages(_pager, pageCount, [this](int index) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(22, 18, 22, static_cast<int>(_model->fontSize() + 140));
        column->addWidget(_content(_model->duas()[index]));
        column->addStretch();
        return transparentScrollArea(content);
    });
    _pager->jumpToPage(std::clamp(_model->currentIndex(), 0, _pager->count() - 1));
    pages->around(_pager->currentPage());
    connect(_pager, &PageView::pageChanged, _model, &LibraryReaderViewModel::pageChanged);
    _host = new FloatingBarHost(_pager);
    _pagesLayout->addWidget(_host);
    _host->setBar(_actionBar());
    _stack->setCurrentWidget(_pages);
}

QWidget* LibraryReaderScreen::_actionBar()
{
    const AppThemeColors colors = readerColors(this);
    const QList<ReaderDua>& duas = _model->duas();
    const int n = static_cast<int>(duas.size());
    const int index = std::clamp(_model->currentIndex(), 0, n - 1);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("readerActionBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#readerActionBar { background: %1; border-radius: 26px; }")
                           .arg(ColorUtils::withAlpha(colors.backgroundCard, 0.96).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 4);
    auto* previous = new ReaderIcon(QStringLiteral("caret-left"), QStringLiteral("Previous"), colors.textPrimary, false,
        [this] { if (_pager) _pager->animateToPage(_pager->currentPage() - 1, 300); });
    previous->setEnabled(index >= 1);
    auto* next = new ReaderIcon(QStringLiteral("caret-right"), QStringLiteral("Next"), colors.textPrimary, false,
        [this] { if (_pager) _pager->animateToPage(_pager->currentPage() + 1, 300); });
    next->setEnabled(index < n - 1);
    const bool saved = _model->isBookmarked(duas[index]);
    const QColor tint = QColor::fromRgba(_model->tint(colors.primary.rgba()));
    row->addWidget(previous);
    row->addStretch();
    row->addWidget(new ReaderIcon(QStringLiteral("share-network"), QStringLiteral("Share"), colors.textPrimary, false,
        [this] { detached(share(_model->currentIndex()), QStringLiteral("share dua")); }));
    row->addStretch();
    row->addWidget(new ReaderIcon(QStringLiteral("bookmark-simple"), QStringLiteral("Bookmark"), saved ? tint : colors.textPrimary,
        saved, [this] { detached(toggleBookmark(_model->currentIndex()), QStringLiteral("bookmark dua")); }));
    row->addStretch();
    row->addWidget(next);
    return bar;
}

QWidget* LibraryReaderScreen::_content(const ReaderDua& dua) const
{
    const AppThemeColors colors = readerColors(this);
    const double size = _model->fontSize();
    const QColor tint = QColor::fromRgba(_model->tint(colors.primary.rgba()));
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("duaContent"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!dua.title.isEmpty()) {
        column->addWidget(LibraryKit::italic(
            LibraryKit::label(dua.title, AppTypography::_base(400, size - 1), colors.textSecondary, true)));
    }
    if (_model->showArabic() && !dua.arabicText.isEmpty()) {
        column->addSpacing(14);
        QLabel* arabic = LibraryKit::label(LibraryReaderViewModel::formatArabicText(dua.arabicText),
            TextStyle::of(AppFonts::tanzilHafs, size + 7), colors.textPrimary, true);
        arabic->setObjectName(QStringLiteral("duaArabic"));
        arabic->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        arabic->setLayoutDirection(Qt::RightToLeft);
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
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(ColorUtils::withAlpha(colors.textTertiary, 0.3).name(QColor::HexArgb)));
    column->addWidget(rule);
    column->addSpacing(16);
    if (_model->kind().feeling || !dua.translation.isEmpty()) {
        column->addWidget(LibraryKit::label(QStringLiteral("TRANSLATION"), AppTypography::_base(600, 11, std::nullopt, 1),
            colors.textSecondary));
        column->addSpacing(8);
        QLabel* translation = LibraryKit::label(dua.translation, AppTypography::_base(400, size), colors.textPrimary, true);
        translation->setObjectName(QStringLiteral("duaTranslation"));
        column->addWidget(translation);
        if (!_model->kind().feeling)
            column->addSpacing(16);
    }
    if (!dua.reference.isEmpty()) {
        if (_model->kind().feeling)
            column->addSpacing(16);
        column->addWidget(LibraryKit::label(QStringLiteral("Reference: ") + dua.reference, AppTypography::_base(400, 12),
            colors.textSecondary, true));
    }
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

void LibraryReaderScreen::_applyOpening()
{
    const auto opening = _model->opening();
    if (_openingApplied || !opening || !_pager)
        return;
    _openingApplied = true;
    if (opening->animate)
        _pager->animateToPage(opening->index, 500);
    else
        _pager->jumpToPage(opening->index);
}

QCoro::Task<> LibraryReaderScreen::retry() { co_await _model->retry(); }

QCoro::Task<> LibraryReaderScreen::share(int index)
{
    const QList<ReaderDua>& duas = _model->duas();
    if (index < 0 || index >= duas.size())
        co_return;
    co_await ImageShareService::shareAsText(this, _model->shareText(duas[index]));
}

QCoro::Task<> LibraryReaderScreen::toggleBookmark(int index)
{
    if (index < 0 || index >= _model->duas().size())
        co_return;
    const ReaderDua dua = _model->duas()[index];
    const QPointer<LibraryReaderScreen> self(this);
    if (!_model->isBookmarked(dua)) {
        co_await _showCategoryPicker(dua);
        co_return;
    }
    const bool remove = co_await AppDialog::confirm(this, QStringLiteral("Remove bookmark?"), QString(),
        QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
    if (!remove || !self)
        co_return;
    co_await _model->removeBookmark(dua);
    if (self)
        SnackBar::show(this, QStringLiteral("Bookmark removed"), {}, false, readerMessageMs);
}

QCoro::Task<> LibraryReaderScreen::_showCategoryPicker(ReaderDua dua)
{
    const QPointer<LibraryReaderScreen> self(this);
    const std::optional<BookmarkCategory> chosen = co_await LibraryKit::pickBookmarkCategory(this);
    if (!self || !chosen)
        co_return;
    co_await _model->addBookmark(dua, chosen->id);
    if (self)
        SnackBar::show(this, QStringLiteral("Saved to ") + chosen->name, {}, false, readerMessageMs);
}

QCoro::Task<> LibraryReaderScreen::showSettings()
{
    QPointer<LibraryReaderViewModel> model(_model);
    LibraryKit::ReadingSettings settings;
    settings.fontSize = _model->fontSize();
    settings.showArabic = _model->showArabic();
    settings.scrollMode = _model->scrollMode();
    settings.onFontSize = [model](double size) { if (model) model->setFontSize(size); };
    settings.onShowArabic = [model](bool on) { if (model) model->setShowArabic(on); };
    settings.onScrollMode = [model](bool scroll) { if (model) model->setScrollMode(scroll); };
    co_await LibraryKit::showReadingSettings(this, std::move(settings));
}
