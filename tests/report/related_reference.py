# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Compares the figures of alarms that come together (kept and crowded
activations, the listed pairs with their figures and kinds, the redundant
groups, the floods' tag sets and likeness) with a model written here straight
from their definitions in docs/related-alarms.md, the slow way (every pair of
activations looked at), on random timelines with planted redundant and
consequential pairs, chattering, crowded bursts, equal times and floods; and
the binomial tail with scipy's (within 1e-9 relative), from small to a
million trials.

Usage: related_reference.py RELATED_ALARMS_DRIVER [CASES]"""

from fractions import Fraction
import math
import random
import subprocess
import sys

try:
    from scipy.stats import binom
except ImportError:
    print("scipy is not installed for this python (apt-get install python3-scipy)")
    sys.exit(77)

ACTIVE = 1
KEEP_SECONDS = 60


def related(events, tags, period, w, m, k, floods):
    """The figures of `events` [(time, tag, kind)] in timeline order."""
    kept = [[] for _ in range(tags)]  # each tag's kept activation times
    order = []  # (time, tag) of every kept activation, in timeline order
    for time, tag, kind in events:
        if kind != ACTIVE:
            continue
        if not kept[tag] or time - kept[tag][-1] >= KEEP_SECONDS:
            kept[tag].append(time)
            order.append((time, tag))
    # crowded: more than K kept activations of other tags within [t - W, t + W]
    crowded = [set() for _ in range(tags)]
    for time, tag in order:
        others = sum(1 for t2, g2 in order if g2 != tag and abs(t2 - time) <= w)
        if others > k:
            crowded[tag].add(time)
    uncrowded = [[t for t in kept[a] if t not in crowded[a]] for a in range(tags)]

    def chance(b):
        return -math.expm1(-len(kept[b]) * (2 * w + 1) / period)

    def together(a, b):
        offsets = []
        for ta in uncrowded[a]:
            near = [tb - ta for tb in kept[b] if abs(tb - ta) <= w]
            if near:
                offsets.append(min(near, key=lambda d: (abs(d), d)))  # the earlier b on a tie
        return offsets

    def confidence(count, n):
        return count / n if n else 0.0

    pairs = []
    for a in range(tags):
        for b in range(tags):
            if a == b:
                continue
            offsets = together(a, b)
            count = len(offsets)
            n = len(uncrowded[a])
            if count < m or 2 * count < n:
                continue
            p = chance(b)
            lift = (count / n) / p
            if not lift >= 2:
                continue
            p_value = float(binom.sf(count - 1, n, p))
            if not p_value < 0.001:
                continue
            offsets.sort()
            lag = offsets[(count + 1) // 2 - 1]
            back = len(together(b, a))
            n_back = len(uncrowded[b])
            strong = 5 * count >= 4 * n
            strong_back = n_back > 0 and 5 * back >= 4 * n_back
            if strong and strong_back and -2 <= lag <= 2:
                kind = "redundant"
            elif strong and lag > 2:
                kind = "follows"
            else:
                kind = "related"
            pairs.append({"first": a, "then": b, "together": count, "n": n,
                          "confidence": count / n, "reverse": confidence(back, n_back), "lift": lift,
                          "p_value": p_value, "lag": lag, "kind": kind})
    pairs.sort(key=lambda p: (-Fraction(p["together"], p["n"]), -p["together"], p["first"], p["then"]))

    # redundant groups: connected tags, by the first tag of each
    links = {}
    for p in pairs:
        if p["kind"] == "redundant":
            links.setdefault(p["first"], set()).add(p["then"])
            links.setdefault(p["then"], set()).add(p["first"])
    groups, seen = [], set()
    for t in range(tags):
        if t in links and t not in seen:
            group, todo = set(), [t]
            while todo:
                x = todo.pop()
                if x not in group:
                    group.add(x)
                    todo.extend(links[x])
            seen |= group
            groups.append(sorted(group))

    sets, flood_out = [], []
    for start, end in floods:
        members = {tag for time, tag, kind in events if kind == ACTIVE and start <= time < end}
        like = None
        best = Fraction(0)
        for g, other in enumerate(sets):
            j = Fraction(len(members & other), len(members | other)) if members | other else Fraction(0)
            if j > best:
                best, like = j, (g, len(members & other) / len(members | other))
        sets.append(members)
        flood_out.append((len(members), like))
    return {"kept": len(order), "crowded": sum(len(c) for c in crowded), "pairs": pairs, "groups": groups,
            "floods": flood_out}


def timeline(rng):
    """A random case: (events, tags, period, W, M, K, floods)."""
    tags = rng.randrange(4, 10)
    w = rng.choice([1, 2, 5, 30, 60, 300])
    intervals = rng.randrange(1, 30)
    period = intervals * 600
    start = 63900000000 + rng.randrange(10**6)
    events = []

    def add(time, tag, kind=ACTIVE):
        if start <= time < start + period:
            events.append((time, tag, kind))

    leaders = rng.randrange(1, 25)
    offset = rng.choice([None, 2, -2, 3, -3])  # the same each time, or any within 2 s
    tie = rng.randrange(30, w + 1) if w >= 30 else None
    for _ in range(leaders):  # planted pairs: a follower at a fixed offset, now and then missing
        t = start + rng.randrange(period)
        add(t, 0)
        if rng.random() < 0.9:
            add(t + (rng.choice([0, 1, 2, -1, -2]) if offset is None else offset), 1)
        if tie and rng.random() < 0.5:  # as near before as after: the earlier is nearest
            add(t - tie, 3)
            add(t + tie, 3)
        if rng.random() < 0.8:
            add(t + w // 2 + rng.randrange(3), 2)
        if rng.random() < 0.3:  # chattering
            for i in range(rng.randrange(1, 5)):
                add(t + rng.choice([30, 59, 60, 61, 119, 120]) * (i + 1), 0)
    for _ in range(rng.randrange(0, 60)):  # noise
        add(start + rng.randrange(period), rng.randrange(tags), rng.choice([ACTIVE, ACTIVE, 0, 2]))
    if rng.random() < 0.4:  # a crowded burst
        t = start + rng.randrange(period)
        for _ in range(rng.randrange(5, 40)):
            add(t + rng.randrange(-w, w + 1), rng.randrange(tags))
    if rng.random() < 0.3:  # equal times
        t = start + rng.randrange(period)
        for g in range(tags):
            add(t, g)
    events.sort(key=lambda e: e[0])  # stable: equal times keep the order made
    m = rng.choice([1, 2, 3, 5])
    k = rng.choice([1, 3, 8, 1000])
    floods = []
    at = start
    while rng.random() < 0.7:
        at = at + rng.randrange(1, 6) * 600
        length = rng.randrange(1, 4) * 600
        if at + length > start + period:
            break
        floods.append((at, at + length))
        at += length
    return events, tags, period, w, m, k, floods


def dense_timeline(rng):
    """A case whose windows hold many activations of few tags: the count that
    reads its rows whole, and gives up on a tag that no other can follow."""
    tags = rng.randrange(4, 8)
    w = rng.choice([5, 10, 20])
    period = rng.randrange(3, 9) * 600
    start = 63900000000 + rng.randrange(10**6)
    events = []
    for tag in range(tags):  # tag 1 follows tag 0 within 2 s, now and then missing
        for _ in range(rng.randrange(10, 40) if tag != 1 else 0):
            t = start + rng.randrange(period)
            events.append((t, tag, ACTIVE))
            if tag == 0 and rng.random() < 0.9 and t + 2 < start + period:
                events.append((t + rng.randrange(3), 1, ACTIVE))
    events.sort(key=lambda e: e[0])
    return events, tags, period, w, rng.choice([1, 3, 5]), 1000, []


def close(x, y, relative):
    return x == y or abs(x - y) <= relative * max(abs(x), abs(y))


def main():
    driver = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 26)
    cases = [timeline(rng) for _ in range(count)] + [dense_timeline(rng) for _ in range(count // 5)]
    tails = []
    for n in [1, 2, 5, 10, 50, 100, 1000, 10**4, 10**5, 10**6]:
        for p in [1e-9, 1e-6, 1e-4, 0.001, 0.01, 0.1, 0.3, 0.5, 0.9, 1 - 1e-6]:
            mean = n * p
            sd = math.sqrt(n * p * (1 - p))
            for k in {1, 2, n, max(1, int(mean)), int(mean) + 1, int(mean + 3 * sd) + 1, int(mean + 10 * sd) + 1,
                      max(1, int(mean - 3 * sd)), min(n, int(mean + 30 * sd) + 5)}:
                if 1 <= k <= n:
                    tails.append((n, k, p))
    text = []
    for events, tags, period, w, m, k, floods in cases:
        text.append(f"case {tags} {period} {w} {m} {k}")
        text += [f"f {s} {e}" for s, e in floods]
        text += [f"e {t} {g} {kind}" for t, g, kind in events]
        text.append("end")
    text += [f"tail {n} {k} {p!r}" for n, k, p in tails]
    run = subprocess.run([driver], input="\n".join(text) + "\n", capture_output=True, text=True, check=True)
    lines = run.stdout.splitlines()
    at = 0
    failures = []
    listed = kinds = crowded = alike = 0
    seen_kinds = set()
    for number, (events, tags, period, w, m, k, floods) in enumerate(cases):
        want = related(events, tags, period, w, m, k, floods)
        got_pairs, got_groups, got_floods = [], [], []
        got = {}
        while lines[at] != "end":
            word, *rest = lines[at].split()
            if word in ("kept", "crowded"):
                got[word] = int(rest[0])
            elif word == "pair":
                got_pairs.append(rest)
            elif word == "group":
                got_groups.append([int(x) for x in rest])
            elif word == "flood":
                got_floods.append((int(rest[0]), None if rest[1] == "none" else (int(rest[1]), float(rest[2]))))
            at += 1
        at += 1
        where = f"case {number} (W {w}, M {m}, K {k}, T {period}, {len(events)} events)"
        if got.get("kept") != want["kept"] or got.get("crowded") != want["crowded"]:
            failures.append(f"{where}: kept/crowded {got} != {want['kept']}/{want['crowded']}")
        if len(got_pairs) != len(want["pairs"]):
            failures.append(f"{where}: pairs {[g[:2] for g in got_pairs]} != "
                            f"{[(p['first'], p['then']) for p in want['pairs']]}")
        for g, p in zip(got_pairs, want["pairs"]):
            same = (int(g[0]) == p["first"] and int(g[1]) == p["then"] and int(g[2]) == p["together"]
                    and float(g[3]) == p["confidence"] and float(g[4]) == p["reverse"]
                    and float(g[5]) == p["lift"] and close(float(g[6]), p["p_value"], 1e-9)
                    and int(g[7]) == p["lag"] and g[8] == p["kind"])
            if not same:
                failures.append(f"{where}: pair {g} != {p}")
        listed += len(got_pairs)
        seen_kinds |= {g[8] for g in got_pairs}
        if got_groups != want["groups"]:
            failures.append(f"{where}: groups {got_groups} != {want['groups']}")
        kinds += len(got_groups)
        crowded += want["crowded"]
        alike += sum(1 for _, like in want["floods"] if like)
        if got_floods != want["floods"]:
            failures.append(f"{where}: floods {got_floods} != {want['floods']}")
    worst = 0.0
    for n, k, p in tails:
        word, value = lines[at].split()
        at += 1
        exact = float(binom.sf(k - 1, n, p))
        got = float(value)
        if exact < 1e-300:  # below what scipy's own answer holds to 1e-9
            continue
        error = abs(got - exact) / exact
        worst = max(worst, error)
        if error > 1e-9:
            failures.append(f"tail n {n} k {k} p {p!r}: {got!r} != scipy's {exact!r}")
    for f in failures[:30]:
        print(f)
    print(f"{len(cases)} timelines, {listed} pairs listed ({', '.join(sorted(seen_kinds))}), {kinds} redundant groups, "
          f"{crowded} crowded activations, {alike} floods like an earlier one; {len(tails)} tails, worst relative error {worst:.3g}; {len(failures)} differences")
    # The random timelines must reach every kind, or they test less than they seem to.
    if seen_kinds != {"redundant", "follows", "related"} or not kinds or not crowded or not alike:
        print("the timelines did not reach every kind of pair, a group, a crowded activation and a flood like another")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
