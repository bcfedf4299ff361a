// Linked into every test program: the environment ctest gives a test, as defaults for a program started by hand
// (from a shell or under gdb). A variable already set wins, so ctest's values and a developer's own are kept.
#include <cstdlib>

namespace {

// Priority 101 runs this before any static object of the test is made: some read these variables as they are.
__attribute__((constructor(101))) void setTestDefaults()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VEKO_BIN_DIR", VEKO_TEST_BIN_DIR, 0);
    setenv("VEKO_SOURCE_DIR", VEKO_TEST_SOURCE_DIR, 0);
}

} // namespace
