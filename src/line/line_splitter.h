// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "line/condensed_line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrix {

/// First CR or LF in [p, end), or `end` when there is none.
inline const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; p != end; ++p) {
        if (*p == '\r' || *p == '\n') return p;
    }
    return end;
}

/// How a line that spans blocks is kept until its end arrives.
enum class CarryMode {
    WholeLine,  ///< every byte of it is copied: the line handed over is the line
    EventOnly,  ///< only what FindEvent needs (see CondensedLine): the line
                ///< handed over is a stand-in with the same event and tag
};

/// Cuts a byte stream, handed over in blocks of any size, into lines that end
/// at CR, CR LF or LF. The terminator is no part of a line, and a terminator
/// at the very end of the stream adds no empty line. A line that lies wholly
/// inside one block is handed over as a view into that block; a line that
/// spans blocks is kept as `mode` says: whole, or, for a scan, condensed, so
/// that a stream without line ends costs no more memory than its blocks.
class LineSplitter {
public:
    explicit LineSplitter(CarryMode mode = CarryMode::WholeLine) : m_Mode(mode) {}

    /// Hands every line that `block` completes to `onLine(std::string_view)`,
    /// in order. The view is valid only during the call. Stops and returns
    /// false as soon as `onLine` returns false; returns true otherwise.
    template <class OnLine>
    bool Feed(std::string_view block, OnLine&& onLine) {
        const char* p = block.data();
        const char* const end = p + block.size();
        if (m_SkipLineFeed && p != end) {
            // The CR that ended the previous block may be the first half of CR LF.
            m_SkipLineFeed = false;
            if (*p == '\n') ++p;
        }
        // Only the first line of a block can continue a carried one, so the
        // carry is dealt with here, once, and the loop below, which sees every
        // other line, never looks at it.
        if (m_Carrying && p != end) {
            const char* const stop = FindLineEnd(p, end);
            Carry(p, stop);
            if (stop == end) return true;
            p = StepOverLineEnd(stop, end);
            const bool goOn = onLine(CarriedLine());
            DropCarry();
            if (!goOn) return false;
        }
        while (p != end) {
            const char* const stop = FindLineEnd(p, end);
            if (stop == end) {
                m_Carrying = true;
                Carry(p, end);
                return true;
            }
            const std::string_view line(p, static_cast<std::size_t>(stop - p));
            p = StepOverLineEnd(stop, end);
            if (!onLine(line)) return false;
        }
        return true;
    }

    /// At the end of the stream: hands over the last line when it had no
    /// terminator, and makes the splitter ready for a new stream.
    template <class OnLine>
    bool Finish(OnLine&& onLine) {
        m_SkipLineFeed = false;
        if (!m_Carrying) return true;
        const bool goOn = onLine(CarriedLine());
        DropCarry();
        return goOn;
    }

    /// Whether a line without terminator is waiting for the next block (Finish
    /// would hand it over).
    bool Carrying() const { return m_Carrying; }

    /// Forgets any partial line, for a stream abandoned midway.
    void Reset() {
        DropCarry();
        m_SkipLineFeed = false;
    }

private:
    // Where the next line begins after the terminator at `stop`, which lies
    // before `end`. A CR at the very end of the block may be the first half of
    // a CR LF whose LF begins the next block.
    const char* StepOverLineEnd(const char* stop, const char* end) {
        const char* const next = stop + 1;
        if (next == end) {
            m_SkipLineFeed = *stop == '\r';
            return next;
        }
        // CR LF and LF alone come mixed in one file; stepping over the LF of a
        // CR LF by arithmetic saves a branch that guesses wrong often.
        return next + (static_cast<int>(*stop == '\r') & static_cast<int>(*next == '\n'));
    }

    // A huge line may have grown the carry; give that memory back rather than
    // keep it for the rest of the scan.
    static constexpr std::size_t kKeptCarryCapacity = std::size_t{4} << 20;

    void Carry(const char* p, const char* end) {
        if (m_Mode == CarryMode::WholeLine) {
            m_Carry.append(p, end);
        } else {
            m_Condensed.Append(p, end);
        }
    }

    std::string_view CarriedLine() const {
        return m_Mode == CarryMode::WholeLine ? std::string_view(m_Carry) : m_Condensed.Line();
    }

    void DropCarry() {
        m_Carrying = false;
        if (m_Carry.capacity() > kKeptCarryCapacity) {
            std::string().swap(m_Carry);
        } else {
            m_Carry.clear();
        }
        m_Condensed.Clear(kKeptCarryCapacity);
    }

    CarryMode m_Mode;
    bool m_Carrying = false;  // a line that began in an earlier block goes on
    std::string m_Carry;      // with CarryMode::WholeLine
    CondensedLine m_Condensed;  // with CarryMode::EventOnly
    bool m_SkipLineFeed = false;
};

}  // namespace tavrix
