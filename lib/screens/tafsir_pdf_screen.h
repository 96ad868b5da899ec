#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class ReaderProgress;

// The reader's decisions, kept apart from the viewer.
namespace PdfReading {
// "bookmark_" + the book key.
QString bookmarkKey(const QString& bookKey);
// "Page 2 / 3", or "Loading..." before the page count is known.
QString pageLabel(int currentPage, int totalPages);
// "66% read".
QString readShare(int currentPage, int totalPages);
// The page index for a typed page number from 1 to `totalPages`; none otherwise.
std::optional<int> goToIndex(const QString& typed, int totalPages);
// The stored page to move to once the pages are counted; none for the first page or past the end.
std::optional<int> restoredPage(int savedPage, int pageCount);
// A file path ("/..." or with "\"), else an asset key.
bool isFilePath(const QString& pdfPath);
} // namespace PdfReading

// One library book as PDF pages, reopened at the page where it was left.
class TafsirPdfScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 restoreDelayMs = 300;

    TafsirPdfScreen(QString pdfPath, QString title, QString bookKey, QWidget* parent = nullptr);
    ~TafsirPdfScreen() override;

    int currentPage() const { return _currentPage; }
    int totalPages() const { return _totalPages; }
    bool hasError() const { return _hasError; }
    bool showsControls() const { return _showControls; }
    void goToPage(int index);
    void nextPage() { goToPage(_currentPage + 1); }
    void previousPage() { goToPage(_currentPage - 1); }
    void toggleControls();
    // Opens "Go to Page"; the dialog stays open on a number out of range.
    void showGoToPageDialog();
    QPdfView* view() const { return _view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _loadPdf();
    void _documentReady();
    void _saveBookmark();
    void _update();

    QString _pdfPath;
    QString _title;
    QString _bookKey;
    QPdfDocument* _document;
    QPdfView* _view;
    QBuffer* _buffer = nullptr;
    QWidget* _error;
    ReaderProgress* _progress;
    QWidget* _controls;
    QLabel* _share;
    QPushButton* _previous;
    QPushButton* _pagePill;
    QPushButton* _next;
    QPushButton* _toggle;
    bool _isLoading = true;
    bool _hasError = false;
    bool _isReady = false;
    bool _showControls = true;
    bool _restoredSavedPage = false;
    int _currentPage = 0;
    int _totalPages = 0;
    int _savedPage = 0;
};
