/*
 * Shows a PDF book and keeps the reader's page in the preferences under the book's key. The
 * constructor builds the widgets and ends in _loadPdf(), which opens a file or a bundled asset;
 * once the document is ready, _documentReady() counts the pages and schedules the jump to the
 * stored one. Scrolling arrives through the page navigator's signal, while buttons, dialog and
 * restore go through goToPage(); both routes save the bookmark and call _update(), which derives
 * the controls from the state fields. Page changes count only while _isReady is set. An exported C
 * function hands out a factory for the screen.
 */
#include "screens/tafsir_pdf_screen.h"
#include "screens/pdf_reader_library.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/asset_bundle.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/content/views/library_kit.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace PdfReading {

QString bookmarkKey(const QString& bookKey) { return QStringLiteral("bookmark_") + bookKey; }

// Pages are counted from 0 inside and from 1 on screen, so index 1 of 3 reads as page 2.
QString pageLabel(int currentPage, int totalPages)
{
    if (totalPages < 1)
        return QStringLiteral("Loading...");
    return QStringLiteral("Page %1 / %2").arg(currentPage + 1).arg(totalPages);
}

QString readShare(int currentPage, int totalPages)
{
    // Integer division rounds down: the first of 300 pages gives 100 / 300 = 0, and the last gives
    // 100. An unknown page count gives 0 instead of dividing by zero.
    const int percent = totalPages > 0 ? (currentPage + 1) * 100 / totalPages : 0;
    return QStringLiteral("%1% read").arg(percent);
}

std::optional<int> goToIndex(const QString& typed, int totalPages)
{
    bool ok = false;
    // Text that is empty, not a number or too large for an int clears ok. With 300 pages, " 12 "
    // gives index 11, while "0" and "301" give none.
    const int number = typed.trimmed().toInt(&ok);
    if (!ok || number < 1 || number > totalPages)
        return std::nullopt;
    return number - 1;
}

std::optional<int> restoredPage(int savedPage, int pageCount)
{
    // 0 is also what a book without a bookmark yields, and the view opens there anyway, so it
    // needs no jump. With 10 pages, 9 is accepted and 10 is not.
    if (savedPage > 0 && savedPage < pageCount)
        return savedPage;
    return std::nullopt;
}

// A path such as C:\books\a.pdf is recognised by its backslash; books/a.pdf is taken as an asset
// key.
bool isFilePath(const QString& pdfPath) { return pdfPath.startsWith(QLatin1Char('/')) || pdfPath.contains(QLatin1Char('\\')); }

} // namespace PdfReading

namespace {

QPushButton* pdfButton(const QString& label, const QString& name)
{
    auto* button = new QPushButton(label);
    button->setObjectName(name);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TafsirPdfScreen::TafsirPdfScreen(QString pdfPath, QString title, QString bookKey, QWidget* parent)
    : QWidget(parent)
    , _pdfPath(std::move(pdfPath))
    , _title(std::move(title))
    , _bookKey(std::move(bookKey))
    , _document(new QPdfDocument(this))
    , _view(new QPdfView)
{
    setObjectName(QStringLiteral("TafsirPdfScreen"));
    const AppThemeColors colors = ThemeProvider::of(this)->colors();

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("pdfBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto* back = pdfButton(QStringLiteral("Back"), QStringLiteral("pdfBack"));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    barRow->addWidget(back);
    auto* heading = LibraryKit::label(_title, AppTypography::_base(600, 16), colors.textPrimary);
    heading->setObjectName(QStringLiteral("pdfTitle"));
    barRow->addWidget(heading, 1);
    auto* goTo = pdfButton(QStringLiteral("Go to page"), QStringLiteral("pdfGoTo"));
    goTo->setFlat(true);
    connect(goTo, &QPushButton::clicked, this, &TafsirPdfScreen::showGoToPageDialog);
    barRow->addWidget(goTo);
    // The toggle sits in the top bar, outside the controls it hides, so it stays reachable to
    // bring them back.
    _toggle = pdfButton(QStringLiteral("Hide Controls"), QStringLiteral("pdfToggle"));
    _toggle->setFlat(true);
    connect(_toggle, &QPushButton::clicked, this, &TafsirPdfScreen::toggleControls);
    barRow->addWidget(_toggle);

    _progress = new ReaderProgress;
    _progress->setFixedHeight(3);

    _view->setDocument(_document);
    _view->setPageMode(QPdfView::PageMode::MultiPage);
    _view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    connect(_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this](int page) {
        // Two kinds of change are dropped: those signalled while a document is being opened or
        // closed, which would overwrite the bookmark, and the echo of goToPage(), which has
        // already stored the page.
        if (!_isReady || page == _currentPage)
            return;
        _currentPage = page;
        _saveBookmark();
        _update();
    });
    // Connected before _loadPdf() runs, because the status may change while load() is still on the
    // stack. A document that cannot be read reports Error here; load() does not throw for it.
    connect(_document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Ready)
            _documentReady();
        else if (status == QPdfDocument::Status::Error) {
            consolePrint(QStringLiteral("PDF error: %1").arg(static_cast<int>(_document->error())));
            _hasError = true;
            _isLoading = false;
            _update();
        }
    });

    _error = new QWidget;
    auto* errorColumn = new QVBoxLayout(_error);
    errorColumn->addStretch(1);
    auto* errorText = LibraryKit::label(QStringLiteral("Error loading PDF"), AppTypography::_base(600, 16), colors.textPrimary);
    errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText);
    auto* retry = pdfButton(QStringLiteral("Retry"), QStringLiteral("pdfRetry"));
    connect(retry, &QPushButton::clicked, this, &TafsirPdfScreen::_loadPdf);
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    errorColumn->addStretch(2);

    auto* body = new QWidget;
    auto* stack = new QStackedLayout(body);
    // The order fixes the indices _update() switches between: 0 for the pages, 1 for the error.
    stack->addWidget(_view);
    stack->addWidget(_error);
    body->setObjectName(QStringLiteral("pdfBody"));

    _controls = new QWidget;
    _controls->setObjectName(QStringLiteral("pdfControls"));
    auto* controlColumn = new QVBoxLayout(_controls);
    controlColumn->setContentsMargins(16, 8, 16, 14);
    _share = LibraryKit::label(QString(), AppTypography::_base(500, 12), colors.textSecondary);
    _share->setObjectName(QStringLiteral("pdfShare"));
    _share->setAlignment(Qt::AlignCenter);
    controlColumn->addWidget(_share);
    auto* row = new QHBoxLayout;
    _previous = pdfButton(QStringLiteral("Previous page"), QStringLiteral("pdfPrevious"));
    // Replaces only the visible text; the accessible name set by pdfButton() stays "Previous
    // page".
    _previous->setText(QStringLiteral("‹"));
    connect(_previous, &QPushButton::clicked, this, &TafsirPdfScreen::previousPage);
    _pagePill = pdfButton(QStringLiteral("Loading..."), QStringLiteral("pdfPage"));
    connect(_pagePill, &QPushButton::clicked, this, &TafsirPdfScreen::showGoToPageDialog);
    _next = pdfButton(QStringLiteral("Next page"), QStringLiteral("pdfNext"));
    _next->setText(QStringLiteral("›"));
    connect(_next, &QPushButton::clicked, this, &TafsirPdfScreen::nextPage);
    row->addWidget(_previous);
    row->addWidget(_pagePill, 1);
    row->addWidget(_next);
    controlColumn->addLayout(row);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(_progress);
    column->addWidget(body, 1);
    column->addWidget(_controls);

    // Has to follow the building of the widgets, since _loadPdf() ends in _update(), which touches
    // nearly all of them.
    _loadPdf();
    // The activity record is optional: without a registered repository the book opens just the
    // same.
    if (sl.isRegistered<ActivityTrackerRepository>())
        detached(sl.get<ActivityTrackerRepository>()->recordBookOpened(_bookKey), QStringLiteral("book opened"));
}

TafsirPdfScreen::~TafsirPdfScreen()
{
    // Detaching the document resets the view to page 0: that is no page the reader turned to.
    _isReady = false;
    _view->pageNavigator()->disconnect(this);
    // View and document are both destroyed later as children of this widget, so the view lets go
    // of the document while both still exist.
    _view->setDocument(nullptr);
}

void TafsirPdfScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

// Also serves as the retry action, so it first puts the state back to "nothing loaded", then reads
// the bookmark and opens the source again.
void TafsirPdfScreen::_loadPdf()
{
    _isLoading = true;
    _hasError = false;
    // Cleared before the old document is closed, so a page change caused by closing is not saved
    // as a bookmark.
    _isReady = false;
    _restoredSavedPage = false;
    _totalPages = 0;
    try {
        _savedPage = static_cast<int>(Preferences::instance().getInt(PdfReading::bookmarkKey(_bookKey), 0));
    } catch (const std::exception&) {
        _savedPage = 0;
    }
    // The document reads from the buffer for as long as it is open, so it is closed before the
    // buffer is deleted.
    _document->close();
    delete _buffer;
    _buffer = nullptr;
    // Lets the label name the stored page as soon as the pages are counted, ahead of the delayed
    // jump.
    _currentPage = _savedPage;
    try {
        if (PdfReading::isFilePath(_pdfPath)) {
            if (!QFileInfo::exists(_pdfPath))
                throw std::runtime_error("File not found");
            _document->load(_pdfPath);
        } else {
            // Read straight from the bundle: nothing is copied to a shared temporary file.
            _buffer = new QBuffer(this);
            _buffer->setData(AssetBundle::instance().loadBytes(_pdfPath));
            _buffer->open(QIODevice::ReadOnly);
            _document->load(_buffer);
        }
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("PDF error: ") + QString::fromUtf8(error.what()));
        _hasError = true;
        _isLoading = false;
    }
    // Covers a document that is ready without the signal having done the work; _isReady keeps
    // _documentReady() from running twice for one load.
    if (_document->status() == QPdfDocument::Status::Ready && !_isReady)
        _documentReady();
    _update();
}

void TafsirPdfScreen::_documentReady()
{
    _isLoading = false;
    _isReady = true;
    _totalPages = std::max(0, _document->pageCount());
    // A bookmark past the end falls back to the first page: with 7 stored and 5 pages, the index
    // becomes 0 and restoredPage() gives none.
    if (_currentPage >= _totalPages)
        _currentPage = 0;
    if (!_restoredSavedPage) {
        if (const std::optional<int> page = PdfReading::restoredPage(_savedPage, _totalPages)) {
            _restoredSavedPage = true;
            // The jump waits 300 ms after the document is ready. With this screen as the context,
            // and the target copied, it does not depend on _savedPage staying unchanged.
            AppClock::singleShot(restoreDelayMs, this, [this, target = *page] { goToPage(target); });
        } else {
            _currentPage = 0;
        }
    }
    _update();
}

void TafsirPdfScreen::goToPage(int index)
{
    // Callers need not check the range: nextPage() on the last page passes _totalPages,
    // previousPage() on the first passes -1, and both end here.
    if (!_isReady || index < 0 || index >= _totalPages)
        return;
    // Set before the jump, so the navigator's signal finds the page unchanged and does not save it
    // a second time.
    _currentPage = index;
    _view->pageNavigator()->jump(index, QPointF(), _view->pageNavigator()->currentZoom());
    _saveBookmark();
    _update();
}

void TafsirPdfScreen::_saveBookmark()
{
    // A failed save is logged and reading goes on; the page in memory is still right.
    try {
        Preferences::instance().setInt(PdfReading::bookmarkKey(_bookKey), _currentPage);
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Book page could not be saved: ") + QString::fromUtf8(error.what()));
    }
}

void TafsirPdfScreen::toggleControls()
{
    _showControls = !_showControls;
    _update();
}

void TafsirPdfScreen::showGoToPageDialog()
{
    if (!_isReady || _totalPages == 0)
        return;
    auto* field = new QLineEdit(QString::number(_currentPage + 1));
    field->setObjectName(QStringLiteral("pdfGoToField"));
    field->setPlaceholderText(QStringLiteral("Enter page number (1-%1)").arg(_totalPages));
    auto* cancel = new AppButton(QStringLiteral("Cancel"));
    cancel->setVariant(AppButtonVariant::text);
    auto* go = new AppButton(QStringLiteral("Go"));
    go->setObjectName(QStringLiteral("pdfGoToGo"));
    // Held weakly by the button callbacks, which may run when the dialog is already gone.
    QPointer<AppDialog> dialog = new AppDialog(QStringLiteral("Go to Page"), field, { cancel, go }, this);
    dialog->setObjectName(QStringLiteral("pdfGoToDialog"));
    const QPointer<TafsirPdfScreen> self(this);
    cancel->setOnPressed([dialog] {
        if (dialog) {
            dialog->finish(false);
            // Deferred, because the callback of a button passed to this dialog is still running.
            dialog->deleteLater();
        }
    });
    go->setOnPressed([dialog, field, self] {
        // The field is a plain pointer, so it is used only after the dialog is known to exist.
        if (!dialog || !self)
            return;
        // The range is checked against the count at the moment of pressing. A rejected number
        // leaves the dialog open for another try.
        const std::optional<int> index = PdfReading::goToIndex(field->text(), self->_totalPages);
        if (!index) {
            SnackBar::show(dialog, QStringLiteral("Please enter a valid page number between 1 and %1").arg(self->_totalPages),
                QColor(0xFFC62828));
            return;
        }
        dialog->finish(true);
        dialog->deleteLater();
        self->goToPage(*index);
    });
    dialog->show();
    dialog->raise();
    field->setFocus();
}

void TafsirPdfScreen::_update()
{
    // The stack is reached through the view's parent, so the view must remain a direct page of it.
    static_cast<QStackedLayout*>(_view->parentWidget()->layout())->setCurrentIndex(_hasError ? 1 : 0);
    _progress->setVisible(_showControls && _isReady && _totalPages > 0);
    // A fraction from 0 to 1 that counts the current page as read: index 1 of 4 gives 0.5.
    _progress->setValue(_totalPages > 0 ? (_currentPage + 1) / static_cast<double>(_totalPages) : 0);
    _controls->setVisible(_showControls && !_isLoading);
    _share->setVisible(_totalPages > 0);
    _share->setText(PdfReading::readShare(_currentPage, _totalPages));
    _pagePill->setText(PdfReading::pageLabel(_currentPage, _totalPages));
    _previous->setEnabled(_currentPage >= 1);
    _next->setEnabled(_currentPage < _totalPages - 1);
    _toggle->setText(_showControls ? QStringLiteral("Hide Controls") : QStringLiteral("Show Controls"));
}

// C linkage keeps the symbol name unmangled, so it can be looked up by name. The result is
// untyped: the caller has to cast it to PdfReaderLibrary::Entry and be built with the same
// definition of it.
extern "C" Q_DECL_EXPORT const void* velunorPdfEntry()
{
    // Static, so the returned pointer stays valid after the call.
    static const PdfReaderLibrary::Entry entry{
        [](const QString& pdfPath, const QString& title, const QString& bookKey) -> QWidget* {
            // Created without a parent, so the caller has to take ownership.
            return new TafsirPdfScreen(pdfPath, title, bookKey);
        },
    };
    return &entry;
}
