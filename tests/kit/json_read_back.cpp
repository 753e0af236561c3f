// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "json_read_back.h"

#include <gtest/gtest.h>

#include "program_run.h"
#include "test_folder.h"

namespace tavrix::test {

namespace {

// Prints each object as a line of name=value pairs, both in hexadecimal, so
// that any bytes come back through a line-based pipe.
constexpr const char* kReader = R"(import json, sys
with open(sys.argv[1], 'rb') as f:
    records = json.loads(f.read().decode('utf-8'))
assert isinstance(records, list), 'not an array'
for record in records:
    assert isinstance(record, dict), 'not an object: %r' % (record,)
    fields = []
    for name, value in record.items():
        assert type(value) in (str, int), 'neither a string nor a whole number: %r' % (value,)
        text = value if type(value) is str else str(value)
        fields.append(name.encode('utf-8', 'surrogatepass').hex() + '=' + text.encode('utf-8', 'surrogatepass').hex())
    print(' '.join(fields))
)";

// Takes two digits at a time, so "4a" becomes the byte 74, 'J'. A single digit left at the end is
// dropped, and a pair that does not start with a hexadecimal digit makes std::stoi throw.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

}  // namespace

// Each output line is one object, with spaces between fields and "=" between name and value.
// Hexadecimal digits contain none of these separators, so a value that holds a line end or a space
// cannot be cut in the wrong place.
std::vector<JsonRecord> ReadJsonWithPython(const std::string& text) {
    const TestFolder folder;
    folder.Write("read.json", text);
    const ProgramRun run = RunProgram(TAVRIX_PYTHON, {"-c", kReader, folder / "read.json"});
    // A failed expectation does not leave the function: objects printed before the script stopped
    // are still returned.
    EXPECT_EQ(run.status, 0) << run.err << "in\n" << text;
    std::vector<JsonRecord> records;
    std::size_t start = 0;
    for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        // The record is added before its fields are read, so an empty object, printed as an empty
        // line, still counts as a record.
        JsonRecord& record = records.emplace_back();
        const std::string line = run.out.substr(start, end - start);
        std::size_t at = 0;
        while (at < line.size()) {
            std::size_t stop = line.find(' ', at);
            if (stop == std::string::npos) stop = line.size();
            const std::string field = line.substr(at, stop - at);
            const std::size_t equals = field.find('=');
            record[FromHex(field.substr(0, equals))] = FromHex(field.substr(equals + 1));
            at = stop + 1;
        }
    }
    return records;
}

}  // namespace tavrix::test
