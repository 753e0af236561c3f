#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
"""The comparison with a baseline against references of its own definitions.

  reference_check.py TOOL     checks the filter tests/baseline/comparison_tool.cpp:
      p-values against scipy's binomtest(k, n, p, alternative='two-sided')
      and, for small N, against the exact sum in fractions; the whole
      comparison (order, status, rates, share, significance) against a model
      in fractions, on fixed and random inputs.
  reference_check.py --table  prints the reference p-values of the fixed
      cases as rows of the C++ table in tests/baseline_comparison_test.cpp.

Exits 77 (skipped) where scipy is not installed.
"""

import json
import math
import random
import subprocess
import sys
from fractions import Fraction

import warnings

try:
    from scipy.stats import binomtest
except ImportError:
    print("scipy is not installed (apt-get install python3-scipy): skipped")
    sys.exit(77)

DAY = 86400
# scipy warns of the zeros its own tails underflow to.
warnings.simplefilter("ignore", RuntimeWarning)

# (baseline, current, baseline seconds, current seconds): the cases with a
# published value in the C++ table.
FIXED = [
    (0, 1, DAY, DAY),             # N = 1
    (1, 0, 2 * DAY, DAY),         # N = 1, unequal lengths
    (0, 1, 2 * DAY, DAY),
    (0, 5, 2 * DAY, DAY),         # the edge: 1/243
    (5, 0, 2 * DAY, DAY),
    (0, 4, 2 * DAY, DAY),         # below 0.05 with N = 4
    (10, 10, DAY, DAY),           # equal rates
    (30, 7, 30 * DAY, 7 * DAY),   # equal rates, unequal lengths
    (3, 1, DAY, DAY),
    (12, 3, 7 * DAY, 7 * DAY),
    (21, 27, 10 * DAY, 10 * DAY),  # equal lengths: P(x) = P(N - x), ties in the sum
    (50000, 50000, DAY, DAY),     # N = 100,000
    (49500, 50500, DAY, DAY),
    (81000, 19000, 30 * DAY, 7 * DAY),
    (80830, 19170, 30 * DAY, 7 * DAY),
    (48000, 52000, DAY, DAY),     # far in the tail
    (2500000, 2503000, DAY, DAY),  # N in the millions
]


def reference(b, c, sb, sc):
    return binomtest(c, b + c, sc / (sb + sc), alternative="two-sided").pvalue


def exact(b, c, sb, sc):
    n = b + c
    if n == 0:
        return Fraction(1)
    p0 = Fraction(sc, sb + sc)
    pmf = [math.comb(n, x) * p0**x * (1 - p0) ** (n - x) for x in range(n + 1)]
    limit = pmf[c] * Fraction(10**7 + 1, 10**7)
    return min(Fraction(1), sum(v for v in pmf if v <= limit))


def close(got, want):
    return abs(got - want) <= 1e-9 or abs(got - want) <= 1e-6 * abs(want)


class Tool:
    """The filter, run once on a batch of requests: each a list of lines with one line of answer."""

    def __init__(self, path):
        self.path = path

    def run(self, requests):
        text = "".join(line + "\n" for request in requests for line in request)
        out = subprocess.run([self.path], input=text, capture_output=True, text=True, check=True).stdout
        answers = out.splitlines()
        assert len(answers) == len(requests), f"{len(requests)} requests, {len(answers)} answers"
        return answers


def p_request(b, c, sb, sc):
    return [f"p {b} {c} {sb} {sc}"]


def compare_request(sb, sc, figures, tags):
    lines = [f"compare {sb} {sc}"] + ["figures " + " ".join(map(str, f)) for f in figures]
    return lines + [f"tag {t} {b} {c}" for t, b, c in tags] + ["end"]


def model(sb, sc, figures, tags):
    """The comparison as the definitions give it, in fractions."""
    rows = []
    for t, b, c in tags:
        if b == 0 and c == 0:
            continue
        change = c * sb - b * sc  # change_per_day * s_B * s_C / 86400
        status = "new" if b == 0 else "gone" if c == 0 else "unchanged" if change == 0 else "changed"
        rows.append((t, b, c, change, status))
    rows.sort(key=lambda r: -abs(r[3]))  # stable: first appearance breaks ties
    falls = [-r[3] for r in rows if r[3] < 0]
    share = Fraction(100 * sum(falls[:10]), sum(falls)) if falls else None
    names = ["alarms", "timed_events", "floods", "flood_intervals", "stale", "unacknowledged"]
    per_day = {n: [Fraction(figures[0][i] * DAY, sb), Fraction(figures[1][i] * DAY, sc)] for i, n in enumerate(names)}
    return rows, share, per_day


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        if len(failures) <= 20:
            print("FAIL:", what)


def check_p_values(tool, rng):
    cases = list(FIXED)
    for _ in range(400):
        scale = rng.choice([3, 10, 60, 1000, 100000])
        sb, sc = rng.randint(1, 60 * DAY), rng.randint(1, 60 * DAY)
        b, c = rng.randint(0, scale), rng.randint(0, scale)
        if b + c:
            cases.append((b, c, sb, sc))
    # Lengths from a second to ten thousand years against each other, counts to millions.
    lengths = [1, 10, 3600, DAY, 10**6, 10**9, 3 * 10**11]
    counts = [0, 1, 2, 5, 17, 1000, 10**5, 10**6]
    for _ in range(300):
        sb, sc = rng.choice(lengths) + rng.randint(0, 5), rng.choice(lengths) + rng.randint(0, 5)
        b, c = rng.choice(counts) + rng.randint(0, 3), rng.choice(counts) + rng.randint(0, 3)
        if b + c:
            cases.append((b, c, sb, sc))
    answers = tool.run([p_request(*case) for case in cases])
    for (b, c, sb, sc), answer in zip(cases, answers):
        got = float(answer)
        want = reference(b, c, sb, sc)
        check(close(got, want), f"p({b}, {c}, {sb}, {sc}) = {got!r}, scipy says {want!r}")
        if b + c <= 60:
            want = float(exact(b, c, sb, sc))
            check(close(got, want), f"p({b}, {c}, {sb}, {sc}) = {got!r}, the exact sum is {want!r}")
    print(f"{len(cases)} p-values checked")


def random_tags(rng, count, scale):
    return [(t, rng.randint(0, scale) * rng.randint(0, 1), rng.randint(0, scale) * rng.randint(0, 1))
            for t in range(count)]


def check_comparisons(tool, rng):
    inputs = []
    for _ in range(300):
        # Short lengths in whole days make ties in the change common.
        if rng.random() < 0.5:
            sb, sc = rng.randint(1, 40) * DAY, rng.randint(1, 40) * DAY
        else:
            sb, sc = rng.randint(1, 10**8), rng.randint(1, 10**8)
        # Floods and stale episodes are held one by one: fewer of them.
        figures = [[rng.randint(0, 10**9 if i not in (2, 4) else 2000) for i in range(6)] for _ in range(2)]
        tags = random_tags(rng, rng.randint(0, 40), rng.choice([4, 30, 3000]))
        inputs.append((sb, sc, figures, tags))
    answers = tool.run([compare_request(*i) for i in inputs])
    for (sb, sc, figures, tags), answer in zip(inputs, answers):
        got = json.loads(answer)
        rows, share, per_day = model(sb, sc, figures, tags)
        where = f"compare {sb} {sc} {tags}"
        check(got["baseline_days"] == float(Fraction(sb, DAY)), where + ": baseline_days")
        check(got["current_days"] == float(Fraction(sc, DAY)), where + ": current_days")
        for name, pair in per_day.items():
            check(got["per_day"][name] == [float(x) for x in pair], where + ": per_day " + name)
        check([(r["tag"], r["baseline"], r["current"], r["status"]) for r in got["tags"]] ==
              [(t, b, c, s) for t, b, c, _, s in rows], where + ": the rows, their order or status")
        for r in got["tags"]:
            b, c = r["baseline"], r["current"]
            base, cur = float(Fraction(b * DAY, sb)), float(Fraction(c * DAY, sc))
            check(r["baseline_per_day"] == base and r["current_per_day"] == cur and r["change_per_day"] == cur - base,
                  where + f": the rates of tag {r['tag']}")
            want = reference(b, c, sb, sc)
            check(close(r["p_value"], want), where + f": p-value of tag {r['tag']}")
            if abs(want - 0.05) > 1e-9:
                check(r["significant"] == (want < 0.05 and b + c >= 5), where + f": significance of tag {r['tag']}")
        if share is None:
            check(got["improvement_share_top10_percent"] is None, where + ": share not null")
        else:
            value = got["improvement_share_top10_percent"]
            check(value is not None and abs(value - float(share)) <= 1e-13 * float(share), where + ": share")
    print(f"{len(inputs)} comparisons checked against the model")


def main():
    if sys.argv[1:] == ["--table"]:
        for b, c, sb, sc in FIXED:
            print(f"        {{{b}, {c}, {sb}, {sc}, {reference(b, c, sb, sc)!r}}},")
        return 0
    tool = Tool(sys.argv[1])
    rng = random.Random(25)
    check_p_values(tool, rng)
    check_comparisons(tool, rng)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("all agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
