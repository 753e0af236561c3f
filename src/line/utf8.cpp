// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/utf8.h"

namespace tavrix {

// Validates and decodes UTF-8 one sequence at a time. Utf8SequenceLength holds every validity
// rule, and the other two functions rest on it: DecodeUtf8 extracts bits only after it accepts,
// and IsValidUtf8 steps through the text by the lengths it returns.
std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80;  // the range of the second byte, narrower after
    unsigned char high = 0xBF;  // some lead bytes (overlong forms, surrogates)
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size test comes first, since byte(1) would otherwise read past the end of a cut-off
    // sequence.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

Utf8CodePoint DecodeUtf8(std::string_view text) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) return {};
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    // The lead byte keeps 7, 5, 4 or 3 bits; each continuation byte 6.
    constexpr char32_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = byte(0) & kLeadBits[length];
    // For E2 82 AC the lead gives 2, then 2 << 6 | 0x02 is 0x82, and 0x82 << 6 | 0x2C is 0x20AC.
    for (std::size_t i = 1; i < length; ++i) value = value << 6 | (byte(i) & 0x3F);
    return {value, length};
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) return false;
        // A length of 0 has already returned, so the loop moves on by at least one byte.
        i += length;
    }
    return true;
}

}  // namespace tavrix
