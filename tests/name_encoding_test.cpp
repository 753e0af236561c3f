// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// How names become text in the outputs that carry text: the encodings, and
// the CSV and JSON writers that use them.

#include <cerrno>
#include <string>
#include <vector>

#include <iconv.h>

#include <gtest/gtest.h>

#include "formats/name_encoding.h"
#include "formats/table_text.h"
#include "line/utf8.h"
#include "statistics/tag_table.h"

namespace tavrix {
namespace {

using formats::NameEncoding;

const std::string kReplacement = "\xEF\xBF\xBD";

NameEncoding Encoding(const char* name) {
    const std::optional<NameEncoding> encoding = NameEncoding::Named(name);
    if (!encoding) throw std::runtime_error(std::string("no encoding ") + name);
    return *encoding;
}

std::string Decoded(const NameEncoding& encoding, std::string_view name) {
    std::string scratch;
    return std::string(encoding.Decode(name, scratch));
}

// glibc's own conversion of one byte, or nothing when it refuses it.
std::optional<std::string> IconvByte(const char* charset, unsigned char byte) {
    const iconv_t handle = iconv_open("UTF-8", charset);
    if (handle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no " + std::string(charset));
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* from = in;
    char* to = out;
    std::size_t fromLeft = 1;
    std::size_t toLeft = sizeof out;
    const std::size_t done = iconv(handle, &from, &fromLeft, &to, &toLeft);
    iconv_close(handle);
    if (done == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(out, to);
}

TEST(NameEncoding, NamesAreKnownAsIconvKnowsThem) {
    EXPECT_EQ(Encoding("auto").kind(), NameEncoding::Kind::Auto);
    EXPECT_EQ(NameEncoding().kind(), NameEncoding::Kind::Auto);
    for (const char* utf8 : {"utf-8", "UTF-8", "utf8", "UTF_8"}) EXPECT_EQ(Encoding(utf8).kind(), NameEncoding::Kind::Utf8) << utf8;
    for (const char* charset : {"CP1250", "cp1251", "ISO-8859-2", "SHIFT_JIS", "KOI8-R", "windows-1252"}) {
        EXPECT_EQ(Encoding(charset).kind(), NameEncoding::Kind::Charset) << charset;
    }
    for (const char* unknown : {"", "NO-SUCH-CHARSET", "utf-9", "auto2"}) {
        EXPECT_FALSE(NameEncoding::Named(unknown).has_value()) << unknown;
    }
    EXPECT_FALSE(NameEncoding::Named(std::string_view("CP1252\0X", 8)).has_value());
}

TEST(NameEncoding, AutoKeepsUtf8AndReadsOtherNamesAsWindows1252) {
    const NameEncoding automatic;
    // A valid name is handed back itself, not copied.
    const std::string valid = "PUMPE_\xC3\xA4\xC3\xB6\xC3\xBC";
    std::string scratch;
    EXPECT_EQ(automatic.Decode(valid, scratch).data(), valid.data());

    // Every byte of the upper half, one at a time, against glibc's CP1252,
    // which refuses the five bytes the code page leaves undefined.
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const std::string name = std::string("A") + static_cast<char>(byte);
        const std::string text = Decoded(automatic, name);
        EXPECT_TRUE(IsValidUtf8(text));
        const std::optional<std::string> reference = IconvByte("CP1252", static_cast<unsigned char>(byte));
        if (reference) {
            EXPECT_EQ(text, "A" + *reference);
        } else {
            EXPECT_TRUE(byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D);
            EXPECT_EQ(text, std::string("A\xC2") + static_cast<char>(byte));  // the C1 control of that value
        }
    }
    // One broken byte makes the whole name Windows-1252, its valid UTF-8 too.
    EXPECT_EQ(Decoded(automatic, "\xC3\xA4-\xE4"), "\xC3\x83\xC2\xA4-\xC3\xA4");
}

TEST(NameEncoding, Utf8IsStrict) {
    const NameEncoding utf8 = Encoding("utf-8");
    struct Case {
        std::string name, text;
    };
    for (const Case& c : {Case{"CAF\xC3\x89", "CAF\xC3\x89"}, Case{"CAF\xE9", "CAF" + kReplacement},
                          Case{"\xFF\xFE", kReplacement + kReplacement}, Case{"\xE2\x82", kReplacement + kReplacement},
                          Case{"\xED\xA0\x80", kReplacement + kReplacement + kReplacement}, Case{"", ""}}) {
        EXPECT_EQ(Decoded(utf8, c.name), c.text) << testing::PrintToString(c.name);
    }
}

TEST(NameEncoding, CharsetDecodesEveryNameAndReplacesWhatItCannot) {
    struct Case {
        const char* charset;
        std::string name, text;
    };
    const std::string tenKilobytes(10'000, '\xC4');
    std::string tenKilobytesText;
    for (int i = 0; i < 10'000; ++i) tenKilobytesText += "\xD0\x94";  // Д
    for (const Case& c : {
             Case{"CP1251", "\xCF\xD3\xCC\xCF_1", "\xD0\x9F\xD0\xA3\xD0\x9C\xD0\x9F_1"},  // ПУМП_1
             Case{"CP1251", "\xC3\xA4", "\xD0\x93\xC2\xA4"},  // valid UTF-8 read as CP1251 too
             Case{"CP1251", "\x98", kReplacement},           // the one byte CP1251 leaves out
             Case{"CP1250", "\x8A\xB9", "\xC5\xA0\xC4\x85"},  // Š ą
             Case{"ISO-8859-2", "\xA9", "\xC5\xA0"},          // Š
             Case{"SHIFT_JIS", "\x83\x7C\x83\x93\x83\x76", "\xE3\x83\x9D\xE3\x83\xB3\xE3\x83\x97"},  // ポンプ
             Case{"SHIFT_JIS", "A\x83", "A" + kReplacement},  // a lead byte cut off at the end
             Case{"SHIFT_JIS", "\x83\x7C\xFF\x83\x7C", "\xE3\x83\x9D" + kReplacement + "\xE3\x83\x9D"},
             Case{"CP1251", "", ""},
             Case{"CP1251", tenKilobytes, tenKilobytesText},
         }) {
        SCOPED_TRACE(std::string(c.charset) + " " + testing::PrintToString(c.name.substr(0, 16)));
        const NameEncoding encoding = Encoding(c.charset);
        EXPECT_EQ(Decoded(encoding, c.name), c.text);
        // Decoding again with the same handle starts afresh.
        EXPECT_EQ(Decoded(encoding, c.name), c.text);
    }
}

TEST(NameEncoding, CsvAndJsonCarryTheDecodedTextAndJsonTheBytes) {
    TagTable table;
    table.AddTagCounts("PUMPE_\xC9", 1, 2, 3);
    table.AddTagCounts("=\xE9", 0, 1, 0);
    table.AddTagCounts("PLAIN", 4, 5, 6);
    table.AddTagCounts("CAF\xC3\x89", 7, 8, 9);
    const std::string folder = "/logs/\xC4/";
    struct Case {
        const char* encoding;
        std::string csv, json;
    };
    for (const Case& c : {
             Case{"auto",
                  "\"/logs/\xC3\x84/\",PUMPE_\xC3\x89,1,2,3\n\"/logs/\xC3\x84/\",'=\xC3\xA9,0,1,0\n"
                  "\"/logs/\xC3\x84/\",PLAIN,4,5,6\n\"/logs/\xC3\x84/\",CAF\xC3\x89,7,8,9\n",
                  "\n{\"folder\":\"/logs/\xC3\x84/\",\"folder_hex\":\"2f6c6f67732fc42f\",\"tag\":\"PUMPE_\xC3\x89\","
                  "\"tag_hex\":\"50554d50455fc9\",\"inactive\":1,\"active\":2,\"acknowledged\":3}"},
             Case{"utf-8",
                  "\"/logs/" + kReplacement + "/\",PUMPE_" + kReplacement + ",1,2,3\n\"/logs/" + kReplacement +
                      "/\",'=" + kReplacement + ",0,1,0\n\"/logs/" + kReplacement + "/\",PLAIN,4,5,6\n\"/logs/" +
                      kReplacement + "/\",CAF\xC3\x89,7,8,9\n",
                  "\n{\"folder\":\"/logs/" + kReplacement + "/\",\"folder_hex\":\"2f6c6f67732fc42f\",\"tag\":\"PUMPE_" +
                      kReplacement + "\",\"tag_hex\":\"50554d50455fc9\",\"inactive\":1,\"active\":2,\"acknowledged\":3}"},
             Case{"CP1251",
                  "\"/logs/\xD0\x94/\",PUMPE_\xD0\x99,1,2,3\n\"/logs/\xD0\x94/\",'=\xD0\xB9,0,1,0\n"
                  "\"/logs/\xD0\x94/\",PLAIN,4,5,6\n\"/logs/\xD0\x94/\",CAF\xD0\x93\xE2\x80\xB0,7,8,9\n",
                  "\n{\"folder\":\"/logs/\xD0\x94/\",\"folder_hex\":\"2f6c6f67732fc42f\",\"tag\":\"PUMPE_\xD0\x99\","
                  "\"tag_hex\":\"50554d50455fc9\",\"inactive\":1,\"active\":2,\"acknowledged\":3}"},
         }) {
        SCOPED_TRACE(c.encoding);
        const NameEncoding encoding = Encoding(c.encoding);
        std::string csv;
        formats::AppendCsvRecords(csv, table, &folder, encoding);
        // The folder has no comma, but a CSV field of any folder is quoted
        // only where it must be: here for none of these.
        std::string expectedCsv = c.csv;
        for (std::size_t at; (at = expectedCsv.find('"')) != std::string::npos;) expectedCsv.erase(at, 1);
        EXPECT_EQ(csv, expectedCsv);
        EXPECT_TRUE(IsValidUtf8(csv));

        std::string json;
        bool first = true;
        formats::AppendJsonRecords(json, table, first, &folder, encoding);
        EXPECT_EQ(json.substr(0, c.json.size()), c.json);
        EXPECT_TRUE(IsValidUtf8(json));
        // A name whose text is its own bytes has no "tag_hex"; one that is
        // valid UTF-8 but read through a charset as other text has.
        EXPECT_NE(json.find("\"tag\":\"PLAIN\",\"inactive\":4"), std::string::npos) << json;
        const std::size_t utf8Name = json.find("{\"folder\"", json.find("PLAIN"));
        ASSERT_NE(utf8Name, std::string::npos) << json;
        EXPECT_EQ(json.substr(json.find("\"tag\"", utf8Name)),
                  std::string(c.encoding) == "CP1251"
                      ? "\"tag\":\"CAF\xD0\x93\xE2\x80\xB0\",\"tag_hex\":\"434146c389\",\"inactive\":7,\"active\":8,\"acknowledged\":9}"
                      : "\"tag\":\"CAF\xC3\x89\",\"inactive\":7,\"active\":8,\"acknowledged\":9}");
        EXPECT_EQ(formats::FormatCsv(table, encoding), formats::CsvHeader(false) + [&] {
            std::string records;
            formats::AppendCsvRecords(records, table, nullptr, encoding);
            return records;
        }());
    }
}

}  // namespace
}  // namespace tavrix
