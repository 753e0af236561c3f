// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "formats/result_file.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>

#include "formats/table_text.h"
#include "fsutil/file_descriptor.h"
#include "fsutil/safe_replace.h"

namespace tavrix {

namespace {

// Below this the records are gathered before they are written; a table of
// any size is written through this much memory.
constexpr std::size_t kWriteChunk = std::size_t{1} << 16;

void AppendRecord(std::string& out, const cTagName& record) {
    out += '\'';
    out += record.m_TagName;
    out += ';';
    formats::AppendDecimal(out, record.m_InactiveEvents);
    out += ';';
    formats::AppendDecimal(out, record.m_ActiveEvents);
    out += ';';
    formats::AppendDecimal(out, record.m_AckedEvents);
    out += "\r\n";
}

}  // namespace

std::string FormatResult(const TagTable& table) {
    std::string out;
    for (const cTagName& record : table.Records()) AppendRecord(out, record);
    return out;
}

void WriteResultFile(const TagTable& table, int folderFd) {
    // The records are written a chunk at a time: a table of any size needs
    // no copy of all of it as text.
    const auto writeRecords = [&table](int fd) {
        std::string chunk;
        chunk.reserve(kWriteChunk + 256);
        for (const cTagName& record : table.Records()) {
            AppendRecord(chunk, record);
            if (chunk.size() >= kWriteChunk) {
                WriteAll(fd, chunk);
                chunk.clear();
            }
        }
        WriteAll(fd, chunk);
    };
    ReplaceFileSafely(folderFd, kResultFileName, writeRecords);
}

void WriteResultFile(const TagTable& table, const std::string& folder) {
    const FileDescriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) throw std::system_error(errno, std::generic_category());
    WriteResultFile(table, folderFd.get());
}

}  // namespace tavrix
