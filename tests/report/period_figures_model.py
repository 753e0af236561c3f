# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Compares the period figures of the alarms library (through
period_figures_dump) with the figures computed here straight from their
definitions and the slow way, on random timelines made to hit the edges:
times at midnights and hour starts, equal times, bursts of alarms in one
hour, short episodes with and without acknowledgements, long and open
episodes, periods wider than the events (as one source's figures over the
whole report's period), no event at all, no period. The stale threshold is
a fraction of an hour, judged here at the real moments, the library getting
it in whole seconds.

Usage: period_figures_model.py PERIOD_FIGURES_DUMP [CASES [SEED]]"""

import math
import random
import subprocess
import sys
from fractions import Fraction

INTERVAL = 600
HOUR = 3600
DAY = 86400
INACTIVE, ACTIVE, ACKNOWLEDGED = 0, 1, 2
ORIGIN = 739000 * DAY  # a midnight in 2025 counted from 0001-01-01


def floor_to(t, step):
    return t // step * step


def model(period, events, stale_hours, fleeting):
    """The figures as the definitions say them; `events` in timeline order."""
    out = {}
    alarms = [t for t, _, kind in events if kind == ACTIVE]
    if period is None:
        return {"daily": [], "daily_average_per_10min": None, "daily_peak_mean": None,
                "longest_silence": None, "average_per_day": None, "hours_over_30": None,
                "percent_hours_over_30": None, "fleeting": [], "fleeting_episodes": 0,
                "stale_most_in_a_day": None}
    start, end = period
    n = (end - start) // INTERVAL
    intervals = list(range(start, end, INTERVAL))

    # Daily: each calendar day holding an interval of the period.
    days = sorted({floor_to(i, DAY) for i in intervals})
    daily = []
    for day in days:
        mine = [i for i in intervals if day <= i < day + DAY]
        counts = [sum(1 for t in alarms if i <= t < i + INTERVAL) for i in mine]
        daily.append([day, len(mine), sum(counts), sum(counts) / len(mine), max(counts)])
    whole = [d for d in daily if d[1] == 144]
    out["daily"] = daily
    out["daily_average_per_10min"] = sum(d[3] for d in whole) / len(whole) if whole else None
    out["daily_peak_mean"] = sum(d[4] for d in whole) / len(whole) if whole else None

    # Longest silence: the first of the longest stretches between the edges and the events.
    times = [t for t, _, _ in events]
    marks = [start] + times + [end]
    stretches = [(marks[i], marks[i + 1]) for i in range(len(marks) - 1)]
    longest = max(stretches, key=lambda s: (s[1] - s[0], -s[0]))
    out["longest_silence"] = [longest[0], longest[1], longest[1] - longest[0]]

    out["average_per_day"] = 144 * len(alarms) / n
    hours = list(range(floor_to(start, HOUR), floor_to(end - 1, HOUR) + 1, HOUR))
    busy = sum(1 for h in hours if sum(1 for t in alarms if h <= t < h + HOUR) > 30)
    out["hours_over_30"] = busy
    out["percent_hours_over_30"] = busy / len(hours) * 100

    # Episodes, each with the indices of its alarm and of its INACTIVE in the timeline.
    episodes = []  # [tag, start index, end index or None]
    open_by_tag = {}
    for index, (t, tag, kind) in enumerate(events):
        if kind == ACTIVE and tag not in open_by_tag:
            open_by_tag[tag] = [tag, index, None]
            episodes.append(open_by_tag[tag])
        elif kind == INACTIVE and tag in open_by_tag:
            open_by_tag.pop(tag)[2] = index
    last_time = events[-1][0] if events else None

    fleeting_by_tag = {}
    for tag, first, last in episodes:
        if last is None or events[last][0] - events[first][0] > fleeting:
            continue
        if any(events[k][1] == tag and events[k][2] == ACKNOWLEDGED for k in range(first + 1, last)):
            continue
        fleeting_by_tag[tag] = fleeting_by_tag.get(tag, 0) + 1
    out["fleeting"] = [[tag, count] for tag, count in sorted(fleeting_by_tag.items(), key=lambda x: (-x[1], x[0]))]
    out["fleeting_episodes"] = sum(fleeting_by_tag.values())

    # Stale at moment t: t - start > S and t not after the end; judged at the
    # moments where that can change and between them, within each day.
    s = stale_hours * HOUR
    most = 0
    for day in days:
        count = 0
        for tag, first, last in episodes:
            begin = events[first][0]
            finish = events[last][0] if last is not None else last_time
            points = sorted({Fraction(day), Fraction(day + DAY), begin + s, Fraction(finish)})
            points = [p for p in points if day <= p <= day + DAY]
            moments = points + [(a + b) / 2 for a, b in zip(points, points[1:])]
            if any(day <= m < day + DAY and m - begin > s and m <= finish for m in moments):
                count += 1
        most = max(most, count)
    out["stale_most_in_a_day"] = most
    return out


def random_case(rng):
    """A timeline and its period, settings."""
    days = rng.randint(1, 3)
    base = ORIGIN + rng.randint(0, 3) * DAY
    tags = rng.randint(1, 6)
    events = []

    grid = rng.random() < 0.15  # times on a coarse grid: equal stretches between them

    def moment():
        if grid:
            return base + rng.randint(0, days * 48) * 1800
        pick = rng.random()
        if pick < 0.25:  # about a midnight
            return base + rng.randint(0, days) * DAY + rng.randint(-3, 3)
        if pick < 0.4:  # about an hour start
            return base + rng.randint(0, days * 24) * HOUR + rng.randint(-2, 2)
        return base + rng.randint(0, days * DAY)

    stale_hours = Fraction(rng.randint(1, 240), rng.choice([1, 4, 10, 40]))
    fleeting = rng.choice([1, 2, 5, 10, 10, 12])
    if rng.random() < 0.3:  # an episode turning stale about a midnight, ending about it
        midnight = base + rng.randint(1, days) * DAY
        begin = midnight - math.floor(stale_hours * HOUR) + rng.randint(-2, 1)
        tag = rng.randrange(tags)
        events.append((begin, tag, ACTIVE))
        if rng.random() < 0.8:
            events.append((midnight + rng.randint(-2, 2), tag, INACTIVE))
    for _ in range(rng.randint(0, 60) if rng.random() < 0.95 else 0):
        t = moment()
        kind = rng.choice([ACTIVE, ACTIVE, INACTIVE, INACTIVE, ACKNOWLEDGED])
        tag = rng.randrange(tags)
        events.append((t, tag, kind))
        if rng.random() < 0.3:  # a short episode, perhaps acknowledged inside
            length = rng.randint(0, 14)
            events.append((t, tag, ACTIVE))
            if rng.random() < 0.3:
                events.append((t + rng.randint(0, length), tag, ACKNOWLEDGED))
            events.append((t + length, tag, INACTIVE))
    if rng.random() < 0.3:  # a busy hour about 30 alarms
        hour = base + rng.randint(0, days * 24 - 1) * HOUR
        for _ in range(rng.randint(28, 33)):
            events.append((hour + rng.randint(0, HOUR - 1), rng.randrange(tags), ACTIVE))
    # In time order, equal times in the order made (the scan's order).
    events.sort(key=lambda e: e[0])

    if events:
        start = floor_to(events[0][0], INTERVAL)
        end = floor_to(events[-1][0], INTERVAL) + INTERVAL
    else:
        start = end = None
    # A period wider than the events: a range, or the whole report's period.
    if rng.random() < 0.4 or (not events and rng.random() < 0.5):
        start = floor_to(min(start if start is not None else base + DAY, base + rng.randint(-DAY, DAY)), INTERVAL)
        end = max(end if end is not None else start + INTERVAL, start + INTERVAL * rng.randint(1, 500))
        end = floor_to(end + INTERVAL - 1, INTERVAL)
    period = None if start is None else (start, end)
    return period, events, stale_hours, fleeting


def same(a, b):
    if isinstance(a, float) or isinstance(b, float):
        return a is not None and b is not None and math.isclose(a, b, rel_tol=1e-12, abs_tol=1e-12)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def main():
    import json
    dump = sys.argv[1]
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 1500
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261219
    rng = random.Random(seed)
    made = [random_case(rng) for _ in range(cases)]
    text = []
    for period, events, stale_hours, fleeting in made:
        text.append("period none" if period is None else "period %d %d" % period)
        text.append("stale %d" % math.floor(stale_hours * HOUR))
        text.append("fleeting %d" % fleeting)
        text.extend("e %d %d %d" % e for e in events)
        text.append("end")
    run = subprocess.run([dump], input="\n".join(text) + "\n", capture_output=True, text=True, check=True)
    lines = run.stdout.splitlines()
    if len(lines) != cases:
        sys.exit("period_figures_dump gave %d results for %d cases" % (len(lines), cases))
    wrong = 0
    for number, (case, line) in enumerate(zip(made, lines)):
        got = json.loads(line)
        want = model(*case)
        for key, value in want.items():
            if not same(got.get(key), value):
                wrong += 1
                if wrong <= 5:
                    period, events, stale_hours, fleeting = case
                    print("case %d, %s: library %r, model %r\n  period %r, S %s h, L %d, events %r"
                          % (number, key, got.get(key), value, period, stale_hours, fleeting, events))
    covered = {
        "stale days": sum(1 for line in lines if json.loads(line)["stale_most_in_a_day"]),
        "fleeting": sum(1 for line in lines if json.loads(line)["fleeting_episodes"]),
        "hours over 30": sum(1 for line in lines if json.loads(line)["hours_over_30"]),
        "whole days": sum(1 for line in lines if json.loads(line)["daily_peak_mean"] is not None),
        "no period": sum(1 for case in made if case[0] is None),
        "no event": sum(1 for case in made if case[0] is not None and not case[1]),
    }
    print("%d timelines; with %s" % (cases, ", ".join("%s %d" % kv for kv in covered.items())))
    if wrong:
        sys.exit("%d figures differ from the model" % wrong)
    if min(covered.values()) == 0:
        sys.exit("the random timelines missed a kind of case: %r" % covered)


if __name__ == "__main__":
    main()
