// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

namespace tavrix {

/// The vector width the scan finds line ends with. Every kernel gives the
/// same lines and the same colons; only their speed differs.
enum class LineKernel {
    Sse2,  ///< 16 bytes at a time: every x86-64 processor (and the portable code elsewhere)
    Avx2,  ///< 32 bytes at a time: only where ProcessorHasAvx2()
};

/// Whether this processor runs LineKernel::Avx2 (false where it is not x86).
bool ProcessorHasAvx2();

/// The kernel of this process, chosen once at the first call: Avx2 where the
/// processor has it, unless the environment sets TAVRIX_LINE_KERNEL=sse2
/// (which the tests use to run the baseline kernel on any machine).
LineKernel ChosenLineKernel();

}  // namespace tavrix
