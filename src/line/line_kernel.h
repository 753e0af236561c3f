#pragma once

#include <cstddef>
#include <string_view>

#include "line/event_kind.h"

namespace tavrix {

/// The event of one line as the scan counts it: FindEvent's kind and its raw
/// tag (a view into the line, not upper-cased).
struct LineEvent {
    EventKind kind;
    std::string_view rawName;
};

/// The vector code that cuts and reads short lines (CutShortLines).
enum class LineKernel {
    Baseline,  ///< x86-64 baseline: SSE2
    Avx2,      ///< AVX2, where the processor has it
};

/// Whether this processor can run `kernel`.
bool LineKernelSupported(LineKernel kernel);

/// The kernel in use: AVX2 where the processor has it, unless the
/// environment variable TAVRIX_BASELINE_KERNEL is set to anything but "" or
/// "0" at start-up, which keeps the baseline (for tests and benchmarks of
/// that path).
LineKernel ActiveLineKernel();

/// Makes `kernel` the one in use for the whole process, for tests that run
/// both; returns false, changing nothing, when the processor lacks it. Must
/// not be called while a scan runs.
bool SelectLineKernel(LineKernel kernel);

/// How many bytes from a line's start CutShortLines needs to be readable.
inline constexpr std::size_t kShortLineWindow = 80;

/// Most events that one call of CutShortLines hands out.
inline constexpr std::size_t kMostLineEvents = 32;

/// The scan's hot loop: cuts whole lines off the front of [p, end) while the
/// next line ends (at CR or LF) within the 63 bytes from its start and at
/// least kShortLineWindow bytes lie between its start and `end`; at most
/// `mostLines` lines and kMostLineEvents events. Moves `p` past each line and
/// its terminator (CR LF as one), puts the events FindEvent finds in them, in
/// order, into `events` and their number into `eventCount`, and returns the
/// number of lines cut: 0 when the first line is longer or too close to
/// `end`, which the caller then cuts the plain way.
std::size_t CutShortLines(const char*& p, const char* end, std::size_t mostLines, LineEvent* events,
                          std::size_t& eventCount);

}  // namespace tavrix
