// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "fsutil/output_sink.h"

#include "fsutil/safe_replace.h"

namespace tavrix {

// Gathers small writes in memory and passes them to WriteAll in larger pieces, in the order they
// came.
DescriptorSink::DescriptorSink(int fd, std::size_t bufferBytes) : m_Fd(fd), m_BufferBytes(bufferBytes) {
    m_Buffer.reserve(bufferBytes);
}

void DescriptorSink::Write(std::string_view bytes) {
    if (m_Buffer.size() + bytes.size() <= m_BufferBytes) {
        m_Buffer += bytes;
        return;
    }
    // With 65536 bytes of room, 60000 held and 10000 new, the 60000 go out first and the 10000 are
    // held.
    Flush();
    if (bytes.size() >= m_BufferBytes) {
        WriteAll(m_Fd, bytes);
    } else {
        m_Buffer += bytes;
    }
}

void DescriptorSink::Flush() {
    if (m_Buffer.empty()) return;
    WriteAll(m_Fd, m_Buffer);
    m_Buffer.clear();
}

}  // namespace tavrix
