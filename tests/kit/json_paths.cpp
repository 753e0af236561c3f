// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "json_paths.h"

#include <gtest/gtest.h>

#include "program_run.h"
#include "test_folder.h"

namespace tavrix::test {

namespace {

// Paths and values one a line, NUL between them: names may hold anything but NUL.
constexpr const char* kFlatten = R"(import json, sys
def walk(path, value, out):
    if isinstance(value, dict):
        out.append((path, "{}"))
        for key, item in value.items():
            walk(f"{path}.{key}" if path else key, item, out)
    elif isinstance(value, list):
        out.append((path, str(len(value))))
        for i, item in enumerate(value):
            walk(f"{path}[{i}]", item, out)
    elif value is None:
        out.append((path, "null"))
    elif isinstance(value, bool):
        out.append((path, "true" if value else "false"))
    elif isinstance(value, (int, float)):
        out.append((path, repr(value)))
    else:
        out.append((path, value))
out = []
walk("", json.load(open(sys.argv[1], encoding="utf-8")), out)
sys.stdout.buffer.write(b"".join(p.encode() + b"\0" + v.encode() + b"\0" for p, v in out))
)";

}  // namespace

// The script flattens the document into path, NUL, value, NUL, and the loop cuts those pairs apart
// again. {"a":[5]} gives three entries: the empty path with "{}", "a" with "1" and "a[0]" with
// "5". Should two values share a path, the later one stays.
std::map<std::string, std::string> ReadJsonPathsWithPython(const std::string& text) {
    const TestFolder folder;
    folder.Write("document.json", text);
    const ProgramRun run = RunProgram("/usr/bin/python3", {"-c", kFlatten, folder / "document.json"});
    // The script writes its output in one go at the end, so a document that json cannot load
    // leaves nothing to cut and the map stays empty.
    EXPECT_EQ(run.status, 0) << run.err << "\n" << text.substr(0, 2000);
    std::map<std::string, std::string> paths;
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t pathEnd = run.out.find('\0', at);
        const std::size_t valueEnd = run.out.find('\0', pathEnd + 1);
        // An incomplete pair ends the loop. If no NUL follows the path, pathEnd + 1 wraps to 0 and
        // the second search starts over, so both results are tested before use.
        if (pathEnd == std::string::npos || valueEnd == std::string::npos) break;
        paths[run.out.substr(at, pathEnd - at)] = run.out.substr(pathEnd + 1, valueEnd - pathEnd - 1);
        at = valueEnd + 1;
    }
    return paths;
}

}  // namespace tavrix::test
