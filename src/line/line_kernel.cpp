#include "line/line_kernel.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <immintrin.h>

namespace tavrix {

namespace {

struct Masks {
    std::uint64_t crs;
    std::uint64_t lfs;
    std::uint64_t colons;
    std::uint64_t spaces;
};

}  // namespace

// The x86-64 baseline: four 16-byte compares for each mask.
namespace baseline {
namespace {

inline Masks LoadMasks(const char* p) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i space = _mm_set1_epi8(' ');
    Masks m{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const auto bits = [&](__m128i equal) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(equal))} << (16 * i);
        };
        m.crs |= bits(_mm_cmpeq_epi8(bytes, cr));
        m.lfs |= bits(_mm_cmpeq_epi8(bytes, lf));
        m.colons |= bits(_mm_cmpeq_epi8(bytes, colon));
        m.spaces |= bits(_mm_cmpeq_epi8(bytes, space));
    }
    return m;
}

#include "line/short_line_kernel.inc"

}  // namespace
}  // namespace baseline

// AVX2: two 32-byte compares for each mask. Everything from here to the
// pop is compiled for AVX2 and has internal linkage, so no code of it can
// stand in for a baseline function elsewhere.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
namespace {

inline Masks LoadMasks(const char* p) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i colon = _mm256_set1_epi8(':');
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto bits = [](__m256i lowEqual, __m256i highEqual) {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lowEqual))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(highEqual))} << 32;
    };
    return Masks{
        bits(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)),
        bits(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf)),
        bits(_mm256_cmpeq_epi8(low, colon), _mm256_cmpeq_epi8(high, colon)),
        bits(_mm256_cmpeq_epi8(low, space), _mm256_cmpeq_epi8(high, space)),
    };
}

#include "line/short_line_kernel.inc"

std::size_t CutShortLinesAvx2(const char*& p, const char* end, std::size_t mostLines, LineEvent* events,
                              std::size_t& eventCount) {
    return CutShortLinesHere(p, end, mostLines, events, eventCount);
}

}  // namespace
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

using Kernel = std::size_t (*)(const char*&, const char*, std::size_t, LineEvent*, std::size_t&);

std::size_t CutShortLinesBaseline(const char*& p, const char* end, std::size_t mostLines, LineEvent* events,
                                  std::size_t& eventCount) {
    return baseline::CutShortLinesHere(p, end, mostLines, events, eventCount);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

LineKernel KernelAtStart() {
    const char* const forced = std::getenv("TAVRIX_BASELINE_KERNEL");
    const bool baselineAsked = forced != nullptr && std::string_view(forced) != "" && std::string_view(forced) != "0";
    return !baselineAsked && HasAvx2() ? LineKernel::Avx2 : LineKernel::Baseline;
}

struct Active {
    LineKernel kernel;
    Kernel function;
};

Active& ActiveKernel() {
    static Active active = [] {
        const LineKernel kernel = KernelAtStart();
        return Active{kernel, kernel == LineKernel::Avx2 ? &avx2::CutShortLinesAvx2 : &CutShortLinesBaseline};
    }();
    return active;
}

}  // namespace

bool LineKernelSupported(LineKernel kernel) { return kernel == LineKernel::Baseline || HasAvx2(); }

LineKernel ActiveLineKernel() { return ActiveKernel().kernel; }

bool SelectLineKernel(LineKernel kernel) {
    if (!LineKernelSupported(kernel)) return false;
    ActiveKernel() = Active{kernel, kernel == LineKernel::Avx2 ? &avx2::CutShortLinesAvx2 : &CutShortLinesBaseline};
    return true;
}

std::size_t CutShortLines(const char*& p, const char* end, std::size_t mostLines, LineEvent* events,
                          std::size_t& eventCount) {
    return ActiveKernel().function(p, end, mostLines, events, eventCount);
}

}  // namespace tavrix
