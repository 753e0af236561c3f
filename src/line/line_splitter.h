// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "line/condensed_line.h"
#include "line/line_kernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// LineKernel::Avx2's code is compiled for AVX2 whatever the build's baseline,
// and runs only where ChosenLineKernel() picked it.
#define TAVRIX_AVX2_KERNEL 1
#define TAVRIX_TARGET_AVX2 __attribute__((target("avx2")))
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

/// FindLineEnd, which also sets `colon` to the first ":" of [p + 19, p + 32)
/// when that lies within the block, or to nullptr: the bytes the search for
/// the line end reads anyway, so that FindEvent need not search them again.
inline const char* FindLineEndAndColon(const char* p, const char* end, const char*& colon) {
    colon = nullptr;
#if defined(__SSE2__)
    if (end - p >= 32) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const unsigned endsOfFirst = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(first, cr), _mm_cmpeq_epi8(first, lf))));
        if (endsOfFirst != 0) return p + __builtin_ctz(endsOfFirst);
        // The 19 bytes FindEvent never reads end 3 bytes into the second vector.
        const unsigned colons =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(second, _mm_set1_epi8(':')))) & (~0u << 3);
        if (colons != 0) colon = p + 16 + __builtin_ctz(colons);
        const unsigned endsOfSecond = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(second, cr), _mm_cmpeq_epi8(second, lf))));
        if (endsOfSecond != 0) return p + 16 + __builtin_ctz(endsOfSecond);
        if (end - p >= 48) {
            const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
            const unsigned endsOfThird = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(third, cr), _mm_cmpeq_epi8(third, lf))));
            if (endsOfThird != 0) return p + 32 + __builtin_ctz(endsOfThird);
            return FindLineEnd(p + 48, end);
        }
        return FindLineEnd(p + 32, end);
    }
#endif
    return FindLineEnd(p, end);
}

#if defined(TAVRIX_AVX2_KERNEL)
/// FindLineEndAndColon 32 bytes at a time, for LineKernel::Avx2: the same line
/// end and, where that function sets one, the same colon (and perhaps one where
/// it gives nullptr, for a line shorter than 19 bytes, which has no event).
TAVRIX_TARGET_AVX2 inline const char* FindLineEndAndColonAvx2(const char* p, const char* end, const char*& colon) {
    colon = nullptr;
    if (end - p < 32) return FindLineEnd(p, end);
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // The first colon from the 19th byte, which FindEvent never reads, on.
    const unsigned colons =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, _mm256_set1_epi8(':')))) & (~0u << 19);
    if (colons != 0) colon = p + __builtin_ctz(colons);
    const unsigned endsOfFirst = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(first, cr), _mm256_cmpeq_epi8(first, lf))));
    if (endsOfFirst != 0) return p + __builtin_ctz(endsOfFirst);
    for (p += 32; end - p >= 32; p += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const unsigned ends = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, lf))));
        if (ends != 0) return p + __builtin_ctz(ends);
    }
    return FindLineEnd(p, end);
}
#endif

/// FindLineEndAndColon with the vectors of `kKernel`.
template <LineKernel kKernel>
inline const char* FindLineEndAndColonWith(const char* p, const char* end, const char*& colon) {
#if defined(TAVRIX_AVX2_KERNEL)
    if constexpr (kKernel == LineKernel::Avx2) return FindLineEndAndColonAvx2(p, end, colon);
#endif
    return FindLineEndAndColon(p, end, colon);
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
        return Split<false>(block, onLine);
    }

    /// Feed for a scan: hands each line to `onLine(line, colon)`, where
    /// `colon` is what FindLineEndAndColon found for it (nullptr for a line
    /// that began in an earlier block), for FindEventInline. With
    /// LineKernel::Avx2, only where the processor has it; the caller is best
    /// compiled for AVX2 too, so that the search is inlined into its loop.
    template <LineKernel kKernel = LineKernel::Sse2, class OnLine>
    bool FeedWithColons(std::string_view block, OnLine&& onLine) {
        return Split<true, kKernel>(block, onLine);
    }

    /// Finish for FeedWithColons.
    template <class OnLine>
    bool FinishWithColons(OnLine&& onLine) {
        return Finish([&](std::string_view line) { return onLine(line, static_cast<const char*>(nullptr)); });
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
    // Feed, with kColons: FeedWithColons.
    template <bool kColons, LineKernel kKernel = LineKernel::Sse2, class OnLine>
    bool Split(std::string_view block, OnLine& onLine) {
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
            bool goOn;
            if constexpr (kColons) {
                goOn = onLine(CarriedLine(), static_cast<const char*>(nullptr));
            } else {
                goOn = onLine(CarriedLine());
            }
            DropCarry();
            if (!goOn) return false;
        }
        while (p != end) {
            const char* colon = nullptr;
            const char* const stop = kColons ? FindLineEndAndColonWith<kKernel>(p, end, colon) : FindLineEnd(p, end);
            if (stop == end) {
                m_Carrying = true;
                Carry(p, end);
                return true;
            }
            const std::string_view line(p, static_cast<std::size_t>(stop - p));
            p = StepOverLineEnd(stop, end);
            if constexpr (kColons) {
                if (!onLine(line, colon)) return false;
            } else {
                if (!onLine(line)) return false;
            }
        }
        return true;
    }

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
