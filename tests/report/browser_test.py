# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Renders report pages in a real browser, Debian's chromium in headless
mode, and checks the DOM that the browser built (--dump-dom): the rows the
page must have, every name read back byte for byte from what is shown, no
element or event handler that a tag name could have injected, a scope on
every header cell, a caption on every table, a title and a description on
the chart. Then measures the laid-out page at 1280 and 390 px: every tag
name visible (a box wider than zero that starts in the viewport and ends in
its table's scroll box), no page-wide sideways scrolling, no text running
out of its table cell, no chart label cut at the chart's edge, and the contrast of every text and chart line against
what is behind it, from the browser's computed styles. Saves screenshots of
each page at both widths and of its first printed A4 pages beside the
build's tests.

Usage: browser_test.py TAVRIX_REPORT SAMPLE_FOLDER SCREENSHOT_DIR
Exits 77 (skipped) only when chromium is missing or cannot start."""

import base64
import html.parser
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_fixtures as fx  # noqa: E402
import baseline_kpi_reference as two  # noqa: E402
import kpi_reference  # noqa: E402
import planted_month  # noqa: E402

SKIP = 77
VOID_ELEMENTS = {"meta", "br", "hr", "img", "input", "link", "col", "wbr", "area", "base", "source", "track", "embed"}
WIDTHS = (1280, 390)
# The smallest a chart's label may be drawn at any width, in CSS px.
SMALLEST_LABEL = 11
# The printed hand-out of a month: at most so many A4 pages.
MOST_PRINTED_PAGES = 8
# The page of two generated months, the second compared with the first.
BASELINE_PRINTED_PAGES = 10
# A name's box is at least this wide: some eight characters, never collapsed.
NARROWEST_NAME = 60
TEXT_CONTRAST = 4.5
LINE_CONTRAST = 3.0

# Measures the laid-out page; evaluated through the DevTools protocol, which
# the page's content security policy does not stop.
PROBE = r"""
(() => {
  const box = (r) => ({left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height});
  const colour = (text) => (text.match(/[\d.]+/g) || []).map(Number);
  // The first opaque background behind an element.
  const behind = (element) => {
    for (let e = element; e; e = e.parentElement) {
      if (e instanceof SVGElement && e.tagName !== "svg") continue;
      const c = colour(getComputedStyle(e).backgroundColor);
      if (c.length === 3 || (c.length === 4 && c[3] === 1)) return c.slice(0, 3);
    }
    return [255, 255, 255];
  };
  const result = {width: innerWidth, pageWidth: document.documentElement.scrollWidth, names: [], texts: [], lines: [], labels: []};
  for (const cell of document.querySelectorAll("td.name")) {
    const name = cell.querySelector(".nm");
    const scroll = cell.closest(".scroll") || cell.closest("table");  // a table may scroll by itself
    const s = scroll.getBoundingClientRect();
    result.names.push({table: cell.closest("table").id, text: name.textContent.slice(0, 40), box: box(name.getBoundingClientRect()),
                       scrollLeft: s.left, scrollEnd: s.left + scroll.scrollWidth});
  }
  // Cells whose text runs out of them, over their neighbours.
  result.overflowing = Array.from(document.querySelectorAll("td, th"))
    .filter((c) => c.scrollWidth > c.clientWidth + 1)
    .map((c) => ({table: c.closest("table").id, text: c.textContent.slice(0, 40), width: c.clientWidth, needs: c.scrollWidth}));
  // Every element that holds text of its own.
  for (const e of document.body.querySelectorAll("*")) {
    if (e.closest("title, desc")) continue;
    const own = Array.from(e.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim() !== "");
    if (!own) continue;
    const style = getComputedStyle(e);
    const svg = e instanceof SVGElement;
    result.texts.push({what: e.tagName.toLowerCase() + (e.className && !svg ? "." + e.className : ""),
                       text: e.textContent.trim().slice(0, 40), colour: colour(svg ? style.fill : style.color), behind: behind(e)});
  }
  for (const e of document.querySelectorAll("svg .bar, svg .cum, svg .dot, svg .axis, svg .ref")) {
    const style = getComputedStyle(e);
    const paint = e.classList.contains("cum") || e.tagName === "line" ? style.stroke : style.fill;
    result.lines.push({what: e.getAttribute("class"), colour: colour(paint), behind: behind(e)});
  }
  for (const svg of document.querySelectorAll("svg")) {
    const s = svg.getBoundingClientRect();
    for (const t of svg.querySelectorAll("text")) {
      // The size the label is drawn at: its font size through the chart's scale.
      const m = t.getScreenCTM();
      const size = parseFloat(getComputedStyle(t).fontSize) * Math.hypot(m.a, m.b);
      result.labels.push({text: t.textContent.slice(0, 40), box: box(t.getBoundingClientRect()), chart: box(s), size: size});
    }
  }
  return result;
})()
"""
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
        self.stack = []  # open elements, for what holds what
        self.headers_without_scope = []
        self.tables_without_caption = []
        self.chart_children = []  # the element names directly inside each <svg>
        self.texts = {}  # the text of each paragraph with an id

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.elements.append((tag, attrs))
        parent = self.stack[-1] if self.stack else None
        if parent and parent[0] == "table" and tag != "caption" and not parent[2]:
            self.tables_without_caption.append(parent[1].get("id"))
        if parent and parent[0] == "table":
            parent[2] = True  # its first child has been seen
        if parent and parent[0] == "svg":
            self.chart_children.append(tag)
        if tag == "th" and attrs.get("scope") not in ("col", "row"):
            self.headers_without_scope.append(attrs)
        if tag not in VOID_ELEMENTS:
            self.stack.append([tag, attrs, False])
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
        while self.stack:
            if self.stack.pop()[0] == tag:
                break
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
        for tag, attrs, _ in self.stack:
            if tag == "p" and "id" in attrs:
                self.texts[attrs["id"]] = self.texts.get(attrs["id"], "") + data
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


# Chromium will not start as root with its sandbox on; a user keeps it.
SANDBOX = ["--no-sandbox"] if hasattr(os, "geteuid") and os.geteuid() == 0 else []


def browse(browser, profile, *args):
    command = [browser, "--headless", *SANDBOX, "--disable-gpu", "--hide-scrollbars",
               f"--user-data-dir={profile}", *args]
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=180)


def dump(browser, profile, url, *args):
    dumped = browse(browser, profile, *args, "--dump-dom", url)
    assert dumped.returncode == 0, dumped.stderr.decode(errors="replace")[-2000:]
    dom = Dom()
    dom.feed(dumped.stdout.decode())
    return dom


class DevTools:
    """Chromium driven through the DevTools protocol on a pipe
    (--remote-debugging-pipe: commands in on fd 3, answers out on fd 4, each a
    JSON text ended by NUL): one page, sized as a screen of a given width."""

    def __init__(self, browser, profile):
        to_browser, self._commands = os.pipe()
        self._answers, from_browser = os.pipe()

        def descriptors():
            low, high = os.dup(to_browser), os.dup(from_browser)
            os.dup2(low, 3)
            os.dup2(high, 4)

        self._process = subprocess.Popen(
            [browser, "--headless", *SANDBOX, "--disable-gpu", "--hide-scrollbars", "--remote-debugging-pipe",
             f"--user-data-dir={profile}", "about:blank"],
            preexec_fn=descriptors, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self._out = os.fdopen(self._commands, "wb")
        self._in = os.fdopen(self._answers, "rb")
        self._id = 0
        self._buffer = b""
        self._events = []
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        self._session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.page("Page.enable")

    def _read(self):
        while b"\0" not in self._buffer:
            chunk = self._in.read1(1 << 20)
            if not chunk:
                raise RuntimeError("chromium closed the DevTools pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, session=None, **params):
        self._id += 1
        message = {"id": self._id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self._out.write(json.dumps(message).encode() + b"\0")
        self._out.flush()
        while True:
            answer = self._read()
            if answer.get("id") == self._id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer["result"]
            self._events.append(answer.get("method"))

    def page(self, method, **params):
        return self.send(method, self._session, **params)

    def _size(self, width, height):
        # Phones (under 600 px) as a mobile browser, which follows the page's viewport tag.
        self.page("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=width < 600)

    def open(self, url, width, height=900):
        """Loads `url` in a screen `width` px wide."""
        self._size(width, height)
        self._events.clear()
        self.page("Page.navigate", url=url)
        while "Page.loadEventFired" not in self._events:
            self._events.append(self._read().get("method"))

    def evaluate(self, expression):
        answer = self.page("Runtime.evaluate", expression=expression, returnByValue=True)
        assert "exceptionDetails" not in answer, answer["exceptionDetails"]
        return answer["result"]["value"]

    def screenshot(self, path, width):
        """The whole length of the page (up to 12,000 px), `width` px wide."""
        self._size(width, min(self.evaluate("document.documentElement.scrollHeight"), 12000))
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.page("Page.captureScreenshot", format="png")["data"]))

    def print_to_pdf(self):
        answer = self.page("Page.printToPDF", preferCSSPageSize=True, displayHeaderFooter=False)
        return base64.b64decode(answer["data"])

    def close(self):
        try:
            self.send("Browser.close")
        except RuntimeError:
            pass  # it closed before it answered
        self._process.wait(timeout=60)


def render(browser, profile, page, shots, stem):
    """The page's DOM as the browser built it; the layout checked at each
    width, with a screenshot; the printed pages checked and the first ones
    saved as pictures."""
    url = "file://" + page
    dom = dump(browser, profile, url)
    tools = DevTools(browser, profile + "-tools")
    try:
        for width in WIDTHS:
            tools.open(url, width)
            check_layout(tools.evaluate(PROBE), width)
            tools.screenshot(os.path.join(shots, f"{stem}-{width}.png"), width)
        tools.open(url, 1280)
        printed = tools.print_to_pdf()
        check_print(printed, shots, stem)
    finally:
        tools.close()
    dom.pdf = os.path.join(shots, f"{stem}.pdf")
    return dom


def render_dom_only(browser, profile, report, source, tmp):
    """The DOM of the page of `source`, without the layout checks."""
    page = os.path.join(tmp, "dom-only.html")
    fx.run(report, source, "-o", page)
    return dump(browser, profile, "file://" + page)


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    light, dark = sorted((luminance(a), luminance(b)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def check_layout(m, width):
    assert m["width"] == width, (m["width"], width)
    assert m["pageWidth"] <= width, f"the page scrolls sideways at {width} px: {m['pageWidth']} px wide"
    assert m["names"], "no name cells measured"
    for name in m["names"]:
        b = name["box"]
        where = f"{name['table']} {name['text']!r} at {width} px: {b}"
        assert b["width"] >= NARROWEST_NAME and b["height"] > 0, "name squeezed: " + where
        assert 0 <= b["left"] < width, "name starts outside the viewport: " + where
        assert name["scrollLeft"] <= b["left"] and b["right"] <= name["scrollEnd"] + 0.5, \
            "name outside its table's scroll box: " + where
    assert not m["overflowing"], f"text runs out of its cell at {width} px: {m['overflowing'][:5]}"
    for label in m["labels"]:
        b, c = label["box"], label["chart"]
        assert b["left"] >= c["left"] - 0.5 and b["right"] <= c["right"] + 0.5 and \
            b["top"] >= c["top"] - 0.5 and b["bottom"] <= c["bottom"] + 0.5, \
            f"chart text {label['text']!r} cut at the chart's edge at {width} px: {b} in {c}"
    small = [label for label in m["labels"] if label["size"] < SMALLEST_LABEL - 0.01]
    assert not small, f"chart labels under {SMALLEST_LABEL} px at {width} px: {small[:5]}"
    if m["labels"]:
        print(f"{width} px: smallest chart label {min(label['size'] for label in m['labels']):.1f} px")
    # A page without a chart (a range without an event) has no chart line to measure.
    assert m["texts"] and (m["lines"] or not m["labels"])
    for item in m["texts"]:
        ratio = contrast(item["colour"], item["behind"])
        assert ratio >= TEXT_CONTRAST, f"text {item['what']} {item['text']!r}: contrast {ratio:.2f} " \
                                       f"({item['colour']} on {item['behind']})"
    for item in m["lines"]:
        ratio = contrast(item["colour"], item["behind"])
        assert ratio >= LINE_CONTRAST, f"chart {item['what']}: contrast {ratio:.2f} ({item['colour']} on {item['behind']})"
    lowest = min(m["texts"], key=lambda item: contrast(item["colour"], item["behind"]))
    print(f"{width} px: lowest contrast of text {contrast(lowest['colour'], lowest['behind']):.2f} ({lowest['what']})")
    if m["lines"]:
        line = min(m["lines"], key=lambda item: contrast(item["colour"], item["behind"]))
        print(f"{width} px: lowest contrast of a chart line {contrast(line['colour'], line['behind']):.2f} "
              f"({line['what']})")


def check_print(data, shots, stem):
    """The page printed: A4 pages; the first ones saved as pictures."""
    pdf = os.path.join(shots, f"{stem}.pdf")
    with open(pdf, "wb") as f:
        f.write(data)
    boxes = re.findall(rb"/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)", data)
    assert boxes, "no page in the PDF"
    for w, h in boxes:  # A4 is 595 x 842 points
        assert abs(float(w) - 595) < 2 and abs(float(h) - 842) < 2, (w, h)
    pdftoppm = shutil.which("pdftoppm")
    if pdftoppm is None:
        print("note: pdftoppm (poppler-utils) is not installed: no pictures of the printed pages")
        return
    subprocess.run([pdftoppm, "-png", "-r", "70", "-f", "1", "-l", "8", pdf, os.path.join(shots, f"{stem}-print")],
                   check=True, timeout=120)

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
    assert not dom.headers_without_scope, dom.headers_without_scope
    assert not dom.tables_without_caption, dom.tables_without_caption
    assert sum(1 for tag, _ in dom.elements if tag == "table") >= 5
    assert dom.chart_children[:2] == ["title", "desc"], dom.chart_children[:4]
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


def expected_charts(kpi):
    """The page's charts for the figures `kpi`: the Pareto, a bar a day over
    more than one day, a bar an hour up to 7 days, by hour of day."""
    if kpi["period"] is None:
        return 1
    days = len({h["start"][:10] for h in kpi["hourly"]})
    return 1 + (days > 1) + (days <= 7) + 1


def mark_of(figure, first, second=None, below=False):
    meets = (lambda limit: figure < limit) if below else (lambda limit: figure <= limit)
    if meets(first):
        return "\u2713 within"
    if second is not None and meets(second):
        return "! manageable"
    return "\u2717 above"


def noun(count, one, many):
    return f"{count:,} {one if count == 1 else many}"


def check_alarm_rate(dom, kpi):
    """The summary and the Alarm rate section show the figures of the kpi output for the same sources."""
    ids = [attrs.get("id") for _, attrs in dom.elements]
    # The page's order: the summary, the Pareto, the alarm rate, the tag tables, the sources, every tag.
    order = ["handout-summary", "top", "alarm-rate", "never-acknowledged", "more-active", "summary", "all"]
    assert all(part in ids for part in order), [part for part in order if part not in ids]
    assert [ids.index(part) for part in order] == sorted(ids.index(part) for part in order), "the page's order"
    if kpi["period"] is None:
        assert "alarm-rate-none" in ids
        return
    rows = {row[0].decode(): [cell.decode() for cell in row[1:]] for row in dom.tables["alarm-benchmarks"]}
    per_day = rows["Alarms a day (average)"]
    assert per_day[0] == f"{kpi['average_per_day']:.1f}", per_day
    assert per_day[-1] == mark_of(kpi["average_per_day"], 150, 300), per_day
    ten = rows["Alarms per 10 minutes (average)"]
    assert ten[0] == f"{kpi['average_per_10min']:.2f}" and ten[-1] == mark_of(kpi["average_per_10min"], 1, 2), ten
    hour = rows["Alarms per hour (average)"]
    assert hour[0] == f"{kpi['average_per_hour']:.2f}" and hour[-1] == mark_of(kpi["average_per_hour"], 6, 12), hour
    peak = kpi["peak_10min"]
    shown = rows["Most alarms in one 10-minute interval"]
    assert shown[0] == f"{peak['alarms']} ({peak['start'][:16].replace('T', ' ')})", shown
    assert shown[-1] == mark_of(peak["alarms"], 10)
    busy = rows["Hours with more than 30 alarms"]
    assert busy[0] == f"{kpi['percent_hours_over_30']:.2f}\u00a0% ({kpi['hours_over_30']} of " \
                      f"{noun(len(kpi['hourly']), 'hour', 'hours')})", busy
    assert busy[-1] == mark_of(kpi["percent_hours_over_30"], 1, below=True), busy
    over = rows["10-minute intervals with more than 10 alarms"]
    assert over[0] == f"{kpi['percent_intervals_over_threshold']:.2f}\u00a0% (" \
                      f"{noun(kpi['intervals_over_threshold'], 'interval', 'intervals')})", over
    assert over[-1] == mark_of(kpi["percent_intervals_over_threshold"], 1, below=True), over
    flood = rows["Time in flood"]
    assert flood[0] == f"{kpi['percent_time_in_flood']:.2f}\u00a0% ({noun(len(kpi['floods']), 'flood', 'floods')})"
    assert flood[-1] == mark_of(kpi["percent_time_in_flood"], 1, below=True), flood
    assert rows["Chattering tags"][0] == noun(len(kpi["chattering"]), "tag", "tags")
    stale = rows["Stale alarms on the day with the most"]
    assert stale[0].startswith(noun(kpi["stale_most_in_a_day"], "episode", "episodes")), stale
    assert stale[-1] == mark_of(kpi["stale_most_in_a_day"], 5, below=True), stale
    fleeting = rows["Fleeting alarms"]
    assert fleeting[0] == noun(kpi["fleeting_episodes"], "episode", "episodes") + " of " + \
        noun(len(kpi["fleeting"]), "tag", "tags"), fleeting
    assert fleeting[-1] == mark_of(kpi["fleeting_episodes"], 0), fleeting

    by_size = sorted(range(len(kpi["floods"])), key=lambda i: (-kpi["floods"][i]["alarms"], kpi["floods"][i]["start"]))
    minutes = {i: (seconds_of(f["end"]) - seconds_of(f["start"])) // 60 for i, f in enumerate(kpi["floods"])}
    for table, most in (("floods", 100), ("summary-floods", 5)):
        floods = dom.tables.get(table, [])
        assert len(floods) == min(len(kpi["floods"]), most), (table, len(floods))
        for row, i in zip(floods, by_size):
            flood = kpi["floods"][i]
            assert row[:4] == [str(i + 1).encode(), shown_time(flood["start"]).encode(), f"{minutes[i]:,}".encode(),
                               f"{flood['alarms']:,}".encode()], (table, row, flood)
    for key, table in (("stale", "stale-alarms"), ("standing", "standing-alarms"), ("chattering", "chattering-tags"),
                       ("fleeting", "fleeting-tags")):
        shown = dom.tables.get(table, [])
        assert len(shown) == min(len(kpi[key]), 100), (key, len(shown))
        for row, item in zip(shown, kpi[key]):
            name = bytes.fromhex(item["tag_hex"]) if "tag_hex" in item else item["tag"].encode()
            assert row[1] == name, (key, row[1][:60], name[:60])
    for row, item in zip(dom.tables.get("stale-alarms", []), kpi["stale"]):
        end = item["end"].replace("T", " ") if item["end"] is not None else "still open"
        assert row[2:5] == [item["start"].replace("T", " ").encode(), end.encode(),
                            f"{item['hours']:.2f}".encode()], (row, item)
    for row, item in zip(dom.tables.get("standing-alarms", []), kpi["standing"]):
        assert row[2] == item["since"].replace("T", " ").encode(), (row, item)
    ack = kpi["acknowledgement"]
    facts = [row[0] for row in dom.tables["acknowledgement"]]
    assert counts(facts[:3]) == [ack["alarms"], ack["acknowledged"], ack["unacknowledged"]], facts
    if ack["median_seconds"] is not None:
        assert facts[3].split(b" s")[0].replace(b",", b"") == str(int(ack["median_seconds"])).encode(), facts

    hours = [h for h in kpi["hourly"] if h["alarms"] > 0]
    days = sorted({h["start"][:10] for h in kpi["hourly"]})
    if len(days) <= 7:
        assert bars_in(dom, "alarm-rate-chart") == len(hours), (bars_in(dom, "alarm-rate-chart"), len(hours))
    if len(days) > 1:
        assert bars_in(dom, "alarm-day-chart") == len({h["start"][:10] for h in hours})
    assert bars_in(dom, "alarm-hour-chart") == len({int(h["start"][11:13]) for h in hours})
    busiest = sorted(hours, key=lambda h: (-h["alarms"], h["start"]))[:10]
    assert [int(row[2].replace(b",", b"")) for row in dom.tables["busiest-hours"]] == [h["alarms"] for h in busiest]


def seconds_of(text):
    import datetime
    return int(datetime.datetime.fromisoformat(text).timestamp())


def page_text(pdf, page):
    return subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), pdf, "-"],
                          capture_output=True, check=True, timeout=60).stdout.decode()


def check_month(browser, profile, report, tmp, shots):
    """The hand-out of a generated month of three consoles, printed: the
    summary alone on page 1 with the five largest floods, at most
    MOST_PRINTED_PAGES pages; then the page of a range that holds no event."""
    import landed_differential
    consoles = []
    for i, name in enumerate(["console-a", "console-b", "console-c"]):
        consoles.append(os.path.join(tmp, name))
        landed_differential.write_console(consoles[-1], seed=i + 1)
    # Strict UTF-8, so that each name reads back byte for byte (see the hostile names).
    kpi = json.loads(fx.run(report, "--encoding", "utf-8", "--format", "kpi", *consoles))
    assert kpi["events"]["timed"] > 100000 and len(kpi["floods"]) > 100, (kpi["events"], len(kpi["floods"]))
    page = os.path.join(tmp, "month.html")
    fx.run(report, "--encoding", "utf-8", *consoles, "-o", page)
    dom = render(browser, profile, page, shots, "report-month")
    check_alarm_rate(dom, kpi)
    if shutil.which("pdftotext") is None:
        print("note: pdftotext (poppler-utils) is not installed: the printed pages are not read")
    else:
        pages = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", dom.pdf], capture_output=True, text=True,
                                                                 check=True).stdout).group(1))
        assert pages <= MOST_PRINTED_PAGES, f"the month prints on {pages} pages"
        first, second = page_text(dom.pdf, 1), page_text(dom.pdf, 2)
        for text in ("Summary", "Alarms a day (average)", "The largest floods", "The 10 tags with the most alarms",
                     "Chattering:", "Not acknowledged:"):
            assert text in first, f"{text!r} is not on the first printed page"
        largest = sorted(kpi["floods"], key=lambda f: (-f["alarms"], f["start"]))[:5]
        for flood in largest:
            assert shown_time(flood["start"]) in first, f"the flood of {flood['start']} is not on the first page"
        for text in ("The largest floods", "Not acknowledged:", "Alarms a day (average)"):
            assert text not in second, f"{text!r} of the summary runs onto the second page"
        assert "Top 20 tags by ACTIVE events" in second
        print(f"the month of three consoles prints on {pages} A4 pages, the summary alone on the first")

    # A range that holds no event: said on the page and on standard error.
    page = os.path.join(tmp, "empty-range.html")
    asked = ["--from", "2025-11-01", "--to", "2025-12-01"]
    done = subprocess.run([report, *asked, *consoles, "-o", page], capture_output=True, timeout=120)
    line = b"no event between 2025-11-01 00:00 and 2025-12-01 00:00; the logs hold events from "
    assert done.returncode == 0 and line in done.stderr, (done.returncode, done.stderr)
    strict = subprocess.run([report, "--strict-range", "--format", "csv", *asked, *consoles], capture_output=True,
                            timeout=120)
    assert strict.returncode == 3 and line in strict.stderr, (strict.returncode, strict.stderr)
    dom = render(browser, profile, page, shots, "report-empty-range")
    with open(page, "rb") as f:
        markup = f.read()
    assert ("<p id=\"range-finding\" class=\"warn\"><strong>\u26a0 No event between 2025-11-01 00:00 and "
            "2025-12-01 00:00; the logs hold events from ").encode() in markup
    assert b'<span class="from">2025-11-01 00:00</span> to <span class="to">2025-12-01 00:00</span>' in markup
    assert b"No event counted here has a time" not in markup
    assert b'<p id="alarm-rate-none">No event between 2025-11-01 00:00 and 2025-12-01 00:00; the logs hold' in markup
    assert b"0.0\xc2\xa0%" not in markup and b"<strong class=\"none\">none</strong>" in markup
    # The sources: none of their tags or lines in the range, their totals beside.
    totals = {row[1]: row for row in dom.tables["sources"]}
    for console in consoles:
        row = totals[(console + "/").encode()]
        assert row[4:6] == [b"0", b"0"] and int(row[6].replace(b",", b"")) > 40000 and int(row[7]) > 80, row
    assert dom.tables["all-tags"] == []


def check_baseline(dom, kpi):
    """The section "Compared with the baseline" shows the figures of the kpi
    output's "baseline" and "change" for the same sources and ranges."""
    ids = [attrs.get("id") for _, attrs in dom.elements]
    assert ids.index("alarm-rate") < ids.index("baseline-comparison") < ids.index("summary"), "under the Alarm rate"
    base, change = kpi["baseline"], kpi["change"]
    rows = {row[0].decode(): row[1:] for row in dom.tables["baseline-figures"]}
    pd = change["per_day"]

    def mark(cell, within):
        assert cell == (b"within" if within else b"above"), (cell, within)

    def way(cell, before, now):
        word = b"better" if now < before else b"worse" if now > before else b"same"
        assert cell.endswith(word), (cell, before, now)
    for label, key, counted in (("Alarms per day", "alarms", (base["alarms"], kpi["alarms"])),
                                ("Timed events per day", "timed_events",
                                 (base["events"]["timed"], kpi["events"]["timed"])),
                                ("Floods per day", "floods", (len(base["floods"]), len(kpi["floods"]))),
                                ("Stale alarms per day", "stale", (len(base["stale"]), len(kpi["stale"]))),
                                ("Alarms not acknowledged per day", "unacknowledged",
                                 (base["acknowledgement"]["unacknowledged"], kpi["acknowledgement"]["unacknowledged"]))):
        row = rows[label]
        assert row[0].decode() == f"{pd[key][0]:.2f} ({counted[0]:,})", (label, row)
        assert row[2].decode() == f"{pd[key][1]:.2f} ({counted[1]:,})", (label, row)
        assert row[4].decode().startswith(f"{pd[key][1] - pd[key][0]:+.2f}"), (label, row)
        way(row[4], pd[key][0], pd[key][1])
    mark(rows["Stale alarms per day"][1], len(base["stale"]) < 5)
    mark(rows["Stale alarms per day"][3], len(kpi["stale"]) < 5)
    row = rows["Average alarms per hour"]
    assert [row[0], row[2]] == [f"{base['average_per_hour']:.2f}".encode(), f"{kpi['average_per_hour']:.2f}".encode()]
    mark(row[1], base["average_per_hour"] <= 6)
    mark(row[3], kpi["average_per_hour"] <= 6)
    row = rows["Most alarms in one 10-minute interval"]
    assert [row[0], row[2]] == [str(base["peak_10min"]["alarms"]).encode(), str(kpi["peak_10min"]["alarms"]).encode()]
    way(row[4], base["peak_10min"]["alarms"], kpi["peak_10min"]["alarms"])
    row = rows["Time in flood"]
    assert row[0].decode() == f"{base['percent_time_in_flood']:.2f}\u00a0%", row
    mark(row[3], kpi["percent_time_in_flood"] < 1)
    assert rows["Chattering tags"][2] == str(len(kpi["chattering"])).encode()

    def name(item):
        return bytes.fromhex(item["tag_hex"]) if "tag_hex" in item else item["tag"].encode()
    for table, wanted in (("baseline-improved", [t for t in change["tags"] if t["change_per_day"] < 0][:20]),
                          ("baseline-worsened", [t for t in change["tags"] if t["change_per_day"] > 0][:20]),
                          ("baseline-new", [t for t in change["tags"] if t["status"] == "new"][:100]),
                          ("baseline-gone", [t for t in change["tags"] if t["status"] == "gone"][:100])):
        shown = dom.tables.get(table, [])
        assert len(shown) == len(wanted), (table, len(shown), len(wanted))
        for row, tag in zip(shown, wanted):
            assert row[1] == name(tag), (table, row[1], tag)
            assert counts(row[2:4]) == [tag["baseline"], tag["current"]], (table, row, tag)
            assert row[4:7] == [f"{tag['baseline_per_day']:.2f}".encode(), f"{tag['current_per_day']:.2f}".encode(),
                                f"{tag['change_per_day']:+.2f}".encode()], (table, row, tag)
            assert row[8] == (b"yes" if tag["significant"] else b"no"), (table, row, tag)
    # Both periods' charts on one axis: the same ticks, one bar for every hour with alarms.
    for chart, figures in (("baseline-chart-before", base), ("baseline-chart-now", kpi)):
        assert bars_in(dom, chart) == sum(1 for h in figures["hourly"] if h["alarms"] > 0), chart
    assert "baseline-significant" in ids

    # The daily scatter: a mark a whole day of each period, the baseline's
    # first, each period with one shape and colour of its own, a legend
    # entry each, its numbers those of the kpi's daily entries.
    whole = [(period, day) for period, figures in enumerate((base, kpi)) for day in figures["daily"]
             if day["intervals"] == 144]
    assert {p for p, _ in whole} == {0, 1}, "both periods hold whole days"
    current, marks, legend = None, [], []
    for tag, attrs in dom.elements:
        if tag == "svg":
            current = attrs.get("id")
        if tag == "svg" and current == "baseline-scatter":
            assert attrs["role"] == "img", attrs
            assert attrs["aria-labelledby"] in ids and attrs["aria-describedby"] in ids, attrs
        elif tag == "g" and attrs.get("class") == "mark" and current == "baseline-scatter":
            marks.append((int(attrs["data-period"]), attrs["data-shape"], attrs["fill"]))
        elif tag == "li" and "data-period" in attrs:
            legend.append(int(attrs["data-period"]))
    assert [m[0] for m in marks] == [p for p, _ in whole], "one mark a whole day, the baseline's first"
    look = [{(shape, fill) for p, shape, fill in marks if p == period} for period in (0, 1)]
    assert len(look[0]) == len(look[1]) == 1 and look[0] != look[1], look
    assert look[0].pop()[1] != look[1].pop()[1], "the periods differ in colour, not only in shape"
    assert legend == [0, 1], legend
    for ref in ("baseline-ref-1", "baseline-ref-2", "baseline-ref-peak"):
        assert ref in ids, ref
    numbers = dom.tables["baseline-scatter-numbers"]
    assert len(numbers) == len(whole), (len(numbers), len(whole))
    for row, (period, day) in zip(numbers, whole):
        assert row == [(b"Baseline", b"Current")[period], day["date"].encode(), f"{day['alarms']:,}".encode(),
                       f"{day['average_per_10min']:.4f}".encode(), f"{day['peak']:,}".encode()], (row, day)


def check_baseline_print(dom):
    """The page of two months compared prints on at most BASELINE_PRINTED_PAGES
    pages, the daily scatter on the page of its heading."""
    if shutil.which("pdftotext") is None:
        print("note: pdftotext (poppler-utils) is not installed: the printed pages are not read")
        return
    pages = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", dom.pdf], capture_output=True, text=True,
                                                             check=True).stdout).group(1))
    assert pages <= BASELINE_PRINTED_PAGES, f"the two months compared print on {pages} pages"
    heading = [p for p in range(1, pages + 1) if "Day by day, both periods" in page_text(dom.pdf, p)]
    assert len(heading) == 1, heading
    assert "Average alarms per 10 minutes of the day" in page_text(dom.pdf, heading[0]), "the scatter left its heading"
    print(f"the two months compared print on {pages} A4 pages, the daily scatter on page {heading[0]}")


def kpi_name(item):
    return bytes.fromhex(item["tag_hex"]) if "tag_hex" in item else item["tag"].encode()


def shown_lag(seconds):
    return ("+" if seconds > 0 else "\u2212" if seconds < 0 else "") + f"{abs(seconds):,} s"


def shown_p(value):
    return "< 1e-300" if value < 1e-300 else "%.2g" % value


def check_pair_rows(rows, pairs, table):
    for row, pair in zip(rows, pairs):
        want = [kpi_name(pair["first"]), kpi_name(pair["then"]), f"{pair['together']:,}".encode(),
                f"{pair['confidence']:.2f}".encode(), f"{pair['reverse_confidence']:.2f}".encode(),
                f"{pair['lift']:.1f}".encode(), shown_p(pair["p_value"]).encode(),
                shown_lag(pair["median_lag_seconds"]).encode()]
        assert row[1:] == want, (table, row, want)


def check_related(dom, kpi):
    """The section Alarms that come together shows the related figures of
    the kpi output, under the Alarm rate section; the floods table says
    which earlier flood each is like."""
    ids = [attrs.get("id") for _, attrs in dom.elements]
    assert ids.index("alarm-rate") < ids.index("related-alarms") < ids.index("summary"), "under the Alarm rate"
    if kpi["period"] is None:
        assert "related-none" in ids
        return
    assert "related-definitions" in ids, "how they are counted"
    related = kpi["related"]
    groups = dom.tables.get("related-groups", [])
    assert [row[1] for row in groups] == [b"".join(kpi_name(t) for t in g) for g in related["groups"]], groups
    follows = [p for p in related["pairs"] if p["kind"] == "follows"]
    others = [p for p in related["pairs"] if p["kind"] == "related"]
    assert len(dom.tables.get("related-follows", [])) == len(follows)
    check_pair_rows(dom.tables.get("related-follows", []), follows, "follows")
    shown = dom.tables.get("related-pairs", [])
    assert len(shown) == min(len(others), 100), (len(shown), len(others))
    assert ("related-cut" in ids) == (len(others) > 100)
    check_pair_rows(shown, others, "related")
    # The floods table is by size; its "#" is the flood's number in time
    # order, as "like flood N" counts them.
    for row in dom.tables.get("floods", []):
        like = kpi["floods"][int(row[0].decode().replace(",", "")) - 1]["like"]
        want = "\u2013" if like is None else f"like flood {like['flood'] + 1} (Jaccard {like['jaccard']:.2f})"
        assert row[-1].decode() == want, (row[-1], like)


def duration(seconds):
    """A silence's length as the page shows it."""
    if seconds < 60:
        return f"{seconds} s"
    days, rest = divmod(seconds, 86400)
    if days:
        return f"{days} d {rest // 3600:02d}:{rest // 60 % 60:02d}:{rest % 60:02d}"
    return f"{rest // 3600}:{rest // 60 % 60:02d}:{rest % 60:02d}"


def shown_figure(cell, key):
    """The figure of a By console cell, without its mark."""
    text = cell.decode()
    return text if key == "longest_silence" else text.split(" ")[0]


def console_cell(kpi, key):
    """A figure of a kpi object as the By console table shows it, with its mark."""
    real = lambda v: f"{v:.2f}"  # noqa: E731
    if key == "average_per_10min":
        return real(kpi[key]), None
    if key == "average_per_hour":
        return real(kpi[key]), kpi[key] <= 6
    if key == "peak_10min":
        return str(kpi[key]["alarms"]), kpi[key]["alarms"] <= 10
    if key in ("percent_intervals_over_threshold", "percent_time_in_flood"):
        return real(kpi[key]), kpi[key] < 1
    if key == "chattering":
        return str(len(kpi[key])), not kpi[key]
    if key == "stale":
        return str(len(kpi[key])), len(kpi[key]) < 5
    if key == "top10_share_percent":
        return ("\u2013", None) if kpi[key] is None else (real(kpi[key]), kpi[key] <= 5)
    if key in ("daily_average_per_10min", "daily_peak_mean"):
        return ("\u2013" if kpi[key] is None else real(kpi[key])), None
    assert key == "longest_silence", key
    return duration(kpi[key]["seconds"]), None


def check_by_console(dom, kpi, page_text):
    """The By console section shows each source's kpi object beside all of
    them together; the scatter one mark a whole day and source, each source
    with a mark and colour of its own; each long silence said plainly."""
    sources = kpi["sources"]
    ids = [attrs.get("id") for _, attrs in dom.elements]
    assert ids.index("alarm-rate") < ids.index("by-console") < ids.index("summary"), "under the Alarm rate section"
    rows = dom.tables["console-figures"]
    objects = sources + [kpi]
    if len(sources) <= 8:
        figures = [a["data-figure"] for t, a in dom.elements if t == "tr" and "data-figure" in a]
        assert len(figures) == len(rows) >= 10, (figures, len(rows))
        for key, row in zip(figures, rows):
            assert len(row) == 1 + len(objects), (key, row)
            for cell, obj in zip(row[1:], objects):
                value, within = console_cell(obj, key)
                text = cell.decode()
                assert shown_figure(cell, key) == value, (key, text, value)
                if within is not None:
                    assert text.endswith("within" if within else "above"), (key, text, within)
    else:
        assert "console-limit" in ids, "the page states the limit of columns"
        figures = [a["data-figure"] for t, a in dom.elements if t == "th" and "data-figure" in a]
        assert len(rows) == len(objects), (len(rows), len(objects))
        for row, obj in zip(rows, objects):
            assert len(row) == len(figures), (row, figures)
            for key, cell in zip(figures, row):
                value, within = console_cell(obj, key)
                assert shown_figure(cell, key) == value, (key, cell, value)
    # The scatter: a mark a whole day and source; one shape and colour a source, no two alike.
    whole = [(i, d) for i, s in enumerate(sources) for d in s["daily"] if d["intervals"] == 144]
    current, marks = None, []
    for tag, attrs in dom.elements:
        if tag == "svg":
            current = attrs.get("id")
        elif tag == "g" and attrs.get("class") == "mark" and current == "console-scatter":
            marks.append((int(attrs["data-source"]), attrs["data-shape"], attrs["fill"]))
    assert [m[0] for m in marks] == [i for i, _ in whole], "one mark a whole day, source by source"
    look = {}
    for source, shape, fill in marks:
        look.setdefault(source, set()).add((shape, fill))
    assert all(len(v) == 1 for v in look.values()), look
    assert len({next(iter(v)) for v in look.values()}) == len(look), "two sources look alike"
    numbers = dom.tables["console-scatter-numbers"]
    assert len(numbers) == len(whole)
    for row, (i, day) in zip(numbers, whole):
        assert row[1:] == [day["date"].encode(), f"{day['alarms']:,}".encode(), f"{day['average_per_10min']:.4f}".encode(),
                           f"{day['peak']:,}".encode()], (row, day)
    legend = [a for t, a in dom.elements if t == "li" and "data-source" in a]
    assert len(legend) == 2 * len(sources), "a silence and a legend entry a source"
    for i, s in enumerate(sources):
        silence = re.search(r'<li data-source="%d"><span class="nm">.*?</span>: (.*?)</li>' % i, page_text).group(1)
        if s["longest_silence"]["seconds"] > 86400:
            start = shown_time(s["longest_silence"]["start"])
            end = shown_time(s["longest_silence"]["end"])
            assert f"no event from {start} to {end}" in silence, (silence, s["longest_silence"])
        else:
            assert "no event from" not in silence, silence


def write_consoles(folder, count, days, seed):
    """`count` logs in one folder, each of its own `days` of November 2026,
    its own load, and one of them quiet for two days."""
    rng = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        lines = []
        load = rng.choice((60, 300, 900))
        for day in range(1, days + 1):
            if i == 1 and day in (3, 4):
                continue
            t = rng.randrange(load)
            while t < 86400:
                stamp = "2026-11-%02d %02d:%02d:%02d" % (day, t // 3600, t // 60 % 60, t % 60)
                lines.append("%s plc: %s 12:00:07 TAG_%02d_%d" % (stamp, rng.choice(("ACTIVE", "ACTIVE", "INACTIVE",
                                                                                    "ACKNOWLEDGED")), i % 7, rng.randrange(9)))
                t += rng.randrange(1, 2 * load)
        with open(os.path.join(folder, "console-%02d.log" % i), "w") as f:
            f.write("\n".join(lines) + "\n")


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
        dom = render(browser, profile, page, shots, "report-plant")
        kpi = json.loads(fx.run(report, "--format", "kpi", sample))
        check_common(dom, records, 20, charts=expected_charts(kpi))
        check_alarm_rate(dom, kpi)
        check_related(dom, kpi)
        assert len(dom.tables["top-tags"]) == 20
        assert len(dom.tables["sources"]) == 1

        # The plant with a logger boot line of 1970, left out of the figures:
        # a note under the period tells it, the figures are those of the kpi
        # (the plant's), the tables keep it.
        boot = os.path.join(tmp, "boot")
        shutil.copytree(sample, boot)
        with open(os.path.join(boot, "boot.log"), "wb") as f:
            f.write(b"1970-01-01 00:00:05 logger: ACTIVE 00:00:05 BOOT\n")
        page = os.path.join(tmp, "boot.html")
        fx.run(report, "--drop-outliers", boot, "-o", page)
        records = fx.parse_skv(fx.run(report, "--format", "skv", boot))
        dom = render(browser, profile, page, shots, "report-outliers")
        kpi = json.loads(fx.run(report, "--format", "kpi", "--drop-outliers", boot))
        check_common(dom, records, 20, charts=expected_charts(kpi))
        check_alarm_rate(dom, kpi)
        assert kpi["period"]["start"].startswith("2026-12-16"), kpi["period"]
        ids = [attrs.get("id") for _, attrs in dom.elements]
        assert ids.index("alarm-rate") < ids.index("alarm-period") < ids.index("alarm-outliers")
        note = dom.texts["alarm-outliers"]
        assert note == ("Outliers. 1 event far from the rest (more than 30 days before 2026-12-16 or after "
                        "2026-12-18), the first 1970-01-01 00:00:05 BOOT ACTIVE; left out of the figures "
                        "(--drop-outliers); the tag tables count it."), note
        assert "alarm-outliers" not in [attrs.get("id") for _, attrs in
                                        render_dom_only(browser, profile, report, sample, tmp).elements]

        # Hostile names, with a short top list so the lists differ; strict
        # UTF-8, so that every byte that is no part of it shows as its mark
        # and each name can be read back byte for byte.
        hostile = os.path.join(tmp, "hostile")
        fx.write_hostile_folder(hostile)
        page = os.path.join(tmp, "hostile.html")
        fx.run(report, "--encoding", "utf-8", "--top", "12", hostile, "-o", page)
        records = fx.parse_skv(fx.run(report, "--format", "skv", hostile))
        assert len(records) == len(fx.HOSTILE_NAMES)
        dom = render(browser, profile, page, shots, "report-hostile")
        kpi = json.loads(fx.run(report, "--encoding", "utf-8", "--format", "kpi", hostile))
        check_common(dom, records, 12, charts=expected_charts(kpi))
        check_alarm_rate(dom, kpi)
        check_related(dom, kpi)

        # Two months, the top 5 alarm makers of January rationalised away in
        # February: the page compares February with January.
        months = os.path.join(tmp, "months")
        two.ref.write(months, two.two_months(two.random.Random(25)))
        ranges = ["--encoding", "utf-8", "--from", "2026-02-01", "--to", "2026-03-01", "--baseline-from", "2026-01-01",
                  "--baseline-to", "2026-02-01"]
        page = os.path.join(tmp, "months.html")
        fx.run(report, *ranges, "--title", "February against January", months, "-o", page)
        february = fx.parse_skv(fx.run(report, "--format", "skv", "--from", "2026-02-01", "--to", "2026-03-01", months))
        dom = render(browser, profile, page, shots, "report-baseline")
        kpi = json.loads(fx.run(report, "--format", "kpi", *ranges, months))
        # and the two periods' charts, their scatter and its legend's two marks
        check_common(dom, february, 20, charts=expected_charts(kpi) + 5)
        check_alarm_rate(dom, kpi)
        check_baseline(dom, kpi)
        check_baseline_print(dom)

        # Logs without a time: the section says so in one line, the rest is as before.
        untimed = os.path.join(tmp, "untimed")
        os.makedirs(untimed)
        with open(os.path.join(untimed, "a.log"), "wb") as f:
            f.write(b"".join(b"no time in the head ab: " + s + b" 12:00:07 T1\r\n"
                             for s in (b"ACTIVE", b"INACTIVE", b"ACTIVE")))
        page = os.path.join(tmp, "untimed.html")
        fx.run(report, untimed, "-o", page)
        dom = render(browser, profile, page, shots, "report-untimed")
        check_common(dom, [(b"T1", 1, 2, 0)], 20, charts=1)
        check_alarm_rate(dom, json.loads(fx.run(report, "--format", "kpi", untimed)))
        check_related(dom, json.loads(fx.run(report, "--format", "kpi", untimed)))
        assert sorted(r[0] for r in records) == sorted(
            re.sub(rb"[a-z]", lambda m: m.group(0).upper(), n) for n in fx.HOSTILE_NAMES)

        # A month with planted alarms that come together and an upset that
        # floods three times: the section's numbers are the kpi's.
        month = os.path.join(tmp, "planted")
        kpi_reference.write(month, planted_month.planted_month(random.Random(26)))
        page = os.path.join(tmp, "planted.html")
        fx.run(report, month, "-o", page)
        dom = render(browser, profile, page, shots, "report-planted")
        planted = json.loads(fx.run(report, "--format", "kpi", month))
        check_related(dom, planted)
        assert dom.tables["related-groups"] and dom.tables["related-follows"], "the planted pairs are shown"
        assert any(f["like"] for f in planted["floods"])

        # 120 tags each 3 s after one of its own: 120 follows one way and
        # 120 related the other, of which the page shows the first 100.
        many = os.path.join(tmp, "many")
        os.makedirs(many)
        with open(os.path.join(many, "a.log"), "wb") as f:
            for i in range(120):
                for k in range(6):
                    t = 600 + i * 20 + k * 3600 * 3
                    for tag, at in ((b"LEAD_%03d" % i, t), (b"LAG_%03d" % i, t + 3)):
                        stamp = b"2026-12-18 %02d:%02d:%02d" % (at // 3600, at // 60 % 60, at % 60)
                        f.write(stamp + b" ab: Active 12:00:07 " + tag + b"\r\n")
        page = os.path.join(tmp, "many.html")
        fx.run(report, "--related-window", "5", many, "-o", page)
        dom = render(browser, profile, page, shots, "report-many-pairs")
        crowd = json.loads(fx.run(report, "--related-window", "5", "--format", "kpi", many))
        assert sum(1 for p in crowd["related"]["pairs"] if p["kind"] == "related") == 120
        check_related(dom, crowd)

        # The widest letters in the chart's labels, the first among them, and
        # counts at the limit on its axis: a result file, as a machine sends it.
        records = [(b"W" * 30, 0, 2147483647, 0), (b"M" * 24, 1, 2000000000, 0), (b"@%" * 9, 0, 7, 7)]
        records += [(f"TAG_{i:02}".encode(), 1, 30 - i, 1) for i in range(25)]
        wide = os.path.join(tmp, "wide.skv")
        with open(wide, "wb") as f:
            f.write(b"".join(b"'%s;%d;%d;%d\r\n" % r for r in records))
        page = os.path.join(tmp, "wide.html")
        fx.run(report, "--top", "28", wide, "-o", page)
        dom = render(browser, profile, page, shots, "report-wide")
        check_common(dom, records, 28)

        check_month(browser, profile, report, tmp, shots)
        # Three consoles of a month, then 50 as logs of one folder (--per-file).
        for count, days, arguments in ((3, 30, None), (50, 6, ["--per-file"])):
            consoles = os.path.join(tmp, f"consoles-{count}")
            if arguments is None:
                for i in range(count):
                    write_consoles(os.path.join(consoles, "console-%c" % (ord("a") + i)), 1, days, seed=i + 7)
                arguments = [os.path.join(consoles, "console-%c" % (ord("a") + i)) for i in range(count)]
            else:
                write_consoles(consoles, count, days, seed=5)
                arguments = arguments + [consoles]
            page = os.path.join(tmp, f"consoles-{count}.html")
            fx.run(report, *arguments, "-o", page)
            kpi = json.loads(fx.run(report, "--format", "kpi", *arguments))
            assert len(kpi["sources"]) == count
            dom = render(browser, profile, page, shots, f"report-consoles-{count}")
            with open(page, encoding="utf-8") as f:
                check_by_console(dom, kpi, f.read())
    print(f"pages rendered by {browser}; screenshots in {shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
