// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::formats {

/// How the bytes of tag and file names become text in the outputs that carry
/// text (CSV, JSON, the page); Result.skv keeps the bytes. Cheap to copy; not
/// for use by two threads at once.
class NameEncoding {
public:
    enum class Kind {
        Auto,     ///< valid UTF-8 as it is, any other name as Windows-1252
        Utf8,     ///< valid UTF-8 as it is, each other byte a writer's to mark
        Charset,  ///< every name through iconv(3) from the named charset
    };

    /// Auto.
    NameEncoding() = default;

    /// The encoding called `name`: "auto", "utf-8" (or "utf8", any case), or a
    /// charset that iconv(3) can convert to UTF-8 ("CP1250", "SHIFT_JIS", ...);
    /// nothing when iconv knows no such charset. Throws std::system_error
    /// when iconv cannot load it for a reason of the system's (EIO, ENOMEM).
    static std::optional<NameEncoding> Named(std::string_view name);

    Kind kind() const { return m_Kind; }

    /// `name` as valid UTF-8: `name` itself where it needs no change, else the
    /// text made in `scratch`. A byte that cannot be decoded (under Utf8, any
    /// byte no part of valid UTF-8) becomes U+FFFD, one for each such byte.
    std::string_view Decode(std::string_view name, std::string& scratch) const;

private:
    struct Converter;

    Kind m_Kind = Kind::Auto;
    std::shared_ptr<Converter> m_Converter;  // Charset only
};

/// Appends the Windows-1252 text of `bytes` to `out` as UTF-8; the five bytes
/// that code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the
/// C1 controls of the same value.
void AppendWindows1252(std::string& out, std::string_view bytes);

}  // namespace tavrix::formats
