#pragma once

#include <QString>

class QWidget;

// The PDF reader lives in a library of its own (libvelunor_pdf, with Qt Pdf),
// loaded when the first book is opened: Qt Pdf costs tens of milliseconds of
// start-up otherwise.
namespace PdfReaderLibrary {

// What the library gives, through its entry point `velunorPdfEntry`.
struct Entry {
    QWidget* (*openBook)(const QString& pdfPath, const QString& title, const QString& bookKey);
};

// The reader of one book; null when the library cannot be loaded, with `error` saying why.
QWidget* openBook(const QString& pdfPath, const QString& title, const QString& bookKey, QString* error);

} // namespace PdfReaderLibrary
