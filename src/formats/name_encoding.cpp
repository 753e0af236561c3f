// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "formats/name_encoding.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <iconv.h>

#include "line/utf8.h"

namespace tavrix::formats {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void AppendCodePoint(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// 0x80 to 0x9F of Windows-1252; the rest of its upper half is Latin-1. By
// hand rather than through iconv, whose CP1252 refuses the five undefined
// bytes that the logs of those machines do hold.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// `name` in lower case, without "-" and "_": "UTF-8" and "utf8" are one name.
std::string Folded(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c != '-' && c != '_') folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return folded;
}

}  // namespace

struct NameEncoding::Converter {
    explicit Converter(iconv_t opened) : handle(opened) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(handle); }

    iconv_t handle;
};

void AppendWindows1252(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        AppendCodePoint(out, byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte);
    }
}

std::optional<NameEncoding> NameEncoding::Named(std::string_view name) {
    NameEncoding encoding;
    const std::string folded = Folded(name);
    if (folded == "auto") return encoding;
    if (folded == "utf8") {
        encoding.m_Kind = Kind::Utf8;
        return encoding;
    }
    const std::string charset(name);
    if (charset.empty() || charset.find('\0') != std::string::npos) return std::nullopt;
    const iconv_t handle = iconv_open("UTF-8", charset.c_str());
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        if (errno == EINVAL) return std::nullopt;  // no such conversion
        throw std::system_error(errno, std::generic_category(), "cannot load encoding");
    }
    encoding.m_Kind = Kind::Charset;
    encoding.m_Converter = std::make_shared<Converter>(handle);
    return encoding;
}

std::string_view NameEncoding::Decode(std::string_view name, std::string& scratch) const {
    if (m_Kind != Kind::Charset) {
        if (IsValidUtf8(name)) return name;
        scratch.clear();
        if (m_Kind == Kind::Auto) {
            AppendWindows1252(scratch, name);
            return scratch;
        }
        for (std::size_t at = 0; at < name.size();) {
            const std::size_t length = Utf8SequenceLength(name.substr(at));
            if (length == 0) {
                scratch += kReplacement;
                ++at;
            } else {
                scratch.append(name.substr(at, length));
                at += length;
            }
        }
        return scratch;
    }

    // One byte in seldom makes more than four out; a short buffer only costs
    // another round of the loop.
    const iconv_t handle = m_Converter->handle;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    scratch.assign(name.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(name.data());
    std::size_t inLeft = name.size();
    std::size_t used = 0;
    const auto convert = [&](char** from, std::size_t* fromLeft) {
        while (true) {
            char* out = scratch.data() + used;
            std::size_t outLeft = scratch.size() - used;
            const std::size_t done = iconv(handle, from, fromLeft, &out, &outLeft);
            used = scratch.size() - outLeft;
            if (done != static_cast<std::size_t>(-1)) return 0;
            if (errno != E2BIG) return errno;
            scratch.resize(scratch.size() * 2);
        }
    };
    while (inLeft > 0) {
        if (convert(&in, &inLeft) == 0) break;
        // A sequence the charset does not have, or cut off at the end: one
        // replacement for its first byte, and decoding starts afresh after it.
        if (scratch.size() - used < kReplacement.size()) scratch.resize(scratch.size() * 2);
        scratch.replace(used, kReplacement.size(), kReplacement);
        used += kReplacement.size();
        ++in;
        --inLeft;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    convert(nullptr, nullptr);  // the shift back to the initial state, if the charset has one
    scratch.resize(used);
    return scratch;
}

}  // namespace tavrix::formats
