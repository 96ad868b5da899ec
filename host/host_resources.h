#pragma once

// The host's bundled files (status icon, call-to-prayer clip, program icon),
// compiled into the program under ":/velunor/host/".
class HostResources {
public:
    // Registers the resources once; they live in a static library, whose
    // registration the linker would otherwise drop.
    static void ensureLoaded();
};
