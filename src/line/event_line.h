// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>
#include <string_view>

#include "line/event_kind.h"

namespace tavrix {

/// Field number `ItemNo` (0-based) of `InString` split at `Delimiter`, or the
/// empty text when there is no such field (negative `ItemNo`, too few
/// delimiters). The delimiter is matched as a whole, case-sensitively, and
/// occurrences never overlap. When `Delimiter` is empty on entry it becomes a
/// tab if `InString` holds one, else ";" if it holds one, and the caller keeps
/// that value; an empty delimiter gives the empty text for every field.
std::string Item(std::string_view InString, int ItemNo, std::string& Delimiter);

/// The field splitter without delimiter detection and without a copy: the
/// returned view points into `InString`. `Delimiter` must not be empty.
std::string_view ItemView(std::string_view InString, long long ItemNo, std::string_view Delimiter);

/// Decides whether `line` (without its terminator) reports an event.
/// The first 19 characters are ignored; of the rest, trimmed of spaces, the
/// first word of the second ":"-field must be INACTIVE, ACTIVE or ACKNOWLEDGED
/// in any letter case, and the first ":" that has another ":" three places on
/// (the hour colon of hh:mm:ss) must exist. Returns the kind, and puts into
/// `tagName` everything from six places after that colon, trimmed of spaces
/// and with a-z upper-cased (other bytes unchanged). Returns kNoEvent, with
/// `tagName` unspecified, for any other line. Never fails; any length works.
EventKind InterpretEventLine(std::string_view line, std::string& tagName);

/// InterpretEventLine without the copy: for an event, sets `rawTag` to the
/// tag as it stands in `line` (trimmed of spaces, not upper-cased) and returns
/// the kind; returns kNoEvent for any other line, `rawTag` then unspecified.
/// The scan counts `rawTag` as its upper-cased name without copying it.
EventKind FindEvent(std::string_view line, std::string_view& rawTag);

/// The kind that `word` names as the state word of an event line: INACTIVE,
/// ACTIVE or ACKNOWLEDGED in any letter case; kNoEvent for any other text.
EventKind StateWordKindOf(std::string_view word);

/// Removes leading and trailing spaces (not tabs or other blanks).
std::string_view TrimSpaces(std::string_view text);

}  // namespace tavrix
