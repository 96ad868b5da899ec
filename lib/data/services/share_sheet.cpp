/*
 * Hands text to the installed sheet, or to a clipboard-backed one when none is installed; the
 * choice is made afresh on each instance() call.
 */
#include "data/services/share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

ShareSheet*& installedShareSheet()
{
    static ShareSheet* sheet = nullptr;
    return sheet;
}

} // namespace

ShareSheet& ShareSheet::instance()
{
    static ClipboardShareSheet clipboard;
    ShareSheet* installed = installedShareSheet();
    return installed ? *installed : clipboard;
}

// The caller must keep the sheet alive until it is replaced.
void ShareSheet::setInstance(ShareSheet* sheet) { installedShareSheet() = sheet; }

bool ClipboardShareSheet::share(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}
