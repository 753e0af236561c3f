// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// Appends `text` to `out` with "&", "<", ">", '"' and "'" as references, so
/// that it adds no markup in text or in a quoted attribute value. The bytes
/// are copied as they are: for text that is known to be valid and visible.
void AppendHtmlEscaped(std::string& out, std::string_view text);

/// Appends the tag name (or any untrusted byte text) `name` as HTML text that
/// adds no markup and shows every byte: a byte that is no part of valid UTF-8
/// or a control character (C0, DEL) as `<span class="x">\xHH</span>`; a C1
/// control or an invisible character (see IsInvisibleCharacter) as
/// `<span class="x">U+HHHH</span>`; an empty name as
/// `<span class="e">(empty name)</span>`.
/// With `encoding` (other than utf-8) the name is first decoded as it says
/// (see formats::NameEncoding), so that an 8-bit name shows its letters.
void AppendHtmlName(std::string& out, std::string_view name, const formats::NameEncoding* encoding = nullptr);

/// The same marks as plain escaped text, for a chart label or a title where
/// no element may stand: cut after `most` characters (a mark counts as one)
/// with an ellipsis.
void AppendHtmlLabel(std::string& out, std::string_view name, std::size_t most,
                     const formats::NameEncoding* encoding = nullptr);

}  // namespace tavrix::report
