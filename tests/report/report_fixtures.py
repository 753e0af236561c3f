# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Folders of log files and readers of the report's outputs, shared by the
report's script tests (CSV read back, the page in a real browser)."""

import os
import subprocess

STAMP = b"2026-12-18 10:00:00"

# Names that try to break out of their place in each output format. The
# scan upper-cases a-z, which leaves them just as dangerous.
HOSTILE_NAMES = [
    b"<script>alert(1)</script>",
    b"\"><img src=x onerror=alert(1)>",
    b"</svg><script>alert(2)</script>",
    b"<iframe src=javascript:alert(3)></iframe>",
    b"' onmouseover='alert(4)' x='",
    b"=HYPERLINK(\"http://x\",\"y\")",
    b"+1+1",
    b"-2+3",
    b"@SUM(A1)",
    b"\tTAB FIRST",
    b"'QUOTE FIRST",
    b"a,b \"c\"",
    b";semi;colon;",
    b"\xff\xfe broken \xc3",
    b"ctrl\x01\x1b[31m",
    "rtl\u202egnp.exe".encode(),
    "\u00dcber \u20ac".encode(),
    b"L" * 100_000,
]


# Names that a spreadsheet or a data-frame library would take for something
# other than text: numbers, booleans, dates, times, missing values, formulas,
# a separator, letters outside ASCII in UTF-8 and in Windows-1252, a 10 kB
# name and the empty name.
SPREADSHEET_NAMES = [
    b"0012", b"1E5", b"TRUE", b"1/2", b"00:30", b"NA", b"NULL", b"#N/A", b"N/A", b"NAN", b"=1+1", b"-5",
    b"+7", b"@SUM(A1)", b"A;B", b"A,B", b"SAY \"HI\"", b"'QUOTED", b"",
    "PUMPE_\u00c4\u00d6\u00dc".encode(), "\u0414\u0410\u0412\u041b\u0415\u041d\u0418\u0415".encode(),
    "\u30dd\u30f3\u30d7".encode(),
    b"PUMPE_\xc4\xd6\xdc", b"CAF\xc9",
    b"K" * 10240,
]


def is_utf8(name):
    try:
        name.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def expected_counts(i):
    """The (inactive, active, acknowledged) counts of the i-th name of a
    folder written by write_hostile_folder."""
    return (i % 3, i + 1, i % 2)


def event_line(state, tag):
    return STAMP + b" ab: " + state + b" 12:00:07 " + tag + b"\r\n"


def write_hostile_folder(path, names=HOSTILE_NAMES):
    """Writes one log file whose tags are the hostile names, each with a
    different number of ACTIVE events (so they all reach the top list)."""
    os.makedirs(path, exist_ok=True)
    lines = []
    for i, name in enumerate(names):
        lines += [event_line(b"ACTIVE", name)] * (i + 1)
        lines += [event_line(b"INACTIVE", name)] * (i % 3)
        lines += [event_line(b"ACKNOWLEDGED", name)] * (i % 2)
    with open(os.path.join(os.fsencode(path), b"hostile.log"), "wb") as f:
        f.write(b"".join(lines))


def run(program, *args):
    """Runs `program`; returns its standard output as bytes, raises on a failure."""
    done = subprocess.run([program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if done.returncode != 0:
        raise RuntimeError(f"{program} {args} exited with {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


CP1252_UNDEFINED = (0x81, 0x8D, 0x8F, 0x90, 0x9D)


def auto_text(name):
    """The text that --encoding auto makes of the bytes `name`, by Python's own
    codecs: UTF-8 when the whole name is valid UTF-8, else Windows-1252 with
    the five bytes it leaves undefined as the C1 controls of their value."""
    try:
        return name.decode("utf-8")
    except UnicodeDecodeError:
        return "".join(chr(b) if b in CP1252_UNDEFINED else bytes([b]).decode("cp1252") for b in name)


def parse_skv(data):
    """The records of Result.skv bytes, as (name, inactive, active, acked), read
    independently of the program: counts from the right."""
    records = []
    for line in data.split(b"\r\n")[:-1]:
        assert line.startswith(b"'"), line
        name, inactive, active, acked = line[1:].rsplit(b";", 3)
        records.append((name, int(inactive), int(active), int(acked)))
    return records
