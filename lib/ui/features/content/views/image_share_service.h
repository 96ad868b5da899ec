#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

// Hands a passage text to the share sheet (on this desktop: the clipboard) and
// tells the user how it went, while the calling screen is still shown.
class ImageShareService {
public:
    static inline const QString copiedMessage = QStringLiteral("Copied - paste it to share");
    static inline const QString failedMessage = QStringLiteral("Failed to share. Try again later.");

    // Never throws.
    static QCoro::Task<> shareAsText(QWidget* context, QString text);
};
