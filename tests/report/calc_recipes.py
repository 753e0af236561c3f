# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Runs the README's LibreOffice Calc recipes with Calc itself (headless) on
folders of names that a spreadsheet likes to take for numbers, dates,
booleans, missing values or formulas, reads the cells back from the
converted sheet, and checks every name and every count cell by cell: the
CSV of tavrix-report, and Result.skv from UTF-8 logs and from 8-bit ones.
Then saves the sheet of a Result.skv back as Calc saves it, checks that
tavrix-report rejects that file with a hint, and that the hint's command
turns it into the Result.skv it came from.

Usage: calc_recipes.py TAVRIX_REPORT README.md
Exits 77 when LibreOffice is not installed."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_fixtures as fx  # noqa: E402

# The --infilter values of the README: separator, text delimiter, character
# set (76 UTF-8, 1 Windows-1252), first line, and the column types (the
# first Text, the counts Standard).
CSV_FILTER = "Text - txt - csv (StarCalc):44,34,76,1,1/2/2/1/3/1/4/1"
SKV_UTF8_FILTER = "Text - txt - csv (StarCalc):59,,76,1,1/2/2/1/3/1/4/1"
SKV_8BIT_FILTER = "Text - txt - csv (StarCalc):59,,1,1,1/2/2/1/3/1/4/1"

TABLE = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
TEXT = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
OFFICE = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"


def cell_text(cell):
    """The text of a cell of a flat ODF sheet, paragraphs joined by LF."""
    def walk(element, out):
        if element.text:
            out.append(element.text)
        for child in element:
            if child.tag == TEXT + "s":
                out.append(" " * int(child.get(TEXT + "c", "1")))
            elif child.tag == TEXT + "tab":
                out.append("\t")
            elif child.tag == TEXT + "line-break":
                out.append("\n")
            else:
                walk(child, out)
            if child.tail:
                out.append(child.tail)
        return out
    return "\n".join("".join(walk(p, [])) for p in cell.findall(TEXT + "p"))


def read_fods(path):
    """The rows of the first sheet, each a list of (type, value, text) with
    the empty cells at its end left out; empty rows at the end left out."""
    sheet = next(ET.parse(path).getroot().iter(TABLE + "table"))
    rows = []
    for row in sheet.iter(TABLE + "table-row"):
        cells = []
        for cell in row:
            if cell.tag not in (TABLE + "table-cell", TABLE + "covered-table-cell"):
                continue
            entry = (cell.get(OFFICE + "value-type"), cell.get(OFFICE + "value"), cell_text(cell))
            cells += [entry] * min(int(cell.get(TABLE + "number-columns-repeated", "1")), 64)
        while cells and cells[-1] == (None, None, ""):
            cells.pop()
        repeat = min(int(row.get(TABLE + "number-rows-repeated", "1")), 64)
        rows += [cells] * repeat
    while rows and not rows[-1]:
        rows.pop()
    return rows


def calc_convert(source, infilter, target, extension, work):
    """Opens `source` in Calc with `infilter` and saves it as `target`
    (headless); returns the path of the file written."""
    out = os.path.join(work, "out")
    profile = os.path.join(work, "profile")  # a profile of its own: Calc runs once per profile
    done = subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                           f"--infilter={infilter}", "--convert-to", target, "--outdir", out, source],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=180,
                          env=dict(os.environ, HOME=work))
    converted = os.path.join(out, os.path.splitext(os.path.basename(source))[0] + extension)
    if done.returncode != 0 or not os.path.exists(converted):
        raise RuntimeError(f"soffice did not convert {source}: {done.stdout.decode(errors='replace')}")
    return converted


def calc_open(source, infilter, work):
    """What Calc makes of `source` opened with `infilter`, as rows of cells
    (converted headless to a flat ODF sheet, then read with read_fods)."""
    return read_fods(calc_convert(source, infilter, "fods", ".fods", work))


class Checks:
    def __init__(self):
        self.failures = []
        self.cells = 0

    def expect(self, what, got, want):
        self.cells += 1
        if got != want:
            self.failures.append(f"{what}: got {got!r:.80}, want {want!r:.80}")

    def counts(self, what, cells, i):
        for column, want in zip(("inactive", "active", "acknowledged"), fx.expected_counts(i)):
            cell = cells.pop(0) if cells else None
            self.expect(f"{what} {column}", cell and (cell[0], cell[1]), ("float", str(want)))


def text_cell(text):
    """A cell of text as Calc gives it: an empty text is an empty cell."""
    return ("string", None, text) if text else (None, None, "")


def check_csv(checks, report, work):
    folder = os.path.join(work, "csv")
    fx.write_hostile_folder(folder, fx.SPREADSHEET_NAMES)
    path = os.path.join(work, "load.csv")
    fx.run(report, "--format", "csv", "-o", path, folder)
    rows = calc_open(path, CSV_FILTER, work)
    checks.expect("csv: rows", len(rows), len(fx.SPREADSHEET_NAMES) + 1)
    checks.expect("csv: header", [c[2] for c in rows[0]], ["tag", "inactive", "active", "acknowledged"])
    for i, (name, row) in enumerate(zip(fx.SPREADSHEET_NAMES, rows[1:])):
        what = f"csv: {name[:20]!r}"
        text = fx.auto_text(name)
        # The writer's guard against formulas: one apostrophe more, kept as text.
        shown = "'" + text if text[:1] in ("=", "+", "-", "@", "'") else text
        cells = list(row)
        checks.expect(what, cells.pop(0) if cells else None, text_cell(shown))
        checks.counts(what, cells, i)


def check_skv(checks, report, work, kind, names, infilter, decode):
    folder = os.path.join(work, kind)
    fx.write_hostile_folder(folder, names)
    path = os.path.join(work, f"{kind}.skv")
    with open(path, "wb") as f:
        f.write(fx.run(report, "--format", "skv", folder))  # the Result.skv a scan of the folder writes
    rows = calc_open(path, infilter, work)
    checks.expect(f"{kind}: rows", len(rows), len(names))
    check_saved_back(checks, report, work, kind, path, infilter)
    for i, (name, row) in enumerate(zip(names, rows)):
        what = f"{kind}: {name[:20]!r}"
        cells = list(row)
        parts = ("'" + decode(name)).split(";")
        # A ";" in a name splits it across cells, as the README says.
        for part in parts:
            checks.expect(what, cells.pop(0) if cells else None, text_cell(part))
        checks.counts(what, cells, i)


def check_saved_back(checks, report, work, kind, path, infilter):
    """Saves the sheet of `path` back as Text CSV separated by ";" without a
    string delimiter, in the charset it was opened with, as the hint says."""
    charset = infilter.split(":")[1].split(",")[2]
    saved = calc_convert(path, infilter, f"csv:Text - txt - csv (StarCalc):59,,{charset},1", ".csv", work)
    rejected = subprocess.run([report, "--format", "skv", saved], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    checks.expect(f"{kind} saved by Calc: exit status", rejected.returncode, 1)
    lines = rejected.stderr.decode(errors="replace").splitlines()
    checks.expect(f"{kind} saved by Calc: message", [line.split(":")[0:2] for line in lines[:1]],
                  [["tavrix-report", " cannot read result file " + saved]])
    hint = lines[1] if len(lines) == 2 else ""
    command = hint.partition("in CR LF: ")[2]
    checks.expect(f"{kind} saved by Calc: the hint's command", command.startswith("sed "), True)
    remade = os.path.join(work, f"{kind}-remade.skv")
    command = command.replace("SAVED.csv", shlex.quote(saved)).replace("Result.skv", shlex.quote(remade))
    subprocess.run(["sh", "-c", command], check=True)
    with open(path, "rb") as f:
        original = f.read()
    checks.expect(f"{kind} saved by Calc, remade as the hint says", fx.run(report, "--format", "skv", remade),
                  original)


def main():
    report, readme = sys.argv[1], sys.argv[2]
    if shutil.which("soffice") is None:
        print("LibreOffice is not installed (apt-get install libreoffice-calc-nogui): the Calc recipes are not run")
        sys.exit(77)
    with open(readme, encoding="utf-8") as f:
        documented = f.read()
    checks = Checks()
    for infilter in (CSV_FILTER, SKV_UTF8_FILTER, SKV_8BIT_FILTER):
        checks.expect("README shows the filter", infilter in documented, True)
    utf8_names = [n for n in fx.SPREADSHEET_NAMES if fx.is_utf8(n)]
    ascii_and_8bit = [n for n in fx.SPREADSHEET_NAMES if n.isascii() or not fx.is_utf8(n)]
    with tempfile.TemporaryDirectory() as work:
        check_csv(checks, report, work)
        check_skv(checks, report, work, "skv-utf8", utf8_names, SKV_UTF8_FILTER, lambda n: n.decode("utf-8"))
        check_skv(checks, report, work, "skv-8bit", ascii_and_8bit, SKV_8BIT_FILTER, lambda n: n.decode("cp1252"))
    for failure in checks.failures:
        print("FAIL", failure)
    print(f"{checks.cells} cells checked in Calc, {len(checks.failures)} wrong")
    sys.exit(1 if checks.failures else 0)


if __name__ == "__main__":
    main()
