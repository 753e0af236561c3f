// Must not build: see the structure tests in tests/CMakeLists.txt.
#include <QString>
