#include "ui/features/content/views/hadith_screens.h"

#include "app/service_locator.h"
#include "data/repositories/hadith_repository.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/page_view.h"
#include "engine/route.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/lazy_column.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/content/views/image_share_service.h"
#include "ui/features/content/views/library_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QList<QColor> hadithGradient { QColor(0xFF10131C), QColor(0xFF1F2A44), QColor(0xFF3D4A6B) };
const QColor offlinePrimary = QColor::fromRgba(0xFF6B73FF);
const QColor offlineAccent = QColor::fromRgba(0xFF9B59B6);
constexpr qint64 hadithMessageMs = 1500;

AppThemeColors hadithColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

OfflineAnimation* hadithOffline(std::function<void()> retry, const QString& title = {}, const QString& message = {})
{
    auto* offline = new OfflineAnimation(std::move(retry), title, message);
    offline->setObjectName(QStringLiteral("hadithOffline"));
    offline->setColors(offlinePrimary, offlineAccent);
    return offline;
}

void clearWidget(QWidget* widget)
{
    delete widget->layout();
    qDeleteAll(widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// A rounded card row that answers a tap.
class HadithTile final : public TapArea {
public:
    explicit HadithTile(std::function<void()> onTap)
        : TapArea(std::move(onTap))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 16, hadithColors(this).backgroundCard);
    }
};

QLabel* hadithHeading(const QString& text, const AppThemeColors& colors)
{
    return LibraryKit::label(text, AppTypography::_base(700, 12, std::nullopt, 1.2), colors.textSecondary);
}

} // namespace

// Collections

HadithsScreen::HadithsScreen(std::shared_ptr<HadithRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(repository ? std::move(repository) : sl.get<HadithRepository>())
{
    setObjectName(QStringLiteral("HadithsScreen"));
    setFocusPolicy(Qt::StrongFocus);
    _header = new AppHeaderBand(QStringLiteral("Hadith"), QString(), hadithGradient);
    _header->setWatermark(QStringLiteral("حَدِيث"));
    _header->setActions({ AppHeaderBand::action([this] { LibraryKit::openSearch(this); }) });
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _loading = LibraryKit::label(QStringLiteral("Loading…"), AppTypography::_base(500, 14), QColor(0x888888));
    static_cast<QLabel*>(_loading)->setAlignment(Qt::AlignCenter);
    _failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(_failed);
    failedColumn->addWidget(hadithOffline([this] { detached(load(), QStringLiteral("hadith collections")); }));
    _empty = new QWidget;
    (new QVBoxLayout(_empty))->addWidget(new AppEmptyState(QStringLiteral("No collections available"),
        QStringLiteral("Hadith collections will appear here"), Glyph::named(QStringLiteral("books"))));
    auto* listContent = new QWidget;
    _listLayout = new QVBoxLayout(listContent);
    _list = transparentScrollArea(listContent);
    for (QWidget* state : { _loading, _failed, _empty, _list })
        _stack->addWidget(state);
    stackUnderHeader(this, { _header }, body);
    new ThemeBinding(this, [this] { _show(); });
    detached(load(), QStringLiteral("hadith collections"));
}

void HadithsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_started) {
        _started = true;
        _header->showBackWhenPoppable(this);
    }
}

void HadithsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), hadithColors(this).background);
}

void HadithsScreen::keyPressEvent(QKeyEvent* event)
{
    // Pull to refresh.
    if (isPullToRefreshKey(event)) {
        detached(load(), QStringLiteral("hadith collections"));
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> HadithsScreen::load()
{
    const int generation = ++_generation;
    const QPointer<HadithsScreen> self(this);
    const std::shared_ptr<HadithRepository> repository = _repository;
    _state = State::loading;
    _show();
    QList<HadithCollection> collections;
    bool failed = false;
    try {
        collections = co_await repository->fetchCollections();
    } catch (...) {
        failed = true;
    }
    if (!self || generation != _generation)
        co_return;
    _collections = collections;
    _state = failed ? State::failed : collections.isEmpty() ? State::empty : State::loaded;
    _show();
}

void HadithsScreen::openCollection(const HadithCollection& collection)
{
    if (Navigator* navigator = Navigator::of(this))
        detached(navigator->push(Route::page(new HadithChaptersScreen(collection, _repository),
                     { QStringLiteral("HadithChaptersScreen"), collection.collection })),
            QStringLiteral("open collection"));
}

void HadithsScreen::_show()
{
    const QMap<State, QWidget*> bodies { { State::loading, _loading }, { State::failed, _failed }, { State::empty, _empty } };
    if (_state != State::loaded) {
        _stack->setCurrentWidget(bodies.value(_state));
        return;
    }
    const AppThemeColors colors = hadithColors(this);
    retireLayoutItems(_listLayout);
    _listLayout->setContentsMargins(centeredInsets(this, 18, 20, 30).toMargins());
    _listLayout->setSpacing(10);
    QList<HadithCollection> sahihain;
    QList<HadithCollection> others;
    for (const HadithCollection& collection : _collections)
        (hadith_library::isSahihain(collection) ? sahihain : others).append(collection);
    const auto addTiles = [this, &colors](const QList<HadithCollection>& group) {
        for (const HadithCollection& collection : group) {
            auto* tile = new HadithTile([this, collection] { openCollection(collection); });
            tile->setObjectName(QStringLiteral("hadithCollectionTile"));
            tile->setAccessibleName(collection.title);
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(14, 12, 14, 12);
            auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("book-open")), 22);
            icon->setColor(colors.primary);
            row->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->addWidget(LibraryKit::label(collection.title, AppTypography::_base(600, 15), colors.textPrimary));
            if (const auto size = hadith_library::collectionSize(collection.collection)) {
                QLabel* count = LibraryKit::label(hadith_library::formatCount(*size) + QStringLiteral(" hadith"),
                    AppTypography::_base(400, 12), colors.textSecondary);
                count->setObjectName(QStringLiteral("hadithCollectionCount"));
                texts->addWidget(count);
            }
            row->addLayout(texts, 1);
            auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 18);
            chevron->setColor(colors.textTertiary);
            row->addWidget(chevron);
            _listLayout->addWidget(tile);
        }
    };
    if (!sahihain.isEmpty()) {
        _listLayout->addWidget(hadithHeading(QStringLiteral("THE SAHIHAIN"), colors));
        addTiles(sahihain);
    }
    if (!others.isEmpty()) {
        _listLayout->addWidget(hadithHeading(QStringLiteral("MORE COLLECTIONS"), colors));
        QLabel* note = LibraryKit::label(
            QStringLiteral("Gradings vary in these collections — verify authenticity at your own discretion."),
            AppTypography::_base(400, 12), QColor(0xFFF57F17), true);
        note->setObjectName(QStringLiteral("hadithAuthenticityNote"));
        _listLayout->addWidget(note);
        addTiles(others);
    }
    _listLayout->addStretch();
    _stack->setCurrentWidget(_list);
}

// Chapters

HadithChaptersScreen::HadithChaptersScreen(
    HadithCollection collection, std::shared_ptr<HadithRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _collection(std::move(collection))
    , _repository(repository ? std::move(repository) : sl.get<HadithRepository>())
{
    setObjectName(QStringLiteral("HadithChaptersScreen"));
    setFocusPolicy(Qt::StrongFocus);
    _header = new AppHeaderBand(_collection.title, QString(), hadithGradient);
    _header->setCompact(true);
    _header->titleLabel()->setTextFormat(Qt::PlainText);
    _filter = LibraryKit::searchField(QStringLiteral("Search chapters…"));
    _filter->setObjectName(QStringLiteral("chapterFilter"));
    auto* filterBand = new QWidget;
    filterBand->setObjectName(QStringLiteral("chapterFilterBand"));
    filterBand->setStyleSheet(QStringLiteral("#chapterFilterBand { background: #1F2A44; }"));
    auto* filterRow = new QHBoxLayout(filterBand);
    filterRow->setContentsMargins(20, 10, 20, 10);
    filterRow->addWidget(_filter);
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _loading = LibraryKit::label(QStringLiteral("Loading…"), AppTypography::_base(500, 14), QColor(0x888888));
    static_cast<QLabel*>(_loading)->setAlignment(Qt::AlignCenter);
    _failed = new QWidget;
    (new QVBoxLayout(_failed))->addWidget(hadithOffline([this] { detached(load(), QStringLiteral("hadith chapters")); }));
    auto* listContent = new QWidget;
    _listLayout = new QVBoxLayout(listContent);
    _list = transparentScrollArea(listContent);
    for (QWidget* state : { _loading, _failed, _list })
        _stack->addWidget(state);
    stackUnderHeader(this, { _header, filterBand }, body);
    connect(_filter, &QLineEdit::textChanged, this, [this] { _show(); });
    new ThemeBinding(this, [this] { _show(); });
    _loadLastReadChapter();
    detached(load(), QStringLiteral("hadith chapters"));
}

void HadithChaptersScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_started) {
        _started = true;
        _header->showBackWhenPoppable(this);
    }
}

void HadithChaptersScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), hadithColors(this).background);
}

void HadithChaptersScreen::keyPressEvent(QKeyEvent* event)
{
    if (isPullToRefreshKey(event)) {
        detached(load(), QStringLiteral("hadith chapters"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void HadithChaptersScreen::_loadLastReadChapter()
{
    _lastReadChapter = Preferences::instance().getString(QStringLiteral("last_read_chapter_") + _collection.collection, QString());
}

QCoro::Task<> HadithChaptersScreen::load()
{
    const int generation = ++_generation;
    const QPointer<HadithChaptersScreen> self(this);
    const std::shared_ptr<HadithRepository> repository = _repository;
    _state = State::loading;
    _show();
    QList<HadithChapter> chapters;
    bool failed = false;
    try {
        chapters = co_await repository->fetchChapters(_collection.collection);
    } catch (...) {
        failed = true;
    }
    if (!self || generation != _generation)
        co_return;
    _chapters = chapters;
    _state = failed ? State::failed : State::loaded;
    _show();
}

QCoro::Task<> HadithChaptersScreen::openChapter(QString chapter)
{
    Preferences::instance().setString(QStringLiteral("last_read_chapter_") + _collection.collection, chapter);
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    const QPointer<HadithChaptersScreen> self(this);
    Route* route = Route::page(new HadithDetailScreen(_collection, std::nullopt, false, chapter),
        RouteSettings { QStringLiteral("HadithDetailScreen"), chapter });
    co_await navigator->push(route);
    if (self) {
        _loadLastReadChapter();
        _show();
    }
}

void HadithChaptersScreen::_show()
{
    if (_state == State::loading) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    if (_state == State::failed) {
        _stack->setCurrentWidget(_failed);
        return;
    }
    const AppThemeColors colors = hadithColors(this);
    retireLayoutItems(_listLayout);
    _listLayout->setContentsMargins(centeredInsets(this, 16, 20, 30).toMargins());
    _listLayout->setSpacing(8);
    const QString query = _filter->text().trimmed();
    if (_chapters.isEmpty()) {
        QLabel* none = LibraryKit::label(QStringLiteral("No chapters found"), AppTypography::_base(500, 15), colors.textSecondary);
        none->setObjectName(QStringLiteral("noChapters"));
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
        _listLayout->addStretch();
        _stack->setCurrentWidget(_list);
        return;
    }
    if (!_lastReadChapter.isEmpty() && query.isEmpty()) {
        auto* card = new HadithTile([this, chapter = _lastReadChapter] { detached(openChapter(chapter), QStringLiteral("open chapter")); });
        card->setObjectName(QStringLiteral("continueReading"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->addWidget(LibraryKit::label(QStringLiteral("CONTINUE READING"), AppTypography::_base(700, 11, std::nullopt, 1),
            colors.primary));
        column->addWidget(LibraryKit::label(_lastReadChapter, AppTypography::_base(600, 15), colors.textPrimary));
        _listLayout->addWidget(card);
    }
    const QList<int> matching = hadith_library::matchingChapters(_chapters, query);
    if (matching.isEmpty()) {
        QLabel* none = LibraryKit::label(QStringLiteral("No chapter matches \"%1\"").arg(query), AppTypography::_base(500, 14),
            colors.textSecondary);
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
    }
    for (const int index : matching) {
        const HadithChapter& chapter = _chapters[index];
        auto* tile = new HadithTile([this, title = chapter.chapterEnglish] { detached(openChapter(title), QStringLiteral("open chapter")); });
        tile->setObjectName(QStringLiteral("hadithChapterTile"));
        tile->setAccessibleName(chapter.chapterEnglish);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 10, 14, 10);
        QLabel* number = LibraryKit::label(QString::number(index + 1), AppTypography::_base(700, 13), colors.primary);
        number->setObjectName(QStringLiteral("chapterNumber"));
        number->setFixedWidth(36);
        number->setAlignment(Qt::AlignCenter);
        row->addWidget(number);
        auto* texts = new QVBoxLayout;
        texts->addWidget(LibraryKit::label(chapter.chapterEnglish, AppTypography::_base(600, 14), colors.textPrimary, true));
        const QString arabic = chapter.chapterArabic.value_or(QString()).trimmed();
        if (!arabic.isEmpty()) {
            QLabel* arabicLabel = LibraryKit::label(arabic, TextStyle::of(AppFonts::amiri, 12), colors.textSecondary);
            arabicLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            texts->addWidget(arabicLabel);
        }
        row->addLayout(texts, 1);
        row->addWidget(LibraryKit::label(QString::number(chapter.hadithCount), AppTypography::_base(500, 12), colors.textSecondary));
        _listLayout->addWidget(tile);
    }
    _listLayout->addStretch();
    _stack->setCurrentWidget(_list);
}

// Reader

HadithDetailScreen::HadithDetailScreen(HadithCollection collection, std::optional<qint64> hadithId, bool exact,
    QString chapter, std::optional<HadithReaderViewModel::Services> services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HadithDetailScreen"));
    setFocusPolicy(Qt::StrongFocus);
    _model = new HadithReaderViewModel(std::move(collection), hadithId, exact, std::move(chapter),
        services ? *services : HadithReaderViewModel::Services::fromRegistry(), this);
    _header = new ReaderHeader(hadithGradient);
    auto* headerColumn = new QVBoxLayout(_header);
    headerColumn->setContentsMargins(12, 14, 12, 16);
    auto* row = new QHBoxLayout;
    row->addWidget(new ReaderIcon(QStringLiteral("arrow-left"), QStringLiteral("Back"), Qt::white, false, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    }));
    auto* titles = new QVBoxLayout;
    _title = LibraryKit::label(QString(), AppTypography::_base(600, 11, std::nullopt, 1.2), QColor(255, 255, 255, 200));
    _title->setObjectName(QStringLiteral("readerEyebrow"));
    _title->setAlignment(Qt::AlignCenter);
    _count = LibraryKit::label(QString(), AppTypography::_base(700, 17), Qt::white);
    _count->setObjectName(QStringLiteral("readerCount"));
    _count->setAlignment(Qt::AlignCenter);
    titles->addWidget(_title);
    titles->addWidget(_count);
    row->addLayout(titles, 1);
    row->addWidget(new ReaderIcon(QStringLiteral("sliders-horizontal"), QStringLiteral("Reading settings"), Qt::white, false,
        [this] { detached(showSettings(), QStringLiteral("hadith settings")); }));
    headerColumn->addLayout(row);
    _progress = new ReaderProgress;
    headerColumn->addWidget(_progress);

    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _loading = LibraryKit::label(QString(), AppTypography::_base(500, 14), QColor(0x888888));
    _loading->setObjectName(QStringLiteral("readerLoading"));
    static_cast<QLabel*>(_loading)->setAlignment(Qt::AlignCenter);
    _failed = new QWidget;
    _failed->setObjectName(QStringLiteral("readerFailed"));
    _empty = LibraryKit::label(QStringLiteral("No hadiths found"), AppTypography::_base(500, 15), QColor(0x888888));
    _empty->setObjectName(QStringLiteral("readerEmpty"));
    static_cast<QLabel*>(_empty)->setAlignment(Qt::AlignCenter);
    _pages = new QWidget;
    _pagesLayout = new QVBoxLayout(_pages);
    _pagesLayout->setContentsMargins(0, 0, 0, 0);
    _scrollHolder = new QWidget;
    _scrollLayout = new QVBoxLayout(_scrollHolder);
    _scrollLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* state : { _loading, _failed, _empty, _pages, _scrollHolder })
        _stack->addWidget(state);
    stackUnderHeader(this, { _header }, body);
    connect(_model, &ChangeNotifier::changed, this, &HadithDetailScreen::_onModelChanged);
    new ThemeBinding(this, [this] {
        _built = {};
        _onModelChanged();
    });
    _onModelChanged();
    detached(_model->start(), QStringLiteral("open hadith"));
}

HadithDetailScreen::~HadithDetailScreen() { _model->dispose(); }

QWidget* HadithDetailScreen::currentBody() const { return _stack->currentWidget(); }

void HadithDetailScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), hadithColors(this).background);
}

void HadithDetailScreen::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    if (const int delta = event->angleDelta().y())
        _model->stepFontSize(delta > 0 ? 1 : -1);
    event->accept();
}

void HadithDetailScreen::keyPressEvent(QKeyEvent* event)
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

void HadithDetailScreen::_onModelChanged()
{
    _title->setText(_model->title());
    _count->setText(_model->countLine());
    _count->setVisible(!_model->countLine().isEmpty());
    _progress->setValue(_model->progress());
    _progress->setVisible(!_model->scrollMode() && !_model->hadiths().isEmpty());
    static_cast<QLabel*>(_loading)->setText(_model->loadingText());
    const Built wanted { static_cast<int>(_model->load()), _model->scrollMode(), _model->fontSize(), _model->showArabic(),
        _model->showStatus(), _model->hadiths().size(), _model->partial() };
    if (!(wanted == _built)) {
        _built = wanted;
        _rebuildBody();
    } else if (_host) {
        _host->setBar(_actionBar());
    }
    const auto opening = _model->opening();
    if (!_openingApplied && opening && _pager) {
        _openingApplied = true;
        if (opening->animate)
            _pager->animateToPage(opening->index, 500);
        else
            _pager->jumpToPage(opening->index);
    }
}

void HadithDetailScreen::_rebuildBody()
{
    const AppThemeColors colors = hadithColors(this);
    _pager = nullptr;
    _scroll = nullptr;
    _host = nullptr;
    if (_model->load() == HadithReaderViewModel::Load::loading) {
        _stack->setCurrentWidget(_loading);
        return;
    }
    if (_model->load() == HadithReaderViewModel::Load::failed) {
        clearWidget(_failed);
        (new QVBoxLayout(_failed))->addWidget(hadithOffline([this] { detached(_model->retry(), QStringLiteral("hadith retry")); },
            _model->failureTitle(), _model->failureMessage()));
        _stack->setCurrentWidget(_failed);
        return;
    }
    if (_model->hadiths().isEmpty()) {
        _stack->setCurrentWidget(_empty);
        return;
    }
    QWidget* notice = nullptr;
    if (_model->partial()) {
        // Part of the collection arrived: say so, and offer to load it again.
        notice = new QWidget;
        notice->setObjectName(QStringLiteral("partialNotice"));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(16, 8, 16, 8);
        row->addWidget(LibraryKit::label(HadithRepository::partialNotice, AppTypography::_base(500, 13), colors.warning, true), 1);
        auto* again = new AppButton(QStringLiteral("Try Again"), [this] { detached(_model->retry(), QStringLiteral("hadith retry")); });
        again->setVariant(AppButtonVariant::text);
        row->addWidget(again);
    }
    const QList<Hadith>& hadiths = _model->hadiths();
    if (_model->scrollMode()) {
        retireLayoutItems(_scrollLayout);
        if (notice)
            _scrollLayout->addWidget(notice);
        const QColor primary = colors.primary;
        _scroll = new LazyColumn(static_cast<int>(hadiths.size()), [this, primary](int index) {
            const AppThemeColors itemColors = hadithColors(this);
            auto* item = new QWidget;
            auto* column = new QVBoxLayout(item);
            column->setContentsMargins(22, index == 0 ? 18 : 0, 22, 0);
            if (index > 0) {
                QLabel* ornament = LibraryKit::label(QStringLiteral("۝"), TextStyle::of(AppFonts::tanzilHafs, 16),
                    ColorUtils::withAlpha(primary, 0.5));
                ornament->setAlignment(Qt::AlignCenter);
                column->addWidget(ornament);
            }
            column->addWidget(_content(_model->hadiths()[index]));
            auto* actions = new QHBoxLayout;
            actions->addWidget(new ReaderIcon(QStringLiteral("share-network"), QStringLiteral("Share"), itemColors.textSecondary,
                false, [this, index] { detached(share(index), QStringLiteral("share hadith")); }));
            const bool saved = _model->isBookmarked(_model->hadiths()[index]);
            actions->addWidget(new ReaderIcon(QStringLiteral("bookmark-simple"), QStringLiteral("Bookmark"),
                saved ? primary : itemColors.textSecondary, saved,
                [this, index] { detached(toggleBookmark(index), QStringLiteral("bookmark hadith")); }));
            actions->addStretch();
            column->addLayout(actions);
            return item;
        });
        _scroll->setObjectName(QStringLiteral("hadithScrollList"));
        _scrollLayout->addWidget(_scroll, 1);
        _stack->setCurrentWidget(_scrollHolder);
        return;
    }
    retireLayoutItems(_pagesLayout);
    if (notice)
        _pagesLayout->addWidget(notice);
    _pager = new PageView;
    _pager->setObjectName(QStringLiteral("readerPager"));
    const int pageCount = static_cast<int>(hadiths.size());
    auto* pages = new LazyPages(_pager, pageCount, [this](int index) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(22, 18, 22, static_cast<int>(_model->fontSize() + 140));
        column->addWidget(_content(_model->hadiths()[index]));
        column->addStretch();
        return transparentScrollArea(content);
    });
    _pager->jumpToPage(std::clamp(_model->currentIndex(), 0, _pager->count() - 1));
    pages->around(_pager->currentPage());
    connect(_pager, &PageView::pageChanged, _model, &HadithReaderViewModel::pageChanged);
    _host = new FloatingBarHost(_pager);
    _pagesLayout->addWidget(_host, 1);
    _host->setBar(_actionBar());
    _stack->setCurrentWidget(_pages);
}

QWidget* HadithDetailScreen::_actionBar()
{
    const AppThemeColors colors = hadithColors(this);
    const QList<Hadith>& hadiths = _model->hadiths();
    const int n = static_cast<int>(hadiths.size());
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
    const bool saved = _model->isBookmarked(hadiths[index]);
    row->addWidget(previous);
    row->addStretch();
    row->addWidget(new ReaderIcon(QStringLiteral("share-network"), QStringLiteral("Share"), colors.textPrimary, false,
        [this] { detached(share(_model->currentIndex()), QStringLiteral("share hadith")); }));
    row->addStretch();
    row->addWidget(new ReaderIcon(QStringLiteral("bookmark-simple"), QStringLiteral("Bookmark"),
        saved ? colors.primary : colors.textPrimary, saved,
        [this] { detached(toggleBookmark(_model->currentIndex()), QStringLiteral("bookmark hadith")); }));
    row->addStretch();
    row->addWidget(next);
    return bar;
}

QWidget* HadithDetailScreen::_content(const Hadith& hadith) const
{
    const AppThemeColors colors = hadithColors(this);
    const double size = _model->fontSize();
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("hadithContent"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto present = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    if (_model->showStatus() && present(hadith.status)) {
        QLabel* status = LibraryKit::label(QStringLiteral("✓ ") + *hadith.status, AppTypography::_base(600, 12), colors.success);
        status->setObjectName(QStringLiteral("hadithStatus"));
        column->addWidget(status, 0, Qt::AlignLeft);
    }
    if (present(hadith.headingEnglish))
        column->addWidget(LibraryKit::italic(
            LibraryKit::label(*hadith.headingEnglish, AppTypography::_base(400, size - 1), colors.textSecondary, true)));
    if (_model->showArabic() && present(hadith.arabicText)) {
        QLabel* arabic = LibraryKit::label(*hadith.arabicText, TextStyle::of(AppFonts::tanzilHafs, size + 6), colors.textPrimary, true);
        arabic->setObjectName(QStringLiteral("hadithArabic"));
        arabic->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        column->addWidget(arabic);
    }
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(ColorUtils::withAlpha(colors.textTertiary, 0.3).name(QColor::HexArgb)));
    column->addWidget(rule);
    if (present(hadith.englishText)) {
        column->addWidget(LibraryKit::label(QStringLiteral("TRANSLATION"), AppTypography::_base(600, 11, std::nullopt, 1),
            colors.textSecondary));
        column->addWidget(LibraryKit::label(*hadith.englishText, AppTypography::_base(400, size), colors.textPrimary, true));
    }
    if (present(hadith.englishNarrator)) {
        column->addWidget(LibraryKit::label(QStringLiteral("Narrated by"), AppTypography::_base(600, 11), colors.textSecondary));
        column->addWidget(LibraryKit::label(*hadith.englishNarrator, AppTypography::_base(500, 13), colors.textPrimary, true));
    }
    QLabel* reference = LibraryKit::label(HadithReaderViewModel::referenceLine(hadith, _model->collection().title),
        AppTypography::_base(400, 12), colors.textSecondary, true);
    reference->setObjectName(QStringLiteral("hadithReference"));
    column->addWidget(reference);
    return block;
}

QCoro::Task<> HadithDetailScreen::share(int index)
{
    if (index < 0 || index >= _model->hadiths().size())
        co_return;
    co_await ImageShareService::shareAsText(this, _model->shareText(_model->hadiths()[index]));
}

QCoro::Task<> HadithDetailScreen::toggleBookmark(int index)
{
    if (index < 0 || index >= _model->hadiths().size())
        co_return;
    const Hadith hadith = _model->hadiths()[index];
    const QPointer<HadithDetailScreen> self(this);
    if (_model->isBookmarked(hadith)) {
        const bool remove = co_await AppDialog::confirm(this, QStringLiteral("Remove bookmark?"), QString(),
            QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
        if (!remove || !self)
            co_return;
        co_await _model->removeBookmark(hadith);
        if (self)
            SnackBar::show(this, QStringLiteral("Bookmark removed"), {}, false, hadithMessageMs);
        co_return;
    }
    const std::optional<BookmarkCategory> chosen = co_await LibraryKit::pickBookmarkCategory(this);
    if (!self || !chosen)
        co_return;
    co_await _model->addBookmark(hadith, chosen->id);
    if (self)
        SnackBar::show(this, QStringLiteral("Bookmarked!"), {}, false, hadithMessageMs);
}

QCoro::Task<> HadithDetailScreen::showSettings()
{
    QPointer<HadithReaderViewModel> model(_model);
    LibraryKit::ReadingSettings settings;
    settings.fontSize = _model->fontSize();
    settings.showArabic = _model->showArabic();
    settings.showStatus = _model->showStatus();
    settings.scrollMode = _model->scrollMode();
    settings.onFontSize = [model](double size) { if (model) model->setFontSize(size); };
    settings.onShowArabic = [model](bool on) { if (model) model->setShowArabic(on); };
    settings.onShowStatus = [model](bool on) { if (model) model->setShowStatus(on); };
    settings.onScrollMode = [model](bool scroll) { if (model) model->setScrollMode(scroll); };
    co_await LibraryKit::showReadingSettings(this, std::move(settings));
}
