#pragma once

#include <QString>

// Registers a font file with the application once per process, whichever part
// of the program (host or library) asks first: a second registration would
// read and index the whole file again. Answers the id, or -1 when refused.
int registerFontFileOnce(const QString& path);
