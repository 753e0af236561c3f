// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix {

/// A line that arrives in pieces (it spans read blocks), kept only as far as
/// FindEvent needs it. Line() is a stand-in for the whole line: FindEvent
/// gives it the same kind and the same tag bytes as the line itself. A line
/// that cannot be an event (no ":" after the first 19 bytes, no state word
/// after it, no time mark after the word) is never held: what is kept is
/// bounded by a few dozen bytes plus the tag of an event line. Bytes that
/// cannot matter are dropped as they arrive: the first 19 of the line beyond
/// a placeholder, the bytes before the first ":", the spaces after it, those
/// between the word and the time mark, and the spaces that begin the tag.
class CondensedLine {
public:
    /// Takes the next piece of the line, which holds no line end.
    void Append(const char* p, const char* end);
    /// The stand-in for the line as it stands so far: empty for a line that
    /// is no event unless the time mark is yet to come, else a short line
    /// that ends in the tag.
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
