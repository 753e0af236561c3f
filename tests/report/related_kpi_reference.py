# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Compares the kpi's "related" object and each flood's "tags" and "like" of
tavrix-report --format kpi with the model of related_reference.py (every
pair of activations looked at), on a generated month of logs with planted
alarms that come together: two transmitters that alarm within 2 s of each
other (redundant), a chain of three that does (one group), a pump trip and
the low flow 20 to 40 s behind it (follows), a tag that comes 30 s before
another, which also comes alone (follows one way, related the other), a chattering tag, a crowded burst, names that are not
UTF-8, and the same upset flooding three times among other floods. Run with
and without the options, on one and on several threads, and with a range
whose order of first appearance is not the month's. The planted ones must
be found, or the month tests less than it seems to. Optionally saves the
month as a folder, for a look at the page.

Usage: related_kpi_reference.py TAVRIX_REPORT [KEEP_FOLDER]"""

import datetime
import json
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kpi_reference as kpi  # noqa: E402
import related_reference as model  # noqa: E402  (exits 77 where scipy is missing)
from planted_month import (AFTER, BEFORE, CHAIN, DAY, LOW, REDUNDANT, START, TRIP,  # noqa: E402
                           planted_month)

def expected(files, w, m, k, start=None, stop=None, **thresholds):
    """The related object and the floods' (tags, like) that the model gives."""
    order = sorted(files, key=lambda n: (n.lower(), n))
    scan = [line for name in order for line in files[name]
            if line[3] is not None and (start is None or line[3] >= start) and (stop is None or line[3] < stop)]
    position = {}
    for _, _, tag, _ in scan:
        position.setdefault(tag, len(position))  # the range's order of first appearance
    names = list(position)
    timeline = sorted(((t, i, kind, tag) for i, (_, kind, tag, t) in enumerate(scan)), key=lambda e: (e[0], e[1]))
    events = [(t, position[tag], model.ACTIVE if kind == "A" else 0) for t, _, kind, tag in timeline]
    figures = kpi.reference(files, start=start, stop=stop, **thresholds)
    period = figures["period"]["intervals"] * 600
    floods = [(parse(f["start"]), parse(f["end"])) for f in figures["floods"]]
    want = model.related(events, len(names), period, w, m, k, floods)
    return names, want


def parse(text):
    return kpi.seconds(datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S"))


def compare(got, names, want, w, where):
    related = got["related"]
    tag = lambda i: kpi.name_fields(names[i])  # noqa: E731
    assert list(related) == ["window_seconds", "kept_activations", "crowded_activations", "pairs", "groups"], where
    assert related["window_seconds"] == w, where
    assert (related["kept_activations"], related["crowded_activations"]) == (want["kept"], want["crowded"]), \
        (where, related["kept_activations"], related["crowded_activations"], want["kept"], want["crowded"])
    pairs = related["pairs"]
    assert len(pairs) == len(want["pairs"]), (where, len(pairs), len(want["pairs"]))
    for i, (g, p) in enumerate(zip(pairs, want["pairs"])):
        at = f"{where}: pair {i}"
        assert g["first"] == tag(p["first"]) and g["then"] == tag(p["then"]), (at, g, p)
        assert g["together"] == p["together"] and g["median_lag_seconds"] == p["lag"] and g["kind"] == p["kind"], \
            (at, g, p)
        assert g["confidence"] == p["confidence"] and g["reverse_confidence"] == p["reverse"], (at, g, p)
        assert g["lift"] == p["lift"], (at, g, p)
        assert model.close(g["p_value"], p["p_value"], 1e-9), (at, g, p)
    assert related["groups"] == [[tag(t) for t in group] for group in want["groups"]], (where, related["groups"])
    got_floods = [(f["tags"], None if f["like"] is None else (f["like"]["flood"], f["like"]["jaccard"]))
                  for f in got["floods"]]
    assert got_floods == want["floods"], (where, got_floods, want["floods"])


def run(report, *args):
    done = subprocess.run([report, "--format", "kpi", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return json.loads(done.stdout)


def main():
    report = sys.argv[1]
    files = planted_month(random.Random(26))
    with tempfile.TemporaryDirectory() as tmp:
        folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(tmp, "month")
        kpi.write(folder, files)
        runs = {}
        for name, jobs, options, (w, m, k), settings in (
                ("default", "1", [], (60, 5, 1000), {}),
                ("threads", "4", [], (60, 5, 1000), {}),
                ("options", "3", ["--related-window", "30", "--related-min", "3", "--related-max-window", "12"],
                 (30, 3, 12), {}),
                ("floods", "2", ["--related-window", "5", "--flood-start", "8"], (5, 5, 1000), {"flood_start": 8}),
                # From the 10th, where the planted tags come first in another order than the month's.
                ("range", "4", ["--from", "2026-03-10 06:00", "--to", "2026-03-28"], (60, 5, 1000),
                 {"start": START + 9 * DAY + 6 * 3600, "stop": START + 27 * DAY})):
            got = run(report, "-j", jobs, *options, folder)
            names, want = expected(files, w, m, k, **settings)
            compare(got, names, want, w, f"kpi {options} -j {jobs}")
            runs[name] = got
        found = runs["default"]
        related = found["related"]
        kinds = {(p["first"]["tag"], p["then"]["tag"]): p["kind"] for p in related["pairs"]}
        groups = [[t["tag"] for t in g] for g in related["groups"]]
        assert [t.decode() for t in REDUNDANT] in [sorted(g) for g in groups], groups
        assert [t.decode() for t in CHAIN] in groups, groups
        assert kinds.get((TRIP.decode(), LOW.decode())) == "follows", kinds
        assert kinds.get((BEFORE.decode(), AFTER.decode())) == "follows", kinds
        assert kinds.get((AFTER.decode(), BEFORE.decode())) == "related", kinds
        assert runs["options"]["related"]["crowded_activations"] > 0, "no activation crowded at K of 12"
        likes = [f["like"] for f in found["floods"]]
        upsets = [i for i, f in enumerate(found["floods"]) if f["start"][8:10] in ("06", "16", "26")]  # days 5, 15, 25
        assert len(upsets) == 3 and all(likes[i]["flood"] in upsets and likes[i]["jaccard"] > 0.5
                                        for i in upsets[1:]), (upsets, likes)
    print(f"the kpi's related figures of a planted month are the model's: {len(related['pairs'])} pairs, "
          f"groups {groups}; floods like {likes}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
