/*
 * Shows books as a two-column grid under a row of category chips, and lets each tile download,
 * read or delete its book. fetchBooks awaits the loader, stores the rows or an error, and _rebuild
 * turns that state into chips, tiles and the visible page; theme changes and chip clicks go
 * through _rebuild as well. The tiles share the screen's BookService but keep their own download
 * state: _update sets button, labels and colours from it, while paintEvent draws card, cover and
 * progress. Awaiting methods hold a QPointer, since a tile or screen may be gone when they resume.
 */
#include "ui/features/content/views/books_library_screen.h"

#include "data/services/book_service.h"
#include "data/services/network_image_cache.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "providers/theme_provider.h"
#include "screens/pdf_reader_library.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/content/views/library_kit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Height kept free of the cover for title, size and button. With 20 more for margins, a tile 264
// high has 264 - 92 - 20 = 152 left for the cover.
constexpr int kTileTextHeight = 92;

QLabel* bookText(const QString& value, double size, int weight, const QColor& color, bool wrap = false)
{
    return LibraryKit::label(value, AppTypography::_base(weight, size), color, wrap);
}

} // namespace

// _bookKey is read from the member because the parameter has just been moved from, so _book must
// be declared before _bookKey.
BookGridItem::BookGridItem(BookRow book, std::shared_ptr<BookService> service, QWidget* parent)
    : QWidget(parent)
    , _book(std::move(book))
    , _bookKey(_book.key())
    , _service(std::move(service))
{
    setObjectName(QStringLiteral("bookTile"));
    setAccessibleName(_book.tileTitle());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(4);
    column->addStretch(1); // the cover is painted above the texts
    _title = bookText(_book.tileTitle(), 13, 600, QColor(), true);
    _title->setObjectName(QStringLiteral("bookTitle"));
    _title->setMaximumHeight(40);
    column->addWidget(_title);
    _size = bookText(_book.fileSizeLabel.value_or(QString()), 11, 400, QColor(0xFF9E9E9E));
    column->addWidget(_size);
    _action = new QPushButton;
    _action->setObjectName(QStringLiteral("bookAction"));
    _action->setFixedHeight(36);
    _action->setCursor(Qt::PointingHandCursor);
    connect(_action, &QPushButton::clicked, this, &BookGridItem::handleAction);
    column->addWidget(_action);
    // A child outside the layout, so it can lie over the painted cover; resizeEvent places it.
    _delete = new QPushButton(QStringLiteral("✕"), this);
    _delete->setObjectName(QStringLiteral("bookDelete"));
    _delete->setAccessibleName(QStringLiteral("Delete book"));
    _delete->setFixedSize(30, 30);
    _delete->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,0,0,0.6); color: #C62828; border-radius: 15px; border: none; }"));
    connect(_delete, &QPushButton::clicked, this, [this] { detached(deleteBook(), QStringLiteral("delete book")); });
    _isDownloaded = _service->isBookDownloaded(_bookKey);
    new ThemeBinding(this, [this] { _update(); });
    _update();
    if (!_book.coverUrl.isEmpty())
        detached(_loadCover(), QStringLiteral("book cover"));
}

BookGridItem::~BookGridItem()
{
    // A tile that goes while its book downloads takes the partial file with it.
    if (_isDownloading)
        detached(_service->deleteBook(_bookKey), QStringLiteral("book download"));
}

// A running download is tested first, in the order handleAction uses, so the label names what a
// click will do.
QString BookGridItem::actionLabel() const
{
    if (_isDownloading)
        return QStringLiteral("Cancel");
    return _isDownloaded ? QStringLiteral("Read") : QStringLiteral("Download");
}

QCoro::Task<> BookGridItem::_loadCover()
{
    const QPointer<BookGridItem> self(this);
    std::optional<QImage> image = co_await NetworkImageCache::instance().load(_book.coverUrl);
    if (!self || !image)
        co_return;
    _cover = std::move(image);
    update();
}

// One button serves three states. Cancelling only tells the service; the flags are reset by
// _download, which is still awaiting the same download. Without a navigator above the tile, a
// click on Read does nothing.
void BookGridItem::handleAction()
{
    if (_isDownloading) {
        _service->cancelDownload(_bookKey);
        return;
    }
    if (_isDownloaded) {
        if (Navigator* navigator = Navigator::of(this)) {
            QString error;
            QWidget* reader = PdfReaderLibrary::openBook(_service->getBookPath(_bookKey), _book.readerTitle(), _bookKey, &error);
            if (!reader) {
                SnackBar::show(this, QStringLiteral("The PDF reader could not be loaded: ") + error, QColor(0xFFC62828));
                return;
            }
            detached(navigator->push(Route::page(reader, RouteSettings { QStringLiteral("TafsirPdfScreen"), _bookKey })),
                QStringLiteral("book reader"));
        }
        return;
    }
    detached(_download(), QStringLiteral("book download"));
}

QCoro::Task<> BookGridItem::_download()
{
    const QPointer<BookGridItem> self(this);
    // Keeps the service alive until the download has ended, even if the tile goes first.
    const std::shared_ptr<BookService> service = _service;
    _isDownloading = true;
    _progress = 0;
    _update();
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        // Named values: GCC 12 destroys temporaries of an awaited call's arguments twice.
        std::function<void(double)> onProgress = [self](double fraction) {
            if (!self)
                return;
            self->_progress = fraction;
            // Progress only changes the painted ring and number, so a repaint is enough; _update
            // would set the style sheets again at each step.
            self->update();
        };
        auto downloading = service->downloadBook(_bookKey, std::move(onProgress), _book.fileUrl);
        co_await downloading;
    } catch (const BackendException& error) {
        // A cancel arrives as an exception too, but it is the user's own choice and gets no
        // message.
        cancelled = error.kind() == BackendException::Kind::Cancelled;
        if (!cancelled)
            failure = QStringLiteral("Download failed.");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    _isDownloading = false;
    _isDownloaded = !cancelled && !failure;
    if (!_isDownloaded)
        _progress = 0;
    _update();
    if (failure)
        SnackBar::show(this, *failure, QColor(0xFFC62828));
}

QCoro::Task<> BookGridItem::deleteBook()
{
    const QPointer<BookGridItem> self(this);
    const std::shared_ptr<BookService> service = _service;
    auto asking = AppDialog::confirm(this, QStringLiteral("Delete Book?"),
        QStringLiteral("This will remove the file from your device."), QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    const bool remove = co_await asking;
    if (!remove || !self)
        co_return;
    co_await service->deleteBook(_bookKey);
    if (!self)
        co_return;
    _isDownloaded = false;
    _progress = 0;
    _update();
}

void BookGridItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At a width of 172 this gives x = 172 - 10 - 30 - 6 = 126, which is 6 pixels inside the
    // cover's right edge, just as y = 16 is 6 below its top.
    _delete->move(width() - 10 - _delete->width() - 6, 16);
}

// Sets what depends on the download state or the theme. The file size gives way once the book is
// downloaded, and the delete button shows only for a finished book.
void BookGridItem::_update()
{
    const bool dark = ThemeProvider::of(this)->isDarkMode();
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    _title->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textPrimary.name()));
    _size->setVisible(_book.fileSizeLabel.has_value() && !_isDownloaded);
    _delete->setVisible(_isDownloaded && !_isDownloading);
    _delete->raise();
    QColor fill = dark ? QColor(0xFF424242) : QColor(0xFFEEEEEE);
    if (_isDownloading) {
        fill = QColor(0xFFC62828);
        fill.setAlphaF(0.8);
    } else if (_isDownloaded) {
        fill = QColor(0xFF0A4D4E);
    }
    const bool whiteText = _isDownloading || _isDownloaded || dark;
    _action->setText(actionLabel());
    _action->setAccessibleName(actionLabel());
    // HexArgb keeps the 0.8 alpha of the cancel colour, written as #ccc62828; the default name
    // format would drop it.
    _action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; font-weight: 600; }")
                               .arg(fill.name(QColor::HexArgb), whiteText ? QStringLiteral("white") : QStringLiteral("black")));
    update();
}

void BookGridItem::paintEvent(QPaintEvent*)
{
    const bool dark = ThemeProvider::of(this)->isDarkMode();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.fillPath(card, dark ? QColor(0xFF1E1E1E) : QColor(Qt::white));
    const QRectF cover(10, 10, width() - 20, std::max(0, height() - kTileTextHeight - 20));
    QPainterPath coverShape;
    coverShape.addRoundedRect(cover, 8, 8);
    p.save();
    p.setClipPath(coverShape);
    if (_cover) {
        // Scales until the cover is filled, then draws the middle. An image of 200 x 300 in a
        // cover of 152 x 152 becomes 152 x 228, and 38 rows are cut at the top and at the bottom.
        const QImage scaled = _cover->scaled(cover.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(cover.topLeft(), scaled, QRectF((scaled.width() - cover.width()) / 2, (scaled.height() - cover.height()) / 2,
                                                   cover.width(), cover.height()));
    } else {
        p.fillRect(cover, dark ? QColor(0xFF2C2C2C) : QColor(0xFFE0E0E0));
        GlyphIcon::paint(p, QRectF(cover.center() - QPointF(18, 18), QSizeF(36, 36)), Glyph::named(QStringLiteral("book-open")),
            GlyphStyle::regular, QColor(0xFF9E9E9E));
    }
    if (_isDownloading) {
        p.fillRect(cover, QColor(0, 0, 0, 178));
        const QRectF ring(cover.center().x() - 22, cover.center().y() - 40, 44, 44);
        p.setPen(QPen(QColor(255, 255, 255, 60), 4));
        p.drawEllipse(ring);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16
        // starts at the top and the minus sign turns it clockwise: a progress of 0.25 gives -1440,
        // a quarter turn.
        p.drawArc(ring, 90 * 16, -static_cast<int>(_progress * 360 * 16));
        p.setFont(AppTypography::_base(700, 14).font());
        p.drawText(QRectF(cover.left(), ring.bottom() + 6, cover.width(), 20), Qt::AlignCenter,
            QStringLiteral("%1%").arg(static_cast<int>(_progress * 100)));
        p.setPen(QColor(255, 255, 255, 170));
        p.setFont(AppTypography::_base(400, 11).font());
        p.drawText(QRectF(cover.left(), ring.bottom() + 26, cover.width(), 18), Qt::AlignCenter, QStringLiteral("Tap to cancel"));
    }
    p.restore();
}

// An empty loader or service is replaced by a default, BooksShelf over the shared backend client
// or a new BookService. The widgets are built before fetchBooks starts, because a QCoro task runs
// at once up to its first suspension and so calls _rebuild inside this constructor.
BooksLibraryScreen::BooksLibraryScreen(Loader loader, std::shared_ptr<BookService> service, QWidget* parent)
    : QWidget(parent)
    , _loader(loader ? std::move(loader) : Loader([]() -> QCoro::Task<QList<BookRow>> {
        co_return co_await BooksShelf::fetchBooks(BackendClient::instance());
    }))
    , _service(service ? std::move(service) : std::make_shared<BookService>())
{
    setObjectName(QStringLiteral("BooksLibraryScreen"));
    _header = new AppHeaderBand(QStringLiteral("Books"), QStringLiteral("Tafsir, Seerah & downloadable volumes"),
        { QColor(0xFF0A0F2E), QColor(0xFF232A63), QColor(0xFF6E4A86) });
    _header->setWatermark(QStringLiteral("كُتُب"));
    _chips = new QWidget;
    _chips->setObjectName(QStringLiteral("bookChips"));
    _chipRow = new QHBoxLayout(_chips);
    _chipRow->setContentsMargins(20, 12, 20, 4);
    _chipRow->setSpacing(8);
    auto* body = new QWidget;
    // _rebuild picks pages by number, so the order of addition is fixed: 0 loading, 1 offline with
    // retry, 2 grid, 3 not set up.
    _stack = new QStackedLayout(body);
    auto* loading = bookText(QStringLiteral("Loading…"), 14, 500, QColor(0xFF9E9E9E));
    loading->setAlignment(Qt::AlignCenter);
    _stack->addWidget(loading);
    auto* offline = new OfflineAnimation([this] { detached(fetchBooks(), QStringLiteral("books")); }, QStringLiteral("Inna Lillahi!"),
        QStringLiteral("The library couldn't load right now.\nCheck your connection and try again."));
    offline->setObjectName(QStringLiteral("booksOffline"));
    _stack->addWidget(offline);
    _gridHolder = new QWidget;
    _grid = new QGridLayout(_gridHolder);
    _grid->setContentsMargins(20, 12, 20, 24);
    _grid->setSpacing(16);
    _stack->addWidget(transparentScrollArea(_gridHolder));
    _stack->addWidget(new NotSetUpNotice(NotSetUp::sentence(QStringLiteral("The library"))));
    stackUnderHeader(this, { _header, _chips }, body);
    new ThemeBinding(this, [this] { _rebuild(); });
    detached(fetchBooks(), QStringLiteral("books"));
}

void BooksLibraryScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    _header->showBackWhenPoppable(this);
}

void BooksLibraryScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

void BooksLibraryScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // 40 is the grid's left and right margins and 16 the gap between two columns: a width of 400
    // gives 172 per column and a height of 172 / 0.65, cut to 264. _rebuild repeats the formula
    // for new tiles, so both must change together.
    const int cell = std::max(80, (width() - 40 - 16) / 2);
    for (BookGridItem* tile : tiles())
        tile->setFixedHeight(static_cast<int>(cell / 0.65));
}

QCoro::Task<> BooksLibraryScreen::fetchBooks()
{
    const QPointer<BooksLibraryScreen> self(this);
    // Raised per fetch, so after a retry only the newest call stores its outcome; an older one
    // returns without lowering _isLoading, which by then belongs to the newer.
    const int generation = ++_generation;
    _isLoading = true;
    _error.reset();
    _rebuild();
    QList<BookRow> books;
    std::exception_ptr failure;
    try {
        books = co_await _loader();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self || generation != _generation)
        co_return;
    _isLoading = false;
    _notSetUp = NotSetUp::isCause(failure);
    // Tested before the general failure, since a missing setup is a failure as well. After either
    // one _books keeps its former rows, so the chips stay.
    if (_notSetUp)
        _error = NotSetUp::sentence(QStringLiteral("The library"));
    else if (failure)
        _error = BooksShelf::loadError;
    else
        _books = books;
    _rebuild();
}

void BooksLibraryScreen::selectCategory(const QString& value)
{
    _selectedCategory = value;
    _rebuild();
}

QList<BookGridItem*> BooksLibraryScreen::tiles() const { return _gridHolder->findChildren<BookGridItem*>(); }

void BooksLibraryScreen::_rebuild()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    // A chip click comes here through selectCategory, so the clicked chip is retired while its own
    // signal is still running and must not be deleted on the spot.
    retireLayoutItems(_chipRow);
    for (const auto& [value, label] : BooksShelf::chips(_books)) {
        auto* chip = new QPushButton(label);
        chip->setObjectName(QStringLiteral("bookChip"));
        chip->setAccessibleName(label);
        chip->setCheckable(true);
        const bool selected = value == _selectedCategory;
        chip->setChecked(selected);
        chip->setFixedHeight(34);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 17px; padding: 0 14px;"
                                           " font-size: 13px; font-weight: 600; }")
                                .arg(selected ? colors.primary.name() : colors.backgroundCard.name(),
                                    selected ? QStringLiteral("white") : colors.textSecondary.name()));
        connect(chip, &QPushButton::clicked, this, [this, value = value] { selectCategory(value); });
        _chipRow->addWidget(chip);
    }
    _chipRow->addStretch(1);
    // Both early returns leave the former tiles in the hidden grid page; they are replaced only
    // when rows can be shown.
    if (_isLoading) {
        _stack->setCurrentIndex(0);
        return;
    }
    if (_error) {
        _stack->setCurrentIndex(_notSetUp ? 3 : 1);
        return;
    }
    retireLayoutItems(_grid);
    const QList<BookRow> shown = BooksShelf::visible(_books, _selectedCategory);
    const int cell = std::max(80, (width() - 40 - 16) / 2);
    for (int i = 0; i < shown.size(); ++i) {
        // Created without a parent; addWidget hands the tile to _gridHolder, where tiles() looks
        // for it. Whether its book is downloaded is read afresh from the service.
        auto* tile = new BookGridItem(shown[i], _service);
        tile->setFixedHeight(static_cast<int>(cell / 0.65));
        _grid->addWidget(tile, i / 2, i % 2);
    }
    // The row after the last tile takes the spare height: 5 tiles fill rows 0 to 2, and (5 + 1) /
    // 2 = 3 stretches.
    _grid->setRowStretch(static_cast<int>((shown.size() + 1) / 2), 1);
    _stack->setCurrentIndex(2);
}
