// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

/// A plain model of how log bytes become lines and how a line becomes an
/// event, written straight from the rule with 1-based positions and simple
/// loops, and kept apart from the program's own code so that each can check
/// the other. Test code only: it is slow on purpose and has no shortcuts.
namespace tavrix::model {

/// The lines of `stream`: each ends at CR, CR LF or LF, which is no part of
/// it; a terminator at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view stream);

/// Field `ItemNo` (0-based) of `InString` split at `Delimiter`, with the
/// delimiter detection of an empty `Delimiter` (tab, else ";").
std::string Item(const std::string& InString, int ItemNo, std::string& Delimiter);

/// -1 for no event, else 0 inactive, 1 active, 2 acknowledged with `tagName` set.
int InterpretEventLine(const std::string& line, std::string& tagName);

/// The bytes that "Result.skv" must hold after a scan of log files with these
/// contents, read in this order.
std::string ResultOf(const std::vector<std::string>& logContents);

/// Feeds `bytes` to the program's line splitter in blocks of 1, 2, 3 and 7
/// bytes, in mixed block sizes and whole (keeping lines whole, and condensed
/// as the scan keeps them, see CarryMode), interprets every line with the
/// program's rule, and splits a field with its Item (delimiter and field
/// number taken from the first bytes); compares each with the model.
/// Returns the empty text when all agree, else a description of the first
/// difference.
std::string CompareWithProgram(std::string_view bytes);

/// Log-like bytes made of `pieces` random pieces: timestamps, state words in
/// mixed case, colons, times, spaces and tabs, every kind of line end, NUL
/// and 8-bit bytes, so that events, near misses and binary junk all occur.
std::string RandomLogText(std::mt19937& random, std::size_t pieces);

}  // namespace tavrix::model
