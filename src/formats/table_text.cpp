// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "formats/table_text.h"

#include <algorithm>

#include "line/utf8.h"

namespace tavrix::formats {

namespace {

// Builds CSV and JSON text from a tag table by appending to a string the caller owns. The Format
// functions put a header or brackets around what the record functions append, and a caller can use
// the record functions directly to join several tables in one output. Names pass through the
// NameEncoding before they are quoted or escaped, while counts go straight to AppendDecimal.
constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::optional<TableFormat> ParseTableFormat(std::string_view name) {
    // The match is exact, so "CSV" or an empty name gives nothing.
    if (name == "skv") return TableFormat::Skv;
    if (name == "csv") return TableFormat::Csv;
    if (name == "json") return TableFormat::Json;
    return std::nullopt;
}

std::string CsvHeader(bool withFolder) {
    return withFolder ? "folder,tag,inactive,active,acknowledged\n" : "tag,inactive,active,acknowledged\n";
}

void AppendCsvField(std::string& out, std::string_view field) {
    // The apostrophe is in the set so that the guard can be undone: "'a" becomes "''a", and
    // removing one gives the name back.
    const bool guard = !field.empty() && std::string_view("=+-@\t\r'").find(field.front()) != std::string_view::npos;
    const bool quote = std::any_of(field.begin(), field.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would pass
        // for control bytes.
        return c == ',' || c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (quote) out += '"';
    // The guard goes inside the quotes, where a reader sees it as part of the field: =a,b becomes
    // "'=a,b".
    if (guard) out += '\'';
    if (quote) {
        for (const char c : field) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    } else {
        out += field;
    }
}

void AppendCsvRecords(std::string& out, const TagTable& table, const std::string* folder,
                      const NameEncoding& encoding) {
    std::string scratch;
    std::string folderText;
    // Copied once, because each tag decoded below reuses the scratch text.
    if (folder != nullptr) folderText = encoding.Decode(*folder, scratch);
    for (const cTagName& record : table.Records()) {
        if (folder != nullptr) {
            AppendCsvField(out, folderText);
            out += ',';
        }
        AppendCsvField(out, encoding.Decode(record.m_TagName, scratch));
        out += ',';
        AppendDecimal(out, record.m_InactiveEvents);
        out += ',';
        AppendDecimal(out, record.m_ActiveEvents);
        out += ',';
        AppendDecimal(out, record.m_AckedEvents);
        out += '\n';
    }
}

std::string FormatCsv(const TagTable& table, const NameEncoding& encoding) {
    std::string out = CsvHeader(false);
    AppendCsvRecords(out, table, nullptr, encoding);
    return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text.substr(i));
            // Only one byte is skipped, so intact text right after a broken byte is kept; two
            // stray 0xFF bytes give two U+FFFD.
            if (length == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHexDigits[c >> 4];
                    out += kHexDigits[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

namespace {

// AppendJsonName with the caller's scratch text, for many names.
void AppendJsonName(std::string& out, std::string_view key, std::string_view text, const NameEncoding& encoding,
                    std::string& scratch) {
    out += '"';
    // The key is not escaped, so it must hold no quote, backslash or control character.
    out += key;
    out += "\":";
    const std::string_view decoded = encoding.Decode(text, scratch);
    AppendJsonString(out, decoded);
    // The text is valid UTF-8, which a JSON string carries exactly; where it
    // is not the name's own bytes (a name not valid UTF-8, or one read
    // through a charset as other text), the bytes follow.
    if (decoded.data() == text.data() || decoded == text) return;
    out += ",\"";
    out += key;
    out += "_hex\":\"";
    for (const char c : text) {
        // Unsigned before the shift, or a byte such as 0xFF could index before the table; it gives
        // "ff".
        out += kHexDigits[static_cast<unsigned char>(c) >> 4];
        out += kHexDigits[static_cast<unsigned char>(c) & 0xF];
    }
    out += '"';
}

}  // namespace

void AppendJsonName(std::string& out, std::string_view key, std::string_view text, const NameEncoding& encoding) {
    std::string scratch;
    AppendJsonName(out, key, text, encoding, scratch);
}

void AppendJsonRecords(std::string& out, const TagTable& table, bool& first, const std::string* folder,
                       const NameEncoding& encoding) {
    std::string scratch;
    for (const cTagName& record : table.Records()) {
        // The comma goes before an object, so none trails the last, and `first` belongs to the
        // caller so that a further table continues the same array.
        out += first ? "\n{" : ",\n{";
        first = false;
        if (folder != nullptr) {
            AppendJsonName(out, "folder", *folder, encoding, scratch);
            out += ',';
        }
        AppendJsonName(out, "tag", record.m_TagName, encoding, scratch);
        out += ",\"inactive\":";
        AppendDecimal(out, record.m_InactiveEvents);
        out += ",\"active\":";
        AppendDecimal(out, record.m_ActiveEvents);
        out += ",\"acknowledged\":";
        AppendDecimal(out, record.m_AckedEvents);
        out += '}';
    }
}

std::string FormatJson(const TagTable& table, const NameEncoding& encoding) {
    std::string out = "[";
    bool first = true;
    AppendJsonRecords(out, table, first, nullptr, encoding);
    // `first` is still true only when no record was written, which closes the bracket on the same
    // line.
    out += first ? "]\n" : "\n]\n";
    return out;
}

}  // namespace tavrix::formats
