#pragma once

#include <QWidget>

#include <exception>

class GlyphIcon;
class QLabel;

// A source this install was never given (no backend keys, no address) is not a network
// fault: no retry and no connection advice mends it. One wording says so everywhere.
namespace NotSetUp {

// "Hadith is not set up on this computer." (`plural`: "… are not set up …").
QString sentence(const QString& subject, bool plural = false);

// Whether a failed load failed because its source is not set up here.
bool isCause(const std::exception& failure);
bool isCause(const std::exception_ptr& failure);

} // namespace NotSetUp

// The calm state a page shows in place of its content: a quiet glyph over the sentence.
class NotSetUpNotice final : public QWidget {
    Q_OBJECT
public:
    explicit NotSetUpNotice(const QString& sentence, QWidget* parent = nullptr);

    QString text() const;
    QLabel* label() const { return _label; }

private:
    void _applyTheme();

    GlyphIcon* _icon;
    QLabel* _label;
};
