// Carries the shared precompiled header; it defines nothing.
