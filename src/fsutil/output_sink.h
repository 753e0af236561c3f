// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix {

/// Where a writer puts its text as it makes it, so that an output of any
/// size needs no more memory than the writer's own state.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    /// Takes `bytes`; throws as the place it writes to does.
    virtual void Write(std::string_view bytes) = 0;
};

/// A sink that appends to a string.
class StringSink final : public OutputSink {
public:
    explicit StringSink(std::string& out) : m_Out(out) {}
    void Write(std::string_view bytes) override { m_Out += bytes; }

private:
    std::string& m_Out;
};

/// A sink that writes to a descriptor through a buffer of `bufferBytes`,
/// by WriteAll (whose std::system_error it throws); Flush writes what is
/// left, and must be called once all is written (the destructor does not).
class DescriptorSink final : public OutputSink {
public:
    explicit DescriptorSink(int fd, std::size_t bufferBytes = std::size_t{1} << 16);
    void Write(std::string_view bytes) override;
    void Flush();

private:
    int m_Fd;
    std::size_t m_BufferBytes;
    std::string m_Buffer;
};

}  // namespace tavrix
