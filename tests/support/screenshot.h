#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Renders a widget offscreen at the given size and writes
// <build>/test-output/screens/<name>.png; returns the file path.
QString saveScreenshot(QWidget* widget, const QString& name, QSize size = QSize());
