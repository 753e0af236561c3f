// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/binomial.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace tavrix::alarms {

namespace {

// log(2 pi)
constexpr long double kLogTwoPi = 1.83787706640934548356065947281123527L;

// log(n!) - log(sqrt(2 pi n) (n / e)^n) for a whole n >= 1: a table below 16,
// the Stirling series above.
double StirlingError(double n) {
    static const std::array<double, 16> small = [] {
        std::array<double, 16> table{};
        for (int i = 1; i < 16; ++i) {
            const long double m = i;
            table[static_cast<std::size_t>(i)] =
                static_cast<double>(std::lgamma(m + 1) - (m + 0.5L) * std::log(m) + m - 0.5L * kLogTwoPi);
        }
        return table;
    }();
    if (n < 16) return small[static_cast<std::size_t>(n)];
    constexpr double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;
    const double nn = n * n;
    if (n > 500) return (s0 - s1 / nn) / n;
    if (n > 80) return (s0 - (s1 - s2 / nn) / nn) / n;
    if (n > 35) return (s0 - (s1 - (s2 - s3 / nn) / nn) / nn) / n;
    return (s0 - (s1 - (s2 - (s3 - s4 / nn) / nn) / nn) / nn) / n;
}

// x log(x / m) + m - x, without the cancellation of that form when x is near m.
double Deviance(double x, double m) {
    // 1 / (2j + 1): |v| < 0.1 ends the series within 16 terms.
    static constexpr auto kOdd = [] {
        std::array<double, 32> odd{};
        for (std::size_t j = 0; j < odd.size(); ++j) odd[j] = 1.0 / static_cast<double>(2 * j + 1);
        return odd;
    }();
    if (std::fabs(x - m) < 0.1 * (x + m)) {
        const double v = (x - m) / (x + m);
        double sum = (x - m) * v;
        double power = 2 * x * v;
        const double v2 = v * v;
        for (std::size_t j = 1; j < kOdd.size(); ++j) {
            power *= v2;
            const double next = sum + power * kOdd[j];
            if (next == sum) break;
            sum = next;
        }
        return sum;
    }
    return x * std::log(x / m) + m - x;
}

}  // namespace

double LogBinomial(double x, double n, double p, double q) {
    if (x == 0) return p < 0.1 ? -Deviance(n, n * q) - n * p : n * std::log(q);
    if (x == n) return q < 0.1 ? -Deviance(n, n * p) - n * q : n * std::log(p);
    const double lc = StirlingError(n) - StirlingError(x) - StirlingError(n - x) - Deviance(x, n * p) -
                      Deviance(n - x, n * q);
    return lc - 0.5 * (static_cast<double>(kLogTwoPi) + std::log(x * (n - x) / n));
}


}  // namespace tavrix::alarms
