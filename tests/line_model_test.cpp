// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The program's line splitter and line rule against the plain model, on the
// fuzzer's seed corpus and on random log-like bytes, so that every build
// (not only the fuzzing one) checks them.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "line_model.h"

namespace tavrix {
namespace {

TEST(LineModel, CorpusAgreesWithTheProgram) {
    const std::filesystem::path corpus = TAVRIX_FUZZ_CORPUS;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(model::CompareWithProgram(bytes.str()), "") << entry.path();
        ++files;
    }
    // An empty or misplaced corpus would let this test pass on nothing.
    EXPECT_GT(files, 0u) << corpus;
}

TEST(LineModel, RandomLogTextAgreesWithTheProgram) {
    std::mt19937 random(20261218);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = model::RandomLogText(random, 1 + round % 60);
        const std::string difference = model::CompareWithProgram(text);
        ASSERT_EQ(difference, "") << "round " << round;
    }
}

}  // namespace
}  // namespace tavrix
