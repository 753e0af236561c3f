# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Reads the JSON outputs with jq, the JSON tool of shell scripts:
tavrix-scan --format json, tavrix-report --format json and --format kpi over
a folder of hostile and spreadsheet-like names, in UTF-8 and in an 8-bit
code page. jq must parse every document; each name it gives back (as base64
of its text, so that no byte is lost on the way out of jq) must be the text
that --encoding auto makes of the name's bytes in Result.skv, `tag_hex` those
bytes exactly where a name is not UTF-8, and the counts those of Result.skv.

Usage: json_read_by_jq.py TAVRIX_REPORT TAVRIX_SCAN
Exits 77 when jq is not installed."""

import base64
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_fixtures as fx  # noqa: E402

SKIP = 77


def jq(program, document):
    done = subprocess.run(["jq", "-r", program], input=document, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    assert done.returncode == 0, f"jq {program!r} failed: {done.stderr.decode(errors='replace')}"
    return done.stdout.decode("ascii").splitlines()


def named(line):
    """(text, hex, rest) of a line "base64 of the tag<TAB>tag_hex or empty<TAB>..."."""
    fields = line.split("\t")
    return base64.b64decode(fields[0]).decode("utf-8"), fields[1], fields[2:]


def check_table(what, document, records):
    lines = jq('.[] | [(.tag | @base64), (.tag_hex // ""), .inactive, .active, .acknowledged] | @tsv', document)
    assert len(lines) == len(records), (what, len(lines), len(records))
    for line, (name, inactive, active, acked) in zip(lines, records):
        text, hex_, counts = named(line)
        assert text == fx.auto_text(name), (what, text[:60], name[:60])
        assert hex_ == ("" if fx.is_utf8(name) else name.hex()), (what, hex_, name[:60])
        assert counts == [str(inactive), str(active), str(acked)], (what, counts, name[:60])


def check_kpi(document, records):
    # A name as text with its hex where it is not UTF-8: an 8-bit name and a
    # UTF-8 one can read alike, their hex tells them apart.
    shown = {(fx.auto_text(name), "" if fx.is_utf8(name) else name.hex()) for name, *_ in records}
    # Every tag anywhere in the document, at whatever depth.
    lines = jq('.. | objects | select(has("tag")) | [(.tag | @base64), (.tag_hex // "")] | @tsv', document)
    assert lines, "kpi: no tag in the document"
    for line in lines:
        text, hex_, _ = named(line)
        assert (text, hex_) in shown, ("kpi: a tag that is not in the table", text[:60], hex_[:60])
    # Every line of the folder carries a time: each event is a timed one.
    timed, untimed, alarms = jq("[.events.timed, .events.untimed, .alarms] | @tsv", document)[0].split("\t")
    assert int(timed) == sum(sum(r[1:]) for r in records), ("kpi: timed events", timed)
    assert (int(untimed), int(alarms)) == (0, sum(r[2] for r in records)), ("kpi", untimed, alarms)


def main():
    report, scan = sys.argv[1], sys.argv[2]
    if shutil.which("jq") is None:
        print("SKIP: jq is not installed (scripts/install-deps.sh all installs it)")
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        folder = os.path.join(tmp, "names")
        names = list(dict.fromkeys(fx.HOSTILE_NAMES + [n for n in fx.SPREADSHEET_NAMES if n]))
        fx.write_hostile_folder(folder, names)
        records = fx.parse_skv(fx.run(report, "--format", "skv", folder))
        assert len(records) == len(names), (len(records), len(names))
        assert any(not fx.is_utf8(r[0]) for r in records) and any(not r[0].isascii() and fx.is_utf8(r[0]) for r in records)
        check_table("tavrix-scan --format json", fx.run(scan, "--stdout", "--format", "json", folder), records)
        check_table("tavrix-report --format json", fx.run(report, "--format", "json", folder), records)
        check_kpi(fx.run(report, "--format", "kpi", folder), records)
    print(f"jq read the json of both programs and the kpi output: {len(records)} names, each as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
