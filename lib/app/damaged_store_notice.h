#pragma once

#include "platform/paths/damaged_stores.h"

#include <QList>
#include <QString>

class QWidget;

// Tells the user, once and in the window, about store files that were found
// damaged and set aside at start-up or later, and logs each of them.
namespace DamagedStoreNotice {

// The toast's text: what was damaged and where the old file is kept.
QString message(const QList<DamagedStore>& notices);

// From here on every notice is logged as it comes; none is shown yet.
void startLogging();
// Shows the notices logged so far in one toast in `window`, and later ones as
// they come. Each notice is shown once.
void showIn(QWidget* window);

void resetForTesting();

}  // namespace DamagedStoreNotice
