/*
 * Holds damage reports until there is a window, then empties them into one toast. Reports arrive
 * through the receiver that startLogging() sets, are logged at once and are then queued on the
 * application object's thread. The queue and the window share one state, and both a new report and
 * a call to showIn() try to flush it.
 */
#include "app/damaged_store_notice.h"

#include "data/services/app_log.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/toast_service.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace {

// The error colour of the app's failure toasts.
const QColor kDamagedStoreToastColor(0xC6, 0x28, 0x28);

struct DamagedStoreNoticeState {
    QList<DamagedStore> unshown;
    // Turns null when the window is destroyed; reports then gather again until the next showIn().
    QPointer<QWidget> window;
};

DamagedStoreNoticeState& damagedStoreNoticeState()
{
    static DamagedStoreNoticeState state;
    return state;
}

void showUnshownDamagedStores()
{
    DamagedStoreNoticeState& state = damagedStoreNoticeState();
    if (!state.window || state.unshown.isEmpty())
        return;
    // The list is emptied before the toast is shown, so no report appears twice. Without a window
    // the return above leaves it untouched.
    const QList<DamagedStore> notices = std::exchange(state.unshown, {});
    const QIcon icon(QPixmap::fromImage(
        GlyphIcon::tinted(Glyph::named(QStringLiteral("warning-circle")), GlyphStyle::fill, 18, Qt::white, 2)));
    ToastService::show(state.window, DamagedStoreNotice::message(notices), kDamagedStoreToastColor, icon);
}

void receiveDamagedStores(const QList<DamagedStore>& notices)
{
    for (const DamagedStore& notice : notices) {
        AppLog::w(QStringLiteral("Damaged store set aside"),
                  QStringLiteral("%1 (%2) was moved to %3: %4").arg(notice.what, notice.path, notice.keptAt, notice.reason));
    }
    // Copies the list, because a call queued from another thread runs after the caller's reference
    // may be gone.
    const auto keep = [notices] {
        damagedStoreNoticeState().unshown.append(notices);
        showUnshownDamagedStores();
    };
    // Stores may be opened off the UI thread; the window is only touched on it.
    if (qApp)
        QMetaObject::invokeMethod(qApp, keep);
    else
        keep();
}

}  // namespace

namespace DamagedStoreNotice {

QString message(const QList<DamagedStore>& notices)
{
    QStringList sentences;
    for (const DamagedStore& notice : notices) {
        const QString sentence = notice.singleValue
            ? QStringLiteral("%1 could not be read, so it starts empty. The unreadable text is kept at %2.")
            : QStringLiteral("%1 could not be read, so a fresh file was started. The damaged file is kept at %2.");
        sentences << sentence.arg(notice.what, notice.keptAt);
    }
    return sentences.join(QLatin1Char(' '));
}

void startLogging() { DamagedStores::setReceiver(&receiveDamagedStores); }

void showIn(QWidget* window)
{
    damagedStoreNoticeState().window = window;
    showUnshownDamagedStores();
}

void resetForTesting()
{
    DamagedStores::setReceiver(nullptr);
    damagedStoreNoticeState() = {};
}

}  // namespace DamagedStoreNotice
