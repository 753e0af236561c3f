// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <map>
#include <string>
#include <vector>

namespace tavrix::test {

/// One object of a JSON array: each field's name and value, a string as its
/// UTF-8 bytes, a whole number in decimal.
using JsonRecord = std::map<std::string, std::string>;

/// `text` as Python's json module (/usr/bin/python3, a real reader) reads
/// it. Fails the current test, and gives what was read, unless `text` is
/// UTF-8 holding one JSON array of objects whose values are strings or
/// whole numbers.
std::vector<JsonRecord> ReadJsonWithPython(const std::string& text);

}  // namespace tavrix::test
