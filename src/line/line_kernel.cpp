// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/line_kernel.h"

#include <cstdlib>
#include <cstring>

namespace tavrix {

// Picks the vector width for one process: a processor probe supplies the default, and the
// environment can only lower it.
bool ProcessorHasAvx2() {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

LineKernel ChosenLineKernel() {
    static const LineKernel chosen = [] {
        const char* const wanted = std::getenv("TAVRIX_LINE_KERNEL");
        // An exact match is needed; any other value is ignored, so the variable cannot force Avx2
        // on a processor without it.
        if (wanted != nullptr && std::strcmp(wanted, "sse2") == 0) return LineKernel::Sse2;
        return ProcessorHasAvx2() ? LineKernel::Avx2 : LineKernel::Sse2;
    }();
    return chosen;
}

}  // namespace tavrix
