// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// libFuzzer entry: arbitrary bytes through the line splitter (in tiny and
// mixed blocks), the line rule and the field splitter, each compared with the
// plain model in tests/line_model. A difference aborts, so libFuzzer keeps the
// input that shows it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "line_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string difference =
        tavrix::model::CompareWithProgram(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!difference.empty()) {
        std::fprintf(stderr, "program and model differ: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
