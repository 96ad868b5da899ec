#pragma once

#include <QString>

// The system share sheet. This desktop has none: sharing copies the text to
// the clipboard, and the screen confirms it.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // True when the text was handed over.
    virtual bool share(const QString& text) = 0;

    static ShareSheet& instance();
    // Not owned; nullptr restores the clipboard.
    static void setInstance(ShareSheet* sheet);
};

class ClipboardShareSheet final : public ShareSheet {
public:
    bool share(const QString& text) override;
};
