// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/baseline_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "alarms/binomial.h"

namespace tavrix::alarms {

namespace {

// 128 bits hold a count of 64 times seconds of 40 with room to spare.
__extension__ using Int128 = __int128;
__extension__ using UInt128 = unsigned __int128;

// Terms of a tail are summed until what is left is below this share of it.
constexpr double kTailCut = 1e-14;

// log(1 + 1e-7), the margin of a term equal to the observed one.
constexpr double kLogMargin = 9.999999500000033e-08;

// The two-sided test of one count against Binomial(n, p).
class BinomialTest {
public:
    BinomialTest(std::int64_t n, double p, double q)
        : m_N(n), m_Count(static_cast<double>(n)), m_P(p), m_Q(q), m_PQ(p / q), m_QP(q / p) {}

    double PValue(std::int64_t observed) const {
        const double logObserved = Log(observed);
        const double limit = logObserved + kLogMargin;
        // Every term of the sum is at most exp(limit): below the least double, so is the sum.
        if (limit + std::log(m_Count + 1) < -746) return 0;
        const std::int64_t mode =
            std::min<std::int64_t>(m_N, static_cast<std::int64_t>(std::floor((m_Count + 1) * m_P)));
        // P is unimodal: the terms at most the observed one are [0, low] and
        // [high, N]. The observed count's side reaches towards the mode over
        // near-ties only; reaching the mode, it holds every term.
        const double guess = std::round(2 * m_Count * m_P - static_cast<double>(observed));
        Term low{-1, 0};
        Term high{m_N + 1, 0};
        double ratio = 1;
        if (observed <= mode) {
            low = {observed, logObserved};
            while (low.x < mode && ratio * Up(low.x) <= 1 + 1e-7) {
                ratio *= Up(low.x);
                ++low.x;
            }
            if (low.x == mode) return 1;
            high = FirstAtMost(limit, mode, Clamp(guess, mode + 1, m_N));
        } else {
            high = {observed, logObserved};
            while (high.x > mode && ratio * Down(high.x) <= 1 + 1e-7) {
                ratio *= Down(high.x);
                --high.x;
            }
            if (high.x == mode) return 1;
            low = LastAtMost(limit, mode, Clamp(guess, 0, mode - 1));
        }
        // The side walked has its term from the ratio: ratio 1 is the observed term itself.
        (observed <= mode ? low : high).log += ratio == 1 ? 0 : std::log(ratio);
        const double sum = std::exp(LowerTail(low)) + std::exp(UpperTail(high));
        return std::min(1.0, sum);
    }

private:
    // A count and its log P.
    struct Term {
        std::int64_t x;
        double log;
    };

    double Log(std::int64_t x) const { return LogBinomial(static_cast<double>(x), m_Count, m_P, m_Q); }
    // P(x + 1) / P(x) and P(x - 1) / P(x).
    double Up(std::int64_t x) const {
        return static_cast<double>(m_N - x) / static_cast<double>(x + 1) * m_PQ;
    }
    double Down(std::int64_t x) const {
        return static_cast<double>(x) / static_cast<double>(m_N - x + 1) * m_QP;
    }
    static std::int64_t Clamp(double x, std::int64_t least, std::int64_t most) {
        if (!(x >= static_cast<double>(least))) return least;
        if (x >= static_cast<double>(most)) return most;
        return static_cast<std::int64_t>(x);
    }

    // The least x in (mode, N] with log P(x) <= limit, or N + 1; P falls over
    // that side, and P(mode) is above the limit. A gallop from the guess, then halving.
    Term FirstAtMost(double limit, std::int64_t mode, std::int64_t guess) const {
        std::int64_t bad = mode;      // log P above the limit
        Term good{m_N + 1, 0};       // at most the limit
        const auto atMost = [&](std::int64_t x) {
            const double log = Log(x);
            if (log <= limit) good = {x, log};
            return log <= limit;
        };
        if (guess > mode && guess <= m_N) {
            if (atMost(guess)) {
                for (std::int64_t step = 1; good.x - step > bad; step *= 2) {
                    if (!atMost(good.x - step)) {
                        bad = good.x - step;
                        break;
                    }
                }
            } else {
                bad = guess;
                for (std::int64_t step = 1; bad + step < good.x; step *= 2) {
                    if (atMost(bad + step)) break;
                    bad += step;
                }
            }
        }
        while (good.x - bad > 1) {
            const std::int64_t x = bad + (good.x - bad) / 2;
            if (!atMost(x)) bad = x;
        }
        return good;
    }

    // The greatest x in [0, mode) with log P(x) <= limit, or -1; P rises over that side.
    Term LastAtMost(double limit, std::int64_t mode, std::int64_t guess) const {
        Term good{-1, 0};
        std::int64_t bad = mode;
        const auto atMost = [&](std::int64_t x) {
            const double log = Log(x);
            if (log <= limit) good = {x, log};
            return log <= limit;
        };
        if (guess >= 0 && guess < mode) {
            if (atMost(guess)) {
                for (std::int64_t step = 1; good.x + step < bad; step *= 2) {
                    if (!atMost(good.x + step)) {
                        bad = good.x + step;
                        break;
                    }
                }
            } else {
                bad = guess;
                for (std::int64_t step = 1; bad - step > good.x; step *= 2) {
                    if (atMost(bad - step)) break;
                    bad -= step;
                }
            }
        }
        while (bad - good.x > 1) {
            const std::int64_t x = good.x + (bad - good.x) / 2;
            if (!atMost(x)) bad = x;
        }
        return good;
    }

    // log P(X >= from) and log P(X <= to), summed outwards from the inner end
    // in units of its term; each ratio outwards is less than the one before,
    // so what is left after a term t with ratio r is below t r / (1 - r).
    double UpperTail(Term from) const {
        if (from.x > m_N) return -std::numeric_limits<double>::infinity();
        double term = 1;
        double sum = 1;
        for (std::int64_t x = from.x; x < m_N; ++x) {
            const double ratio = Up(x);
            term *= ratio;
            sum += term;
            if (term * ratio <= kTailCut * sum * (1 - ratio)) break;
        }
        return from.log + std::log(sum);
    }
    double LowerTail(Term to) const {
        if (to.x < 0) return -std::numeric_limits<double>::infinity();
        double term = 1;
        double sum = 1;
        for (std::int64_t x = to.x; x > 0; --x) {
            const double ratio = Down(x);
            term *= ratio;
            sum += term;
            if (term * ratio <= kTailCut * sum * (1 - ratio)) break;
        }
        return to.log + std::log(sum);
    }

    std::int64_t m_N;
    double m_Count;
    double m_P;
    double m_Q;
    double m_PQ;
    double m_QP;
};

// x / (seconds / 86400), rounded once where x * 86400 is below 2^53.
double PerDay(std::uint64_t x, std::int64_t seconds) {
    const UInt128 numerator = static_cast<UInt128>(x) * kDaySeconds;
    if (numerator < (static_cast<UInt128>(1) << 53)) {
        return static_cast<double>(numerator) / static_cast<double>(seconds);
    }
    return static_cast<double>(static_cast<long double>(numerator) / static_cast<long double>(seconds));
}

PerDayPair Pair(std::uint64_t baseline, std::uint64_t current, std::int64_t baselineSeconds,
                std::int64_t currentSeconds) {
    return {PerDay(baseline, baselineSeconds), PerDay(current, currentSeconds)};
}

}  // namespace

double PoissonRatesPValue(std::uint64_t baseline, std::uint64_t current, std::int64_t baselineSeconds,
                          std::int64_t currentSeconds) {
    const std::uint64_t n = baseline + current;
    if (n == 0) return 1;
    const double total = static_cast<double>(baselineSeconds) + static_cast<double>(currentSeconds);
    const double p = static_cast<double>(currentSeconds) / total;
    const double q = static_cast<double>(baselineSeconds) / total;
    return BinomialTest(static_cast<std::int64_t>(n), p, q).PValue(static_cast<std::int64_t>(current));
}

BaselineComparison CompareWithBaseline(std::int64_t baselineSeconds, std::int64_t currentSeconds,
                                       const AlarmFigures& baseline, const AlarmFigures& current,
                                       std::span<const TagAlarmCounts> tags) {
    BaselineComparison out;
    out.baselineDays = static_cast<double>(baselineSeconds) / static_cast<double>(kDaySeconds);
    out.currentDays = static_cast<double>(currentSeconds) / static_cast<double>(kDaySeconds);
    const auto pair = [&](std::uint64_t b, std::uint64_t c) { return Pair(b, c, baselineSeconds, currentSeconds); };
    out.alarms = pair(baseline.alarms, current.alarms);
    out.timedEvents = pair(baseline.timedEvents, current.timedEvents);
    out.floods = pair(baseline.floods.size(), current.floods.size());
    out.floodIntervals = pair(baseline.floodIntervals, current.floodIntervals);
    out.stale = pair(baseline.stale.size(), current.stale.size());
    out.unacknowledged = pair(baseline.unacknowledged, current.unacknowledged);

    // change_per_day = (current s_B - baseline s_C) * 86400 / (s_B s_C): the
    // integer in brackets orders and signs the tags exactly.
    struct Row {
        Int128 change;
        TagComparison tag;
    };
    std::vector<Row> rows;
    rows.reserve(tags.size());
    for (const TagAlarmCounts& t : tags) {
        if (t.baseline == 0 && t.current == 0) continue;
        Row row;
        row.change = static_cast<Int128>(t.current) * baselineSeconds - static_cast<Int128>(t.baseline) * currentSeconds;
        TagComparison& c = row.tag;
        c.tag = t.tag;
        c.baseline = t.baseline;
        c.current = t.current;
        c.baselinePerDay = PerDay(t.baseline, baselineSeconds);
        c.currentPerDay = PerDay(t.current, currentSeconds);
        c.changePerDay = c.currentPerDay - c.baselinePerDay;
        c.status = t.baseline == 0  ? TagChange::New
                   : t.current == 0 ? TagChange::Gone
                   : row.change == 0 ? TagChange::Unchanged
                                     : TagChange::Changed;
        c.pValue = PoissonRatesPValue(t.baseline, t.current, baselineSeconds, currentSeconds);
        c.significant = c.pValue < 0.05 && t.baseline + t.current >= 5;
        rows.push_back(row);
    }
    const auto magnitude = [](Int128 x) { return static_cast<UInt128>(x < 0 ? -x : x); };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b) { return magnitude(a.change) > magnitude(b.change); });

    // The falling tags come in the order of their fall, the greatest first.
    UInt128 fall = 0;
    UInt128 topFall = 0;
    std::size_t falling = 0;
    out.tags.reserve(rows.size());
    for (const Row& row : rows) {
        if (row.change < 0) {
            fall += magnitude(row.change);
            if (falling++ < 10) topFall += magnitude(row.change);
        }
        out.tags.push_back(row.tag);
    }
    if (falling > 0) {
        out.improvementShareTop10Percent =
            topFall == fall ? 100.0
                            : static_cast<double>(static_cast<long double>(topFall) / static_cast<long double>(fall) *
                                                  100.0L);
    }
    return out;
}

std::vector<TagAlarmCounts> RangeTagAlarms(const RangeTable& baseline, const RangeTable& current) {
    // Each range's merged positions in its own order.
    const auto inOrder = [](const RangeTable& range) {
        std::vector<std::uint32_t> tags(range.table->size());
        for (std::size_t tag = 0; tag < range.rank.size(); ++tag) {
            if (range.rank[tag] != RangeTable::kNoRank) tags[range.rank[tag]] = static_cast<std::uint32_t>(tag);
        }
        return tags;
    };
    const auto alarmsIn = [](const RangeTable& range, std::uint32_t tag) -> std::uint64_t {
        if (tag >= range.rank.size() || range.rank[tag] == RangeTable::kNoRank) return 0;
        return static_cast<std::uint64_t>(range.table->Records()[range.rank[tag]].m_ActiveEvents);
    };
    std::vector<TagAlarmCounts> out;
    out.reserve(baseline.table->size() + current.table->size());
    for (const std::uint32_t tag : inOrder(baseline)) out.push_back({tag, alarmsIn(baseline, tag), alarmsIn(current, tag)});
    for (const std::uint32_t tag : inOrder(current)) {
        if (tag < baseline.rank.size() && baseline.rank[tag] != RangeTable::kNoRank) continue;
        out.push_back({tag, 0, alarmsIn(current, tag)});
    }
    return out;
}

const char* TagChangeName(TagChange status) {
    switch (status) {
        case TagChange::New: return "new";
        case TagChange::Gone: return "gone";
        case TagChange::Unchanged: return "unchanged";
        case TagChange::Changed: return "changed";
    }
    return "changed";
}

}  // namespace tavrix::alarms
