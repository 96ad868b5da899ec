/*
 * Holds the animation switch in one process-wide flag, initially on.
 */
#include "engine/animations.h"

namespace {
bool g_enabled = true;
}

bool Animations::enabled() { return g_enabled; }
void Animations::setEnabled(bool enabled) { g_enabled = enabled; }
