// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/name_encoding.h"
#include "statistics/tag_table.h"

namespace tavrix::formats {

/// Appends `value` in decimal digits, as every text form writes its counts.
template <typename Integer>
void AppendDecimal(std::string& out, Integer value) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

/// The text forms of a tag table that this library writes.
enum class TableFormat { Skv, Csv, Json };

/// The format named `name` ("skv", "csv" or "json"), or nothing.
std::optional<TableFormat> ParseTableFormat(std::string_view name);

// ---------------------------------------------------------------------------
// CSV (RFC 4180, lines ended by LF). A field is put in double quotes, with
// any double quote inside doubled, when it holds a comma, a double quote or
// a control byte (0x00 to 0x1F, CR and LF among them, and 0x7F), which
// inside quotes every reader keeps as it stands. So that no spreadsheet takes a name for a formula, a field that
// begins with "=", "+", "-", "@", a tab, CR or an apostrophe gets one
// apostrophe put in front; a program that wants the exact bytes removes the
// first apostrophe of any field that begins with one. Tag and folder names
// are written as the UTF-8 text that a NameEncoding makes of them.

/// The header line, "tag,inactive,active,acknowledged" with LF, with
/// "folder," in front when `withFolder`.
std::string CsvHeader(bool withFolder);

/// Appends `field` to `out`, guarded and quoted as described above, its
/// bytes unchanged.
void AppendCsvField(std::string& out, std::string_view field);

/// Appends one line per record of `table`, in table order, the names decoded
/// by `encoding`; each starts with the field `*folder` when it is not null.
void AppendCsvRecords(std::string& out, const TagTable& table, const std::string* folder = nullptr,
                      const NameEncoding& encoding = {});

/// The header and the records of `table`.
std::string FormatCsv(const TagTable& table, const NameEncoding& encoding = {});

// ---------------------------------------------------------------------------
// JSON: an array of objects, one a line, each
// {"tag":"NAME","inactive":1,"active":2,"acknowledged":3}, with "folder"
// first when given. Strings escape '"', '\' and the control characters. A
// name (or folder) is written as the text its NameEncoding makes of it; when
// that text is not the name's own bytes, its exact bytes follow in "tag_hex"
// (or "folder_hex"): two lower-case hexadecimal digits a byte.

/// Appends `text` as a JSON string, broken sequences as U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

/// Appends `"key":"text"` to `out`, and `,"key_hex":"..."` with the exact
/// bytes of `text` when it is not valid UTF-8.
void AppendJsonName(std::string& out, std::string_view key, std::string_view text);

/// Appends `"key":"text"` to `out`, `text` decoded by `encoding`, and
/// `,"key_hex":"..."` with the exact bytes of `text` whenever the decoded
/// text is not those bytes.
void AppendJsonName(std::string& out, std::string_view key, std::string_view text, const NameEncoding& encoding = {});

/// Appends the objects of the records of `table` to an array being written
/// in `out`: each is put on a line of its own, preceded by "," unless
/// `*first`, which then turns false.
void AppendJsonRecords(std::string& out, const TagTable& table, bool& first, const std::string* folder = nullptr,
                       const NameEncoding& encoding = {});

/// The array of the records of `table`, ended by LF: "[]\n" when empty.
std::string FormatJson(const TagTable& table, const NameEncoding& encoding = {});

}  // namespace tavrix::formats
