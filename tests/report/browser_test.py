# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Renders report pages in a real browser, Debian's chromium in headless
mode, and checks the DOM that the browser built (--dump-dom): the rows the
page must have, every name read back byte for byte from what is shown, and no
element or event handler that a tag name could have injected. Saves a
screenshot of each page beside the build's tests.

Usage: browser_test.py TAVRIX_REPORT SAMPLE_FOLDER SCREENSHOT_DIR
Exits 77 (skipped) only when chromium is missing or cannot start."""

import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_fixtures as fx  # noqa: E402

SKIP = 77
# Elements and attributes that would run or fetch something.
ACTIVE_ELEMENTS = {"script", "img", "iframe", "object", "embed", "link", "audio", "video", "image", "use",
                   "foreignobject", "form", "input", "base", "meta-refresh"}


class Dom(html.parser.HTMLParser):
    """What the checks need of a serialised DOM: every element with its
    attributes, and the body rows of each table with an id, each cell as the
    exact bytes it stands for (byte marks and invisible-character marks
    turned back into their bytes)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.tables = {}
        self._table = None
        self._in_body = False
        self._row = None
        self._cell = None
        self._mark = None  # "x" or "e" while inside such a span
        self._mark_text = ""

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.elements.append((tag, attrs))
        if tag == "table" and "id" in attrs:
            self._table = self.tables.setdefault(attrs["id"], [])
        elif tag == "tbody" and self._table is not None:
            self._in_body = True
        elif tag == "tr" and self._in_body:
            self._row = []
        elif tag == "td" and self._row is not None:
            self._cell = b""
        elif tag == "span" and self._cell is not None and attrs.get("class") in ("x", "e"):
            self._mark = attrs["class"]
            self._mark_text = ""

    def handle_endtag(self, tag):
        if tag == "span" and self._mark is not None:
            if self._mark == "x":
                text = self._mark_text
                if text.startswith("\\x"):
                    self._cell += bytes([int(text[2:], 16)])
                else:
                    assert text.startswith("U+"), text
                    self._cell += chr(int(text[2:], 16)).encode()
            self._mark = None
        elif tag == "td" and self._cell is not None:
            self._row.append(self._cell)
            self._cell = None
        elif tag == "tr" and self._row is not None:
            self._table.append(self._row)
            self._row = None
        elif tag == "tbody":
            self._in_body = False
        elif tag == "table":
            self._table = None

    def handle_data(self, data):
        if self._mark is not None:
            self._mark_text += data
        elif self._cell is not None:
            self._cell += data.encode()


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def browse(browser, profile, *args):
    command = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
               f"--user-data-dir={profile}", *args]
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=180)


def render(browser, profile, page, screenshot):
    url = "file://" + page
    dumped = browse(browser, profile, "--dump-dom", url)
    assert dumped.returncode == 0, dumped.stderr.decode(errors="replace")[-2000:]
    shot = browse(browser, profile, "--window-size=1000,2600", f"--screenshot={screenshot}", url)
    assert shot.returncode == 0 and os.path.getsize(screenshot) > 0, shot.stderr.decode(errors="replace")[-2000:]
    dom = Dom()
    dom.feed(dumped.stdout.decode())
    return dom


def bars_in(dom, chart):
    """The bars of the chart with the id `chart` (charts are not nested)."""
    current, bars = None, 0
    for tag, attrs in dom.elements:
        if tag == "svg":
            current = attrs.get("id")
        elif tag == "rect" and attrs.get("class") == "bar" and current == chart:
            bars += 1
    return bars


def counts(row):
    return [int(cell.replace(b",", b"")) for cell in row]


def check_common(dom, records, top, charts=1):
    """What every page must show for the merged `records`."""
    tags = [e for e in dom.elements]
    for tag, attrs in tags:
        assert tag not in ACTIVE_ELEMENTS, f"injected element <{tag}>"
        for name in attrs:
            assert not name.startswith("on"), f"injected handler {name} on <{tag}>"
            assert "javascript:" not in (attrs[name] or "").lower(), f"javascript: URL on <{tag}>"
    assert sum(1 for tag, _ in tags if tag == "svg") == charts, "each chart once, nothing closed one early"

    # The full table: every record, in order, names exact.
    rows = dom.tables["all-tags"]
    assert len(rows) == len(records), (len(rows), len(records))
    for row, (name, inactive, active, acked) in zip(rows, records):
        assert row[1] == name, (row[1][:60], name[:60])
        assert counts(row[2:]) == [inactive, active, acked], (name[:60], row[2:])

    # The top list: the most ACTIVE first, ties in order of first appearance.
    ranked = sorted([r for r in records if r[2] > 0], key=lambda r: -r[2])[:top]
    top_rows = dom.tables["top-tags"]
    assert [row[1] for row in top_rows] == [r[0] for r in ranked]
    assert [counts([row[2]])[0] for row in top_rows] == [r[2] for r in ranked]
    bars = bars_in(dom, "pareto-chart")
    assert bars == min(len(ranked), 50), bars

    never = [r for r in records if r[2] > 0 and r[3] == 0]
    assert len(dom.tables.get("never-acknowledged-tags", [])) == min(len(never), 100)
    more = [r for r in records if r[2] > r[1]]
    assert len(dom.tables.get("more-active-tags", [])) == min(len(more), 100)


def shown_time(text):
    """A time of the kpi format as the page shows it: a space, no :00 seconds."""
    text = text.replace("T", " ")
    return text[:16] if text.endswith(":00") else text


def check_alarm_rate(dom, kpi):
    """The Alarm rate section shows the figures of the kpi output for the same sources."""
    ids = [attrs.get("id") for _, attrs in dom.elements]
    assert "alarm-rate" in ids, "the Alarm rate section"
    assert ids.index("alarm-rate") < ids.index("summary"), "above the other sections"
    if kpi["period"] is None:
        assert "alarm-rate-none" in ids
        return
    rows = {row[0].decode(): row[1:] for row in dom.tables["alarm-benchmarks"]}
    assert rows["Average alarms per 10 minutes"][0] == f"{kpi['average_per_10min']:.2f}".encode()
    assert rows["Average alarms per hour"][0] == f"{kpi['average_per_hour']:.2f}".encode()
    peak = kpi["peak_10min"]
    assert rows["Most alarms in one 10-minute interval"][0] == f"{peak['alarms']} ({shown_time(peak['start'])})".encode()
    assert rows["Most alarms in one 10-minute interval"][-1] == (b"within" if peak["alarms"] <= 10 else b"above")
    over = rows["10-minute intervals with more than 10 alarms"][0].decode()
    assert over == f"{kpi['percent_intervals_over_threshold']:.2f}\u00a0% ({kpi['intervals_over_threshold']})", over
    assert rows["Time in flood"][0].decode() == f"{kpi['percent_time_in_flood']:.2f}\u00a0%"
    assert rows["Time in flood"][-1] == (b"within" if kpi["percent_time_in_flood"] < 1 else b"above")
    assert rows["Chattering tags"][0] == str(len(kpi["chattering"])).encode()
    assert rows["Stale alarms"][0] == str(len(kpi["stale"])).encode()
    assert rows["Stale alarms"][-1] == (b"within" if len(kpi["stale"]) < 5 else b"above")

    floods = dom.tables.get("floods", [])
    assert len(floods) == min(len(kpi["floods"]), 100)
    for row, flood in zip(floods, kpi["floods"]):
        assert row[1:6] == [shown_time(flood["start"]).encode(), shown_time(flood["end"]).encode(),
                            str(flood["intervals"]).encode(), str(flood["alarms"]).encode(),
                            str(flood["peak"]).encode()], row
    for key, table in (("stale", "stale-alarms"), ("standing", "standing-alarms"), ("chattering", "chattering-tags")):
        shown = dom.tables.get(table, [])
        assert len(shown) == min(len(kpi[key]), 100), (key, len(shown))
        for row, item in zip(shown, kpi[key]):
            name = bytes.fromhex(item["tag_hex"]) if "tag_hex" in item else item["tag"].encode()
            assert row[1] == name, (key, row[1][:60], name[:60])
    for row, item in zip(dom.tables.get("stale-alarms", []), kpi["stale"]):
        assert row[4] == f"{item['hours']:.2f}".encode(), (row, item)
    ack = kpi["acknowledgement"]
    facts = [row[0] for row in dom.tables["acknowledgement"]]
    assert facts[:3] == [str(ack["alarms"]).encode(), str(ack["acknowledged"]).encode(),
                         str(ack["unacknowledged"]).encode()], facts
    if ack["median_seconds"] is not None:
        assert facts[3].split(b" s")[0].replace(b",", b"") == str(int(ack["median_seconds"])).encode(), facts

    hours = [h for h in kpi["hourly"] if h["alarms"] > 0]
    if len(kpi["hourly"]) <= 744:
        assert bars_in(dom, "alarm-rate-chart") == len(hours), (bars_in(dom, "alarm-rate-chart"), len(hours))
    assert bars_in(dom, "alarm-hour-chart") == len({int(h["start"][11:13]) for h in hours})


def main():
    report, sample, shots = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    browser = chromium()
    if browser is None:
        print("SKIP: chromium is not installed (scripts/install-deps.sh installs it)")
        return SKIP
    os.makedirs(shots, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        probe = browse(browser, profile, "--dump-dom", "about:blank")
        if probe.returncode != 0 or b"<html" not in probe.stdout:
            print("SKIP: chromium cannot start here:", probe.stderr.decode(errors="replace")[-500:])
            return SKIP

        # The sample folder.
        page = os.path.join(tmp, "plant.html")
        fx.run(report, sample, "-o", page)
        records = fx.parse_skv(fx.run(report, "--format", "skv", sample))
        dom = render(browser, profile, page, os.path.join(shots, "report-plant.png"))
        check_common(dom, records, 20, charts=3)
        check_alarm_rate(dom, json.loads(fx.run(report, "--format", "kpi", sample)))
        assert len(dom.tables["top-tags"]) == 20
        assert len(dom.tables["sources"]) == 1

        # Hostile names, with a short top list so the lists differ.
        hostile = os.path.join(tmp, "hostile")
        fx.write_hostile_folder(hostile)
        page = os.path.join(tmp, "hostile.html")
        fx.run(report, "--top", "12", hostile, "-o", page)
        records = fx.parse_skv(fx.run(report, "--format", "skv", hostile))
        assert len(records) == len(fx.HOSTILE_NAMES)
        dom = render(browser, profile, page, os.path.join(shots, "report-hostile.png"))
        check_common(dom, records, 12, charts=3)
        check_alarm_rate(dom, json.loads(fx.run(report, "--format", "kpi", hostile)))

        # Logs without a time: the section says so in one line, the rest is as before.
        untimed = os.path.join(tmp, "untimed")
        os.makedirs(untimed)
        with open(os.path.join(untimed, "a.log"), "wb") as f:
            f.write(b"".join(b"no time in the head ab: " + s + b" 12:00:07 T1\r\n"
                             for s in (b"ACTIVE", b"INACTIVE", b"ACTIVE")))
        page = os.path.join(tmp, "untimed.html")
        fx.run(report, untimed, "-o", page)
        dom = render(browser, profile, page, os.path.join(shots, "report-untimed.png"))
        check_common(dom, [(b"T1", 1, 2, 0)], 20, charts=1)
        check_alarm_rate(dom, json.loads(fx.run(report, "--format", "kpi", untimed)))
        assert sorted(r[0] for r in records) == sorted(
            re.sub(rb"[a-z]", lambda m: m.group(0).upper(), n) for n in fx.HOSTILE_NAMES)
    print(f"pages rendered by {browser}; screenshots in {shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
