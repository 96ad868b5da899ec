/*
 * Builds a small A5 PDF in memory, each page's number drawn large in its centre.
 */
#pragma once

#include <QBuffer>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

// A small PDF of `pages` pages, each with its number on it.
inline QByteArray numberedPagesPdf(int pages = 3)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The painter, then the writer, end with this scope, so the PDF is complete before the
        // buffer is read.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            painter.setFont(QFont(QStringLiteral("Sans"), 48));
            painter.drawText(QRect(0, 0, writer.width(), writer.height()), Qt::AlignCenter, QString::number(page));
        }
    }
    return buffer.data();
}
