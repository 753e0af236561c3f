// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Writes FOLDER/flood.log: one ACTIVE event for each of N 16-byte tags, either
// made to share one hash of the tag table's former, unkeyed hash (the
// hash-flooding input) or, with --random, drawn at random in the same shape.
//
//   flood_logs FOLDER N [--random]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "colliding_names.h"

int main(int argc, char** argv) {
    const bool random = argc == 4 && std::string_view(argv[3]) == "--random";
    if (argc != 3 && !random) {
        std::fprintf(stderr, "usage: flood_logs FOLDER N [--random]\n");
        return 2;
    }
    const std::size_t count = std::strtoull(argv[2], nullptr, 10);
    std::vector<std::string> names = tavrix::test::NamesOfOneFormerHash(count, 20261218);
    if (random) {
        // The same alphabet for the first word, random upper-case-stable bytes for the second.
        std::mt19937_64 draw(20261219);
        for (std::string& name : names) {
            for (std::size_t i = 8; i < 16; ++i) name[i] = static_cast<char>('A' + draw() % 26);
        }
    }
    std::ofstream out(std::string(argv[1]) + "/flood.log", std::ios::binary);
    for (const std::string& name : names) out << "2026-12-18 10:00:00 unit: ACTIVE 10:00:00 " << name << "\r\n";
    return out.good() ? 0 : 1;
}
