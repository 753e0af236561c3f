// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix {

/// A line that spans read blocks, kept only as far as FindEvent needs it:
/// its first 19 bytes, then a few dozen bytes and the tag of an event line.
/// Line() gets the line's kind and tag from FindEvent; a line that cannot be
/// an event is never held, so a line without end costs no memory.
class CondensedLine {
public:
    /// Takes the next piece of the line, which holds no line end.
    void Append(const char* p, const char* end);
    /// The stand-in for the line so far: empty until it has a time mark after a
    /// state word, then a short line that begins with the line's own first 19
    /// bytes and ends in its tag.
    std::string_view Line() const;
    /// Forgets the line; keeps at most `keptCapacity` bytes of memory.
    void Clear(std::size_t keptCapacity);

private:
    enum class Phase {
        Stamp,   // within the first 19 bytes
        Colon,   // looking for the first ":"
        Spaces,  // skipping the spaces after it
        Word,    // reading the state word
        Mark,    // looking for the time mark after the word
        Tag,     // keeping the six bytes from the mark on, then the tag
        Dead,    // not an event, whatever follows
    };

    void AppendInMark(const char*& p, const char* end);

    Phase m_Phase = Phase::Stamp;
    bool m_TagStarted = false;  // in Phase::Tag: the tag's leading spaces are behind
    std::size_t m_HeadSize = 0;  // from Phase::Mark on: placeholder, ":" and the word
    std::string m_Kept;
};

}  // namespace tavrix
