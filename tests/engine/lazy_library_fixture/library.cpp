// A library of the program as another build left it: a stamp of its own (or
// none), and an entry the program must never call.
#ifdef FIXTURE_STAMP
extern "C" __attribute__((visibility("default"))) const char* velunorLibraryBuildStamp() { return FIXTURE_STAMP; }
#endif

extern "C" __attribute__((visibility("default"))) const void* velunorFixtureEntry()
{
    static const int entry = 0;
    return &entry;
}
