// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/html_text.h"

#include "formats/name_encoding.h"

#include <cstdint>
#include <cstdio>

#include "line/utf8.h"
#include "report/invisible_characters.h"

namespace tavrix::report {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Valid, but not to be shown as it is: a C1 control or an invisible character.
bool IsHidden(char32_t c) { return (c >= 0x80 && c <= 0x9F) || IsInvisibleCharacter(c); }

void AppendByteMark(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

void AppendCodePointMark(std::string& out, char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    out += text;
}

// Walks `name` and hands each piece to `onText` (valid, visible UTF-8, not
// yet escaped), `onByte` (a byte to show by value) or `onCodePoint` (a
// hidden character to show by value).
template <class Text, class Byte, class Point>
void WalkName(std::string_view name, Text onText, Byte onByte, Point onCodePoint) {
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const Utf8CodePoint point = DecodeUtf8(name.substr(i));
        if (point.length == 0 || c < 0x20 || c == 0x7F) {
            onByte(c);
            ++i;
            continue;
        }
        if (IsHidden(point.value)) {
            onCodePoint(point.value);
        } else {
            onText(name.substr(i, point.length));
        }
        i += point.length;
    }
}

}  // namespace

void AppendHtmlEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

namespace {

// `name` as the page shows it: decoded when an encoding says how, else its bytes.
std::string_view Decoded(std::string_view name, const formats::NameEncoding* encoding, std::string& scratch) {
    if (encoding == nullptr || encoding->kind() == formats::NameEncoding::Kind::Utf8) return name;
    return encoding->Decode(name, scratch);
}

}  // namespace

void AppendHtmlName(std::string& out, std::string_view name, const formats::NameEncoding* encoding) {
    std::string scratch;
    name = Decoded(name, encoding, scratch);
    if (name.empty()) {
        out += "<span class=\"e\">(empty name)</span>";
        return;
    }
    WalkName(
        name, [&](std::string_view text) { AppendHtmlEscaped(out, text); },
        [&](unsigned char c) {
            out += "<span class=\"x\">";
            AppendByteMark(out, c);
            out += "</span>";
        },
        [&](char32_t point) {
            out += "<span class=\"x\">";
            AppendCodePointMark(out, point);
            out += "</span>";
        });
}

void AppendHtmlLabel(std::string& out, std::string_view name, std::size_t most,
                     const formats::NameEncoding* encoding) {
    std::string scratch;
    name = Decoded(name, encoding, scratch);
    if (name.empty()) {
        out += "(empty name)";
        return;
    }
    std::size_t shown = 0;
    bool cut = false;
    const auto room = [&] {
        if (cut) return false;
        if (shown < most) return ++shown, true;
        cut = true;
        return false;
    };
    WalkName(
        name, [&](std::string_view text) { if (room()) AppendHtmlEscaped(out, text); },
        [&](unsigned char c) { if (room()) AppendByteMark(out, c); },
        [&](char32_t point) { if (room()) AppendCodePointMark(out, point); });
    if (cut) out += "\u2026";
}

}  // namespace tavrix::report
