# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Compares tavrix-report --format kpi with the alarm-rate figures computed
here, straight from their definitions and the slow way (every interval and
every hour walked, every window counted), on a generated month of logs whose
events this script knows as it writes them: several files, one of them with
entries earlier than the files listed before it, every time form, heads that
are no time, floods, chattering, stale and standing alarms, names that are
not UTF-8. Optionally saves the month as a folder for a look at the page.

Usage: kpi_reference.py TAVRIX_REPORT [KEEP_FOLDER]"""

import bisect
import datetime
import json
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kpi_schema  # noqa: E402

EPOCH = datetime.datetime(1, 1, 1)
KINDS = {"A": b"ACTIVE", "I": b"INACTIVE", "K": b"ACKNOWLEDGED"}


def seconds(moment):
    return int((moment - EPOCH).total_seconds())


def text(t):
    return (EPOCH + datetime.timedelta(seconds=t)).strftime("%Y-%m-%dT%H:%M:%S")


def head(t, form):
    moment = EPOCH + datetime.timedelta(seconds=t)
    if form == 0:
        return moment.strftime("%Y-%m-%d %H:%M:%S").encode()
    if form == 1:
        return moment.strftime("%Y-%m-%dT%H:%M:%S").encode()
    return moment.strftime("%d.%m.%Y %H:%M:%S").encode()


def month(rng):
    """Files of a month as {name: [(head, kind, tag, time or None)]}."""
    start = seconds(datetime.datetime(2026, 2, 1))
    tags = [b"PUMP_%02d" % i for i in range(40)] + [b"VALVE \xff", b"CAF\xc3\xa9"]
    days = {}
    for day in range(28):
        events = []
        base = start + day * 86400
        for _ in range(rng.randrange(150, 300)):
            t = base + rng.randrange(86400)
            tag = tags[min(int(rng.expovariate(0.15)), len(tags) - 1)]
            events.append((t, rng.choice("AAAIIK"), tag))
        if day % 5 == 1:  # a flood: many alarms in a few intervals
            burst = base + rng.randrange(20000, 60000)
            for i in range(rng.randrange(40, 120)):
                events.append((burst + rng.randrange(1800), "A", rng.choice(tags[:12])))
        if day % 3 == 0:  # short episodes, some acknowledged inside: fleeting or not
            for _ in range(rng.randrange(1, 6)):
                t, tag, length = base + rng.randrange(86000), rng.choice(tags[20:28]), rng.randrange(0, 14)
                events.append((t, "A", tag))
                if rng.random() < 0.3:
                    events.append((t + rng.randrange(length + 1), "K", tag))
                events.append((t + length, "I", tag))
        if day % 4 == 2:  # a chattering tag
            t = base + rng.randrange(80000)
            for i in range(rng.randrange(2, 6)):
                events.append((t + 20 * i + rng.randrange(3), "A", tags[30 + day % 5]))
        events.sort(key=lambda e: e[0])  # stable: a short episode keeps its order within a second
        days[day] = events
    files = {}
    for day, events in days.items():
        lines = []
        for t, kind, tag in events:
            lines.append((head(t, rng.randrange(3)), kind, tag, t))
        if day % 7 == 3:
            lines.insert(len(lines) // 2, (b"2026-02-29 10:00:00", "A", tags[0], None))
            lines.insert(len(lines) // 3, (b"2026-02-10 24:00:00", "I", tags[1], None))
            lines.insert(len(lines) // 4, (b"no time in the head", "K", tags[2], None))
        files[b"day-%02d.log" % day] = lines
    # Late entries: a file listed last holds events of the first days.
    late = [(head(t, 0), kind, tag, t) for t, kind, tag in days[0][:30] + days[1][:30]]
    files[b"zz-late.LOG"] = late
    return files


def write(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, lines in files.items():
        with open(os.path.join(os.fsencode(folder), name), "wb") as f:
            for h, kind, tag, _ in lines:
                f.write(h + b" plc: " + KINDS[kind].title() + b" 12:00:07 " + tag + b"\r\n")
            f.write(b"2026-02-03 10:00:00 a line that is no event\n")


def name_fields(tag):
    try:
        return {"tag": tag.decode("utf-8")}
    except UnicodeDecodeError:
        # --encoding auto: a name that is not UTF-8 reads as Windows-1252.
        text = "".join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode("cp1252") for b in tag)
        return {"tag": text, "tag_hex": tag.hex()}


def listing(files):
    return sorted(files, key=lambda n: (n.lower(), n))


def reference(folders, flood_start=10, flood_end=5, chatter=3, stale_hours=24, start=None, stop=None, period=None,
              fleeting=10):
    """The kpi object of `folders` (one folder's files, or a list of them in
    the order given) without "sources"; over `period` (start, end) when given."""
    if isinstance(folders, dict):
        folders = [folders]
    scan = [line for files in folders for name in listing(files) for line in files[name]]  # scan order
    if start is not None or stop is not None:
        scan = [line for line in scan if line[3] is not None and (start is None or line[3] >= start)
                and (stop is None or line[3] < stop)]
    table = {}
    for _, kind, tag, _ in scan:
        table.setdefault(tag, {"I": 0, "A": 0, "K": 0})[kind] += 1
    position = {tag: i for i, tag in enumerate(table)}
    timeline = sorted([(t, i, kind, tag) for i, (_, kind, tag, t) in enumerate(scan) if t is not None])
    active = sorted((c["A"] for c in table.values()), reverse=True)
    out = {"events": {"timed": len(timeline), "untimed": len(scan) - len(timeline)},
           "top10_share_percent": sum(active[:10]) / sum(active) * 100 if sum(active) else None}
    if period is None:
        first, last = timeline[0][0], timeline[-1][0]
        p0 = (first if start is None else start) // 600 * 600
        p1 = (last if stop is None else stop - 1) // 600 * 600 + 600
    else:
        p0, p1 = period
        last = timeline[-1][0] if timeline else None
    n = (p1 - p0) // 600
    alarms = [e for e in timeline if e[2] == "A"]
    per = [0] * n
    tags_in = [[] for _ in range(n)]
    for t, _, _, tag in alarms:
        per[(t - p0) // 600] += 1
        tags_in[(t - p0) // 600].append(tag)
    peak = max(per) if per else 0
    out["period"] = {"start": text(p0), "end": text(p1), "intervals": n}
    out["alarms"] = len(alarms)
    out["average_per_10min"] = len(alarms) / n
    out["average_per_hour"] = 6 * len(alarms) / n
    out["peak_10min"] = {"start": text(p0 + 600 * per.index(peak)), "alarms": peak}
    out["intervals_over_threshold"] = sum(1 for c in per if c > flood_start)
    out["percent_intervals_over_threshold"] = out["intervals_over_threshold"] / n * 100
    floods, running = [], None
    for i, c in enumerate(per):
        if running is not None and c < flood_end:
            floods.append(running)
            running = None
        if running is None and c > flood_start:
            running = []
        if running is not None:
            running.append(i)
    if running is not None:
        floods.append(running)
    out["floods"] = []
    flood_sets = []
    for f in floods:
        counts = {}
        for i in f:
            for tag in tags_in[i]:
                counts[tag] = counts.get(tag, 0) + 1
        top = sorted(counts.items(), key=lambda kv: (-kv[1], position[kv[0]]))[:5]
        # The flood's tag set, and the earlier flood with the highest Jaccard index (the earliest on a tie).
        members = {tag for i in f for tag in tags_in[i]}
        like, best = None, None  # best: (shared, union) of the flood most like it so far
        for g, other in enumerate(flood_sets):
            shared, union = len(members & other), len(members | other)
            if shared and (best is None or shared * best[1] > best[0] * union):
                best, like = (shared, union), {"flood": g, "jaccard": shared / union}
        flood_sets.append(members)
        out["floods"].append({"start": text(p0 + 600 * f[0]), "end": text(p0 + 600 * f[-1] + 600),
                              "intervals": len(f), "alarms": sum(per[i] for i in f),
                              "peak": max(per[i] for i in f),
                              "top": [dict(name_fields(tag), alarms=c) for tag, c in top],
                              "tags": len(members), "like": like})
    out["percent_time_in_flood"] = sum(len(f) for f in floods) / n * 100
    chat = []
    for tag in table:
        times = [t for t, _, kind, g in timeline if g == tag and kind == "A"]
        if not times:
            continue
        most = max(bisect.bisect_left(times, t + 60) - bisect.bisect_left(times, t) for t in times)
        if most >= chatter:
            chat.append((-most, -len(times), position[tag], tag, most, len(times)))
    out["chattering"] = [dict(name_fields(c[3]), most_in_60s=c[4], alarms=c[5]) for c in sorted(chat)]
    since, waiting, stale, delays, unacked = {}, {}, [], [], 0
    for t, _, kind, tag in timeline:
        if kind == "A":
            since.setdefault(tag, t)
            if tag in waiting:
                unacked += 1
            waiting[tag] = t
        elif kind == "I" and tag in since:
            if t - since[tag] > stale_hours * 3600:
                stale.append((since[tag], position[tag], tag, t))
            del since[tag]
        elif kind == "K" and tag in waiting:
            delays.append(t - waiting.pop(tag))
    unacked += len(waiting)
    for tag, s in since.items():
        if last - s > stale_hours * 3600:
            stale.append((s, position[tag], tag, None))
    out["stale"] = [dict(name_fields(tag), start=text(s), end=None if e is None else text(e),
                         hours=((e if e is not None else last) - s) / 3600) for s, _, tag, e in sorted(stale)]
    out["standing"] = [dict(name_fields(tag), since=text(s))
                       for s, _, tag in sorted((s, position[tag], tag) for tag, s in since.items())]
    delays.sort()

    def rank(p):
        return float(delays[max(1, math.ceil(p * len(delays))) - 1]) if delays else None
    out["acknowledgement"] = {"alarms": len(alarms), "acknowledged": len(delays), "unacknowledged": unacked,
                              "median_seconds": rank(0.5), "p90_seconds": rank(0.9)}
    h0, h1 = p0 // 3600 * 3600, (p1 - 1) // 3600 * 3600
    out["hourly"] = [{"start": text(h), "alarms": sum(1 for a in alarms if h <= a[0] < h + 3600)}
                     for h in range(h0, h1 + 1, 3600)]

    # The hand-out's figures, after every other key.
    out["average_per_day"] = 144 * len(alarms) / n
    out["hours_over_30"] = sum(1 for h in out["hourly"] if h["alarms"] > 30)
    out["percent_hours_over_30"] = out["hours_over_30"] / len(out["hourly"]) * 100
    episodes, opened = [], {}  # [tag, start, end or None, acknowledged inside]
    for t, _, kind, tag in timeline:
        if kind == "A" and tag not in opened:
            opened[tag] = [tag, t, None, False]
            episodes.append(opened[tag])
        elif kind == "K" and tag in opened:
            opened[tag][3] = True
        elif kind == "I" and tag in opened:
            opened.pop(tag)[2] = t
    short = {}
    for tag, s, e, acked in episodes:
        if e is not None and e - s <= fleeting and not acked:
            short[tag] = short.get(tag, 0) + 1
    out["fleeting"] = [dict(name_fields(tag), episodes=c)
                       for tag, c in sorted(short.items(), key=lambda kv: (-kv[1], position[kv[0]]))]
    out["fleeting_episodes"] = sum(short.values())
    # Stale at t: t - start > S and t not after the end (an open one's: the
    # last timed event); counted for each calendar day holding an interval.
    limit = stale_hours * 3600
    most = 0
    for day in range(p0 // 86400 * 86400, p1, 86400):
        most = max(most, sum(1 for _, s, e, _ in episodes
                             if s + limit < day + 86400 and (last if e is None else e) >= day
                             and (last if e is None else e) > s + limit))
    out["stale_most_in_a_day"] = most
    out.update(day_by_day([t for t, _, _, _ in timeline], [a[0] for a in alarms], p0, p1))
    return out


def day_by_day(times, alarm_times, p0, p1):
    """The day-by-day keys, straight from their definitions: every interval of
    the period walked, every gap between two timed events measured."""
    per = {}
    for t in alarm_times:
        per[t // 600 * 600] = per.get(t // 600 * 600, 0) + 1
    days = []
    for i in range(p0, p1, 600):
        date = (EPOCH + datetime.timedelta(seconds=i)).strftime("%Y-%m-%d")
        if not days or days[-1]["date"] != date:
            days.append({"date": date, "intervals": 0, "alarms": 0, "peak": 0})
        day = days[-1]
        day["intervals"] += 1
        day["alarms"] += per.get(i, 0)
        day["peak"] = max(day["peak"], per.get(i, 0))
    daily = [{"date": d["date"], "intervals": d["intervals"], "alarms": d["alarms"],
              "average_per_10min": d["alarms"] / d["intervals"], "peak": d["peak"]} for d in days]
    whole = [d for d in daily if d["intervals"] == 144]
    edges = [p0] + sorted(times) + [p1]
    gaps = [(edges[i + 1] - edges[i], -i) for i in range(len(edges) - 1)]
    length, at = max(gaps)  # the longest, the earliest of equals
    return {"daily": daily,
            "daily_average_per_10min": sum(d["average_per_10min"] for d in whole) / len(whole) if whole else None,
            "daily_peak_mean": sum(d["peak"] for d in whole) / len(whole) if whole else None,
            "longest_silence": {"start": text(edges[-at]), "end": text(edges[-at + 1]), "seconds": length}}


def without_related(document):
    """The kpi object without "related", here and in each source's object: the
    alarms that come together are held to their own model
    (related_kpi_reference.py)."""
    assert "related" in document, list(document)
    out = {k: v for k, v in document.items() if k != "related"}
    if "sources" in out:
        out["sources"] = [without_related(source) for source in out["sources"]]
    return out


def with_sources(folders, names, **settings):
    """The kpi object of `folders` together, with "sources": each folder's
    own object (the model of it alone) over the period of all."""
    out = reference(folders, **settings)
    period = (seconds_of(out["period"]["start"]), seconds_of(out["period"]["end"]))
    out["sources"] = []
    for name, files in zip(names, folders):
        source = {"source": name}
        source.update(reference(files, period=period, **settings))
        out["sources"].append(source)
    return out


def seconds_of(t):
    return seconds(datetime.datetime.strptime(t, "%Y-%m-%dT%H:%M:%S"))


def same(a, b, where="kpi"):
    if isinstance(a, float) or isinstance(b, float):
        assert type(a) is float and type(b) is float and math.isclose(a, b, rel_tol=1e-12), (where, a, b)
    elif isinstance(a, dict):
        assert list(a) == list(b), (where, list(a), list(b))
        for key in a:
            same(a[key], b[key], f"{where}.{key}")
    elif isinstance(a, list):
        assert len(a) == len(b), (where, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            same(x, y, f"{where}[{i}]")
    else:
        assert a == b, (where, a, b)


# Hand-made cases: (what, events as (time, kind, tag), options, the figures
# they must give). Times are 2026-03-DD HH:MM:SS; a day is 2026-03-02.
def at(day, clock):
    return seconds(datetime.datetime(2026, 3, day, *map(int, clock.split(":"))))


def busy_hour(n):
    return [(at(2, "10:00:00") + i * 100, "A", b"T%d" % (i % 7)) for i in range(n)] + \
        [(at(2, "00:00:05"), "I", b"X"), (at(2, "23:59:50"), "I", b"X")]


def short_episode(length, ack=False):
    base = at(2, "08:00:00")
    events = [(base, "A", b"P")] + ([(base + length // 2, "K", b"P")] if ack else []) + [(base + length, "I", b"P")]
    return events


def alarms_a_day(n):
    # One whole day: its first and last minute hold an event.
    return [(at(2, "00:00:00") + i * 570, "A", b"D%d" % (i % 9)) for i in range(n)] + [(at(2, "23:59:59"), "I", b"X")]


HAND_MADE = [
    ("an hour of exactly 30 alarms is not over 30", busy_hour(30), [], {"hours_over_30": 0}),
    ("an hour of 31 alarms is", busy_hour(31), [], {"hours_over_30": 1, "percent_hours_over_30": 100 / 24}),
    ("an episode of L - 1 seconds is fleeting", short_episode(9), [], {"fleeting_episodes": 1}),
    ("one of L seconds too", short_episode(10), [], {"fleeting_episodes": 1, "fleeting": [{"tag": "P", "episodes": 1}]}),
    ("one of L + 1 seconds is not", short_episode(11), [], {"fleeting_episodes": 0, "fleeting": []}),
    ("--fleeting-seconds 11 takes it", short_episode(11), ["--fleeting-seconds", "11"], {"fleeting_episodes": 1}),
    ("an acknowledgement inside makes it no fleeting alarm", short_episode(4, ack=True), [], {"fleeting_episodes": 0}),
    ("150 alarms a day", alarms_a_day(150), [], {"average_per_day": 150.0}),
    ("151 alarms a day", alarms_a_day(151), [], {"average_per_day": 151.0}),
    ("stale one second before midnight counts on that day",
     [(at(1, "23:59:58"), "A", b"LATE"), (at(1, "00:00:00"), "A", b"EARLY"), (at(2, "12:00:00"), "I", b"EARLY"),
      (at(3, "00:10:00"), "I", b"LATE")], [], {"stale_most_in_a_day": 2}),
    ("an episode that ends exactly S hours after its start is never stale",
     [(at(1, "06:00:00"), "A", b"S"), (at(2, "06:00:00"), "I", b"S")], [], {"stale_most_in_a_day": 0, "stale": []}),
    ("an open episode is stale up to the last event",
     [(at(1, "00:00:10"), "A", b"OPEN"), (at(2, "00:00:11"), "K", b"OTHER")], [], {"stale_most_in_a_day": 1}),
    ("and not when the last event is exactly S hours after it",
     [(at(1, "00:00:10"), "A", b"OPEN"), (at(2, "00:00:10"), "K", b"OTHER")], [], {"stale_most_in_a_day": 0}),
    ("fleeting ties in a range go by the range's order",
     [(at(1, "01:00:00"), "A", b"FIRST"), (at(1, "01:00:01"), "I", b"FIRST"),
      (at(2, "01:00:00"), "A", b"B"), (at(2, "01:00:01"), "I", b"B"),
      (at(2, "02:00:00"), "A", b"FIRST"), (at(2, "02:00:01"), "I", b"FIRST")],
     ["--from", "2026-03-02"], {"fleeting": [{"tag": "B", "episodes": 1}, {"tag": "FIRST", "episodes": 1}]}),
]


def hand_made(report, tmp):
    """Each hand-made case through tavrix-report, against its figures and the model."""
    for number, (what, events, options, want) in enumerate(HAND_MADE):
        folder = os.path.join(tmp, "case-%d" % number)
        # Listed in time order but written into one file in the order given
        # (the scan's order), as a log would hold late entries.
        files = {b"a.log": [(head(t, 0), kind, tag, t) for t, kind, tag in events]}
        write(folder, {name: lines for name, lines in files.items()})
        done = subprocess.run([report, "--format", "kpi", *options, folder], capture_output=True, timeout=60)
        assert done.returncode == 0, (what, done.stderr)
        got = json.loads(done.stdout)
        kpi_schema.check(got, what)
        for key, value in want.items():
            same(got[key], value, f"{what}: {key}")
        settings = {}
        if "--fleeting-seconds" in options:
            settings["fleeting"] = int(options[options.index("--fleeting-seconds") + 1])
        if "--from" in options:
            settings["start"] = seconds(datetime.datetime.fromisoformat(options[options.index("--from") + 1]))
        model = reference(files, **settings)
        for key, value in want.items():
            same(model[key], value, f"{what}: the model's {key}")
        got = without_related(got)
        del got["sources"]  # one source: the object again, checked by the generated months
        same(got, model, f"{what}: the whole kpi")


def main():
    report = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        hand_made(report, tmp)
    print(f"{len(HAND_MADE)} hand-made cases give their figures")
    for seed in (1, 2, 3):
        files = month(random.Random(seed))
        with tempfile.TemporaryDirectory() as tmp:
            folder = sys.argv[2] if len(sys.argv) > 2 and seed == 1 else os.path.join(tmp, "month")
            write(folder, files)
            feb = seconds(datetime.datetime(2026, 2, 1))
            for jobs, options, settings in (
                    ("1", [], {}),
                    ("4", [], {}),
                    ("3", ["--flood-start", "20", "--flood-end", "20", "--chatter", "2", "--stale-hours", "48"],
                     {"flood_start": 20, "flood_end": 20, "chatter": 2, "stale_hours": 48}),
                    ("2", ["--from", "2026-02-03 10:05", "--to", "2026-02-17T23:59:59"],
                     {"start": feb + 2 * 86400 + 36300, "stop": feb + 16 * 86400 + 86399}),
                    ("4", ["--from", "2026-02-10", "--flood-end", "1"],
                     {"start": feb + 9 * 86400, "flood_end": 1}),
                    ("1", ["--to", "2026-02-01T06:00"], {"stop": feb + 6 * 3600}),
                    ("3", ["--fleeting-seconds", "3", "--stale-hours", "30.5", "--from", "2026-02-05"],
                     {"fleeting": 3, "stale_hours": 30.5, "start": feb + 4 * 86400})):
                done = subprocess.run([report, "--format", "kpi", "-j", jobs, *options, folder],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                assert done.returncode == 0, done.stderr.decode(errors="replace")
                document = json.loads(done.stdout)
                kpi_schema.check(document, f"kpi {options}")
                same(without_related(document), with_sources([files], [folder], **settings), f"kpi {options}")
            # Three consoles of different periods, and a folder given twice;
            # then each log of one console a source of its own.
            names = sorted(files)
            consoles = [{n: files[n] for n in names[:10]}, {n: files[n] for n in names[10:20]},
                        {n: files[n] for n in names[20:]}]
            paths = [os.path.join(tmp, "console-%d" % i) for i in range(3)]
            for path, console in zip(paths, consoles):
                write(path, console)
            for options, settings in (([], {}), (["--from", "2026-02-05", "--stale-hours", "2"],
                                                 {"start": feb + 4 * 86400, "stale_hours": 2})):
                arguments = [*paths, paths[0] + "/"]
                done = subprocess.run([report, "--format", "kpi", "-j", "3", *options, *arguments],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                assert done.returncode == 0, done.stderr.decode(errors="replace")
                same(without_related(json.loads(done.stdout)), with_sources(consoles + consoles[:1], arguments, **settings),
                     f"kpi of consoles {options}")
            # Each log of console 1 a source of its own (two with events that have no time).
            logs = [{n: consoles[1][n]} for n in listing(consoles[1])]
            done = subprocess.run([report, "--format", "kpi", "--per-file", "-j", str(seed + 1), paths[1]],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            assert done.returncode == 0, done.stderr.decode(errors="replace")
            same(without_related(json.loads(done.stdout)), with_sources(logs, [paths[1] + "/" + n.decode() for n in listing(consoles[1])]),
                 "kpi --per-file")
    print("the kpi output of three generated months, with and without options, as one source, as three consoles "
          "and per log, is the one the definitions give")
    return 0


if __name__ == "__main__":
    sys.exit(main())
