// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

namespace tavrix::report {

/// Whether `c` is a character that a reader cannot see or that turns the
/// text around it: general category Cf, Zl or Zp, Bidi_Control or
/// Default_Ignorable_Code_Point in the Unicode Character Database.
bool IsInvisibleCharacter(char32_t c);

}  // namespace tavrix::report
