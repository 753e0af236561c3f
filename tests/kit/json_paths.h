// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <map>
#include <string>

namespace tavrix::test {

/// Every value of the JSON document `text` as Python's json module
/// (/usr/bin/python3) reads it, by its path: "events.timed", "floods[0].top[1].tag",
/// "floods" for the length of a list ("3"), an object's own path holding "{}".
/// A string is its UTF-8 bytes, a whole number its decimal digits, a real
/// number Python's repr with ".0" kept ("100.0"), null "null". Fails the
/// current test, and gives nothing, unless `text` is one JSON document.
std::map<std::string, std::string> ReadJsonPathsWithPython(const std::string& text);

}  // namespace tavrix::test
