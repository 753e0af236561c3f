# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Compares tavrix-report --format kpi with a baseline against a model of the
comparison written from its definitions: two generated months of logs (January
and February 2026), where the five tags with the most alarms in January are
gone in February, some tags are new in it and one keeps its rate. Each
period's object must be the one kpi_reference.py computes for that range
alone, and the one that --from and --to of that range give, byte for byte;
"change" the one of the model, its p-values those of scipy's binomtest
(two-sided) to 1e-9 absolute or 1e-6 relative. Optionally saves the two
months as a folder for a look at the page.

Usage: baseline_kpi_reference.py TAVRIX_REPORT [KEEP_FOLDER]
Exits 77 (skipped) where scipy is not installed."""

import datetime
import json
import math
import os
import random
import subprocess
import sys
import tempfile
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kpi_reference as ref  # noqa: E402


DAY = 86400
JAN = ref.seconds(datetime.datetime(2026, 1, 1))
FEB = ref.seconds(datetime.datetime(2026, 2, 1))
MAR = ref.seconds(datetime.datetime(2026, 3, 1))


def two_months(rng):
    """Files of January and February as kpi_reference's {name: [(head, kind, tag, time)]}:
    the top 5 of January removed in February, NEW_* tags only in February, STEADY at
    the same rate per day in both (31 alarms in January, 28 in February)."""
    tags = [b"FIC_%03d" % i for i in range(60)] + [b"VALVE \xff", b"CAF\xc3\xa9"]
    weights = [1.0 / (i + 1) ** 1.1 for i in range(len(tags))]
    files = {}
    for day in range(59):
        base = JAN + day * DAY
        february = base >= FEB
        events = []
        for _ in range(rng.randrange(150, 260)):
            tag = rng.choices(tags, weights)[0]
            if february and tag in tags[:5]:
                continue  # rationalised away
            t = base + rng.randrange(DAY)
            events.append((t, rng.choice("AAAIIK"), tag))
        events.append((base + 3600, "A", b"STEADY"))
        events.append((base + 3700, "I", b"STEADY"))
        if february:
            for i in range(rng.randrange(0, 4)):
                events.append((base + rng.randrange(DAY), "A", b"NEW_%d" % (day % 3)))
        if day % 6 == 2:  # a flood
            burst = base + rng.randrange(20000, 60000)
            for _ in range(rng.randrange(40, 100)):
                events.append((burst + rng.randrange(1800), "A", rng.choice(tags[5:17])))
        events.sort(key=lambda e: e[0])
        files[b"%s.log" % ref.text(base)[:10].encode()] = [(ref.head(t, rng.randrange(3)), k, g, t)
                                                             for t, k, g in events]
    return files


def comparison(files, base, current):
    """"change" of the definitions for the baseline range `base` and the current range `current`."""
    (b0, b1), (c0, c1) = base, current
    sb, sc = b1 - b0, c1 - c0
    kb = ref.reference(files, start=b0, stop=b1)
    kc = ref.reference(files, start=c0, stop=c1)
    order = sorted(files, key=lambda n: (n.lower(), n))
    scan = [line for name in order for line in files[name] if line[3] is not None]

    def alarms(lo, hi):
        counts = {}
        for _, kind, tag, t in scan:
            if lo <= t < hi:
                counts.setdefault(tag, 0)
                if kind == "A":
                    counts[tag] += 1
        return counts  # every tag with an event, in scan order
    ab, ac = alarms(b0, b1), alarms(c0, c1)
    first = list(ab) + [t for t in ac if t not in ab]
    rows = []
    for i, tag in enumerate(first):
        b, c = ab.get(tag, 0), ac.get(tag, 0)
        if b == 0 and c == 0:
            continue
        exact = c * sb - b * sc
        row = dict(ref.name_fields(tag))
        n = b + c
        p = binomtest(c, n, sc / (sb + sc), alternative="two-sided").pvalue
        row.update(baseline=b, current=c, baseline_per_day=b * DAY / sb, current_per_day=c * DAY / sc)
        row["change_per_day"] = row["current_per_day"] - row["baseline_per_day"]
        row["status"] = "new" if b == 0 else "gone" if c == 0 else "unchanged" if exact == 0 else "changed"
        row["p_value"] = min(1.0, float(p))
        row["significant"] = p < 0.05 and n >= 5
        rows.append((-abs(exact), i, exact, row))
    rows.sort(key=lambda r: (r[0], r[1]))
    falls = [-r[2] for r in rows if r[2] < 0]
    per_day = lambda key, f: [f(kb) * DAY / sb, f(kc) * DAY / sc]  # noqa: E731
    return kb, kc, {
        "baseline_days": sb / DAY, "current_days": sc / DAY,
        "per_day": {"alarms": per_day("alarms", lambda k: k["alarms"]),
                    "timed_events": per_day("timed", lambda k: k["events"]["timed"]),
                    "floods": per_day("floods", lambda k: len(k["floods"])),
                    "flood_intervals": per_day("fi", lambda k: sum(f["intervals"] for f in k["floods"])),
                    "stale": per_day("stale", lambda k: len(k["stale"])),
                    "unacknowledged": per_day("u", lambda k: k["acknowledgement"]["unacknowledged"])},
        "tags": [r[3] for r in rows],
        "improvement_share_top10_percent": sum(falls[:10]) / sum(falls) * 100 if falls else None}


def same_change(got, want):
    for tag_got, tag_want in zip(got["tags"], want["tags"]):
        p, q = tag_got["p_value"], tag_want["p_value"]
        assert abs(p - q) <= 1e-9 or abs(p - q) <= 1e-6 * q, (tag_got, q)
        tag_got["p_value"] = tag_want["p_value"]
    ref.same(got, want, "change")


def kpi(report, *args):
    done = subprocess.run([report, "--format", "kpi", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout.decode()


def when(t):
    return ref.text(t).replace("T", " ")


def main():
    global binomtest
    try:
        from scipy.stats import binomtest
    except ImportError:
        print("scipy is not installed (apt-get install python3-scipy): skipped")
        return 77
    warnings.simplefilter("ignore", RuntimeWarning)
    report = sys.argv[1]
    files = two_months(random.Random(25))
    checked = []
    with tempfile.TemporaryDirectory() as tmp:
        folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(tmp, "months")
        ref.write(folder, files)
        for jobs, base, current in (
                ("1", (JAN, FEB), (FEB, MAR)),                   # January against February: they touch
                ("4", (FEB, MAR), (JAN, FEB)),                   # the baseline after the current range
                ("3", (JAN + 3 * DAY, JAN + 10 * DAY), (FEB, MAR - DAY // 2)),  # 7 days against 27.5
                ("2", (JAN, JAN + 12 * DAY + 3 * 3600), (JAN + 20 * DAY, FEB + 3 * DAY + 1))):
            args = ["-j", jobs, "--from", when(current[0]), "--to", when(current[1]),
                    "--baseline-from", when(base[0]), "--baseline-to", when(base[1]), folder]
            text = kpi(report, *args)
            got = json.loads(text)
            kb, kc, change = comparison(files, base, current)
            assert list(got)[-2:] == ["baseline", "change"], list(got)
            # Every byte of the object without a baseline, then the two keys.
            alone = kpi(report, "-j", jobs, "--from", when(current[0]), "--to", when(current[1]), folder)
            assert text.startswith(alone[:-2] + ",\n\"baseline\":"), "the current figures differ"
            base_alone = kpi(report, "-j", jobs, "--from", when(base[0]), "--to", when(base[1]), folder)
            start = text.index("\"baseline\":") + len("\"baseline\":")
            # The baseline's object is the one its range alone gives, but for
            # "sources", which only the report's own range has.
            base_object = base_alone[:base_alone.index(",\n\"sources\":[")] + "}"
            assert text[start:start + len(base_object)] == base_object, "the baseline object differs"
            # The alarms that come together are checked against their own
            # model (related_kpi_reference.py); here each object without them.
            current_object = {k: got[k] for k in list(got)[:-2] if k != "sources"}
            baseline_object = dict(got["baseline"])
            for obj in (current_object, baseline_object):
                assert "related" in obj, list(obj)
                del obj["related"]
            ref.same(current_object, kc, "current")
            ref.same(baseline_object, kb, "baseline")
            same_change(got["change"], change)
            checked.append(len(change["tags"]))
        first = json.loads(kpi(report, "--from", "2026-02-01", "--to", "2026-03-01", "--baseline-from", "2026-01-01",
                               "--baseline-to", "2026-02-01", folder))["change"]["tags"]
        gone = [t["tag"] for t in first if t["status"] == "gone"]
        assert gone == ["FIC_%03d" % i for i in range(5)], gone  # the five removed, the most first
        assert all(t["significant"] for t in first[:5]), first[:5]
        steady = [t for t in first if t["tag"] == "STEADY"]
        assert steady[0]["status"] == "unchanged" and steady[0]["p_value"] == 1.0, steady
        assert {t["status"] for t in first} == {"new", "gone", "unchanged", "changed"}, first
    print("the comparison with a baseline of two generated months (%s tags) is the one the definitions give"
          % "/".join(map(str, checked)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
