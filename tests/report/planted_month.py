# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""A generated month of logs with planted alarms that come together, shared
by the kpi's test against the model (related_kpi_reference.py) and the page
in the browser (browser_test.py): two transmitters that alarm within 2 s of
each other, a chain of three a second apart, a pump trip and the low flow
20 to 40 s behind it, a tag 30 s before another that also comes alone, a
chattering tag, a crowded burst, names that are not UTF-8, and the same
upset flooding on days 5, 15 and 25 among other floods."""

import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kpi_reference as kpi  # noqa: E402

START = kpi.seconds(datetime.datetime(2026, 3, 1))
DAY = 86400
REDUNDANT = [b"PT_101A", b"PT_101B"]
CHAIN = [b"LT_301", b"LT_302", b"LT_303"]
TRIP, LOW = b"P_201_TRIP", b"FL_201_LOW"
BEFORE, AFTER = b"TT_401", b"TT_402"
UPSET = [b"UPSET_%02d" % i for i in range(14)]


def planted_month(rng):
    """Files of a month as {name: [(head, kind, tag, time)]}, as kpi_reference writes them."""
    noise = [b"TAG_%02d" % i for i in range(50)] + [b"VALVE \xff", b"CAF\xc3\xa9"]
    events = []
    for _ in range(6000):  # background: alarms, returns and acknowledgements of many tags
        events.append((START + rng.randrange(30 * DAY), rng.choice("AAAIK"), rng.choice(noise)))
    for _ in range(40):  # two transmitters on one line, either first, 0 to 2 s apart
        t = START + rng.randrange(30 * DAY - 600)
        first, second = rng.sample(REDUNDANT, 2)
        events += [(t, "A", first), (t + rng.randrange(3), "A", second), (t + 300, "I", first)]
    for _ in range(25):  # a chain of three level switches, a second apart
        t = START + rng.randrange(30 * DAY - 600)
        events += [(t + i, "A", tag) for i, tag in enumerate(CHAIN)]
    for _ in range(30):  # a pump trip and the low flow behind it; the low flow also alone
        t = START + rng.randrange(30 * DAY - 600)
        events += [(t, "A", TRIP), (t + rng.randrange(20, 41), "A", LOW), (t + 200, "K", TRIP)]
    for _ in range(8):
        events.append((START + rng.randrange(30 * DAY), "A", LOW))
    for _ in range(20):  # one comes 30 s before the other, which also comes alone
        t = START + rng.randrange(30 * DAY - 600)
        events += [(t, "A", BEFORE), (t + 30, "A", AFTER)]
    for _ in range(20):
        events.append((START + rng.randrange(30 * DAY), "A", AFTER))
    for day in (3, 11, 17, 24):  # chattering: kept once a minute
        t = START + day * DAY + 5000
        events += [(t + 20 * i, "A", b"TAG_07") for i in range(8)]
    # The same upset three times (days 5, 15, 25), other floods between, and a crowded burst.
    for day in (5, 15, 25):
        t = START + day * DAY + 40000
        for i in range(60):
            events.append((t + rng.randrange(1200), "A", UPSET[i % len(UPSET)] if i % 20 else rng.choice(noise)))
    for day in (9, 20):
        t = START + day * DAY + 20000
        for i in range(45):
            events.append((t + rng.randrange(1200), "A", rng.choice(noise[:30])))
    t = START + 27 * DAY + 7000
    for i in range(40):
        events.append((t + rng.randrange(20), "A", rng.choice(noise)))
    events.sort(key=lambda e: e[0])
    files = {}
    for day in range(30):
        files[b"2026-03-%02d.log" % (day + 1)] = [(kpi.head(t, rng.randrange(3)), kind, tag, t)
                                                 for t, kind, tag in events if (t - START) // DAY == day]
    return files
