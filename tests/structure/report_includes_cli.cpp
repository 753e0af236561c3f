// Must not build: see the structure tests in tests/CMakeLists.txt.
#include "cli/console_front_end.h"
