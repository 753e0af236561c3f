# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Reads the CSV of tavrix-report and tavrix-scan back with Python's csv
module, a parser other than the writer, and checks that it is UTF-8, that
every name comes back as the text of its bytes (UTF-8, or else Windows-1252)
and that no field could start a spreadsheet formula.

Usage: csv_read_back.py TAVRIX_REPORT TAVRIX_SCAN"""

import csv
import io
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_fixtures as fx  # noqa: E402

FORMULA_STARTS = ("=", "+", "-", "@", "\t", "\r")


def read_csv(data):
    text = data.decode("utf-8")  # strict: the CSV is UTF-8 text, whatever the names' bytes
    assert "\r\n" not in text, "lines end in LF"
    return list(csv.reader(io.StringIO(text, newline=""), strict=True))


def exact(field):
    """The name's text: the guard apostrophe removed."""
    return field[1:] if field.startswith("'") else field


def check_fields(rows):
    for row in rows:
        for field in row:
            assert not field.startswith(FORMULA_STARTS), f"formula-like field: {field[:40]!r}"


def main():
    report, scan = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        one = os.path.join(tmp, "one")
        two = os.path.join(tmp, "two, \"quoted\"")
        fx.write_hostile_folder(one)
        fx.write_hostile_folder(two)
        expected = fx.parse_skv(fx.run(report, "--format", "skv", one))
        assert len(expected) == len(fx.HOSTILE_NAMES)

        rows = read_csv(fx.run(report, "--format", "csv", one))
        assert rows[0] == ["tag", "inactive", "active", "acknowledged"], rows[0]
        check_fields(rows)
        expected = [(fx.auto_text(name), *counts) for name, *counts in expected]
        got = [(exact(r[0]), int(r[1]), int(r[2]), int(r[3])) for r in rows[1:]]
        assert got == expected, "tavrix-report csv differs from its skv"

        # Several folders: a folder column, one header.
        rows = read_csv(fx.run(scan, "-q", "--stdout", "--format", "csv", one, two))
        assert rows[0] == ["folder", "tag", "inactive", "active", "acknowledged"], rows[0]
        check_fields(rows)
        got = [(exact(r[0]), exact(r[1]), int(r[2]), int(r[3]), int(r[4])) for r in rows[1:]]
        want = [(folder + "/", *record) for folder in (one, two) for record in expected]
        assert got == want, "tavrix-scan csv differs from the skv"
        assert not os.path.exists(os.path.join(one, "Result.skv"))

        # Control bytes, NUL among them, come back as they are: the fields
        # that hold them are quoted.
        controls = [b"nul\x00byte", b"ctrl\x01\x1b[31m", b"tab\tinside", b"del\x7f", b"\x1f"]
        three = os.path.join(tmp, "three")
        fx.write_hostile_folder(three, controls)
        data = fx.run(report, "--format", "csv", three)
        for line in data.split(b"\n")[1:-1]:
            assert line.startswith(b'"'), f"control bytes outside quotes: {line!r}"
        rows = read_csv(data)
        assert [r[0] for r in rows[1:]] == [name.upper().decode() for name in controls], rows
    print(f"{len(expected)} hostile names and {len(controls)} with control bytes read back from csv as their text")


if __name__ == "__main__":
    main()
