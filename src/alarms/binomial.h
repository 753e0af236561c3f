// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

namespace tavrix::alarms {

/// log P(X = x) for X ~ Binomial(n, p), q = 1 - p, 0 <= x <= n whole, 0 < p < 1:
/// the saddle-point form (Stirling's error and the deviance), whose error
/// does not grow with n as a difference of lgamma's does. Used by the test
/// of two rates and by the chance of alarms that come together.
double LogBinomial(double x, double n, double p, double q);

}  // namespace tavrix::alarms
