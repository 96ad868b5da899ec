/*
 * Opens a book through a library handle that is made on the first call, kept for later ones and
 * asked for its entry point.
 */
#include "screens/pdf_reader_library.h"

#include "engine/lazy_library.h"

QWidget* PdfReaderLibrary::openBook(const QString& pdfPath, const QString& title, const QString& bookKey, QString* error)
{
    static LazyLibrary library(QStringLiteral("velunor_pdf"));
    const Entry* entry = library.entry<Entry>("velunorPdfEntry");
    if (!entry) {
        if (error)
            *error = library.error();
        return nullptr;
    }
    return entry->openBook(pdfPath, title, bookKey);
}
