# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Both programs of this tree against those of a landed commit: every format,
with and without options, on examples/plant and on a generated month of three
consoles, must give the same bytes on standard output, in the -o file and on
standard error, and the same exit status.

    landed_differential.py NEW_REPORT NEW_SCAN SOURCE_DIR WORK_DIR [COMMIT]

The landed programs are built once from `git archive COMMIT` of SOURCE_DIR
into WORK_DIR (kept there, so that a second run takes seconds), without the
window and without tests. Exit 77 (skipped) where the tree has no git history
holding COMMIT. The page's "Made:" line holds the minute it was made and is
compared without it. The kpi object is compared up to the keys it has grown
since (HANDOUT_KEYS on), which must follow the landed ones; the page, whose
layout is the hand-out's now, is left out of the byte comparison (its exit
status and standard error are still compared); the warning of an empty range
is taken off standard error first."""

import os
import random
import re
import shutil
import subprocess
import sys
import tarfile
import io

LANDED = "59300bc"


def skip(reason):
    print("skipped: " + reason)
    sys.exit(77)


def build_landed(source_dir, work_dir, commit):
    bin_dir = os.path.join(work_dir, "build-" + commit)
    report = os.path.join(bin_dir, "tavrix-report")
    scan = os.path.join(bin_dir, "tavrix-scan")
    if os.access(report, os.X_OK) and os.access(scan, os.X_OK):
        return report, scan
    try:
        archive = subprocess.run(["git", "-C", source_dir, "archive", "--format=tar", commit],
                                 check=True, capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        skip("no git history holding %s here (%s)" % (commit, error))
    tree = os.path.join(work_dir, "tree-" + commit)
    shutil.rmtree(tree, ignore_errors=True)
    with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
        tar.extractall(tree)
    jobs = str(min(6, os.cpu_count() or 1))
    subprocess.run(["cmake", "-S", tree, "-B", bin_dir, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                    "-DTAVRIX_WINDOW=OFF", "-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", bin_dir, "--parallel", jobs, "--target", "tavrix-report", "tavrix-scan"],
                   check=True, stdout=subprocess.DEVNULL)
    return report, scan


STATES = ["ACTIVE", "INACTIVE", "ACKNOWLEDGED", "Active", "inactive", "Acknowledged"]


def write_console(folder, seed, quiet_day=None):
    """A month (November 2026) of one console: daily logs, a steady load with
    floods, chattering tags, long episodes, acknowledgements, lines that are
    no event, untimed events, names in Windows-1252 and CR LF line ends."""
    rng = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    tags = ["PUMP_%02d" % i for i in range(40)] + ["VALVE_%02d" % i for i in range(40)]
    tags += ["CAF\xc9_%d" % seed, "DRYER_\xdc"]
    for day in range(1, 31):
        if day == quiet_day:
            continue
        lines = []
        second = rng.randrange(0, 300)
        while second < 86400:
            hh, mm, ss = second // 3600, second // 60 % 60, second % 60
            stamp = "2026-11-%02d %02d:%02d:%02d" % (day, hh, mm, ss)
            roll = rng.random()
            if roll < 0.1:
                lines.append("%s plc: operator login on station %d" % (stamp, rng.randrange(5)))
            elif roll < 0.12:
                lines.append("--- no clock here -- scada: %s %02d:%02d:%02d %s" % (rng.choice(STATES), hh, mm, ss,
                                                                              rng.choice(tags)))
            else:
                tag = rng.choice(tags[:10]) if rng.random() < 0.5 else rng.choice(tags)
                lines.append("%s plc: %s %02d:%02d:%02d %s" % (stamp, rng.choice(STATES), hh, mm, ss, tag))
            # A flood now and then: a burst of alarms a second apart.
            if rng.random() < 0.002:
                for k in range(rng.randrange(20, 80)):
                    t = min(second + k, 86399)
                    clock = "%02d:%02d:%02d" % (t // 3600, t // 60 % 60, t % 60)
                    lines.append("2026-11-%02d %s plc: ACTIVE %s %s" % (day, clock, clock, rng.choice(tags)))
            second += rng.randrange(1, 120)
        ending = "\r\n" if day % 2 else "\n"
        with open(os.path.join(folder, "2026-11-%02d.log" % day), "wb") as out:
            out.write(ending.join(lines).encode("latin-1") + ending.encode())


# Where the keys the kpi object has grown since the landed commit begin.
HANDOUT_KEYS = b',\n"average_per_day":'
PAGE_START = b"<!DOCTYPE html>"
EMPTY_RANGE_WARNING = re.compile(rb"^tavrix-report: warning: no event [^\n]*\n", re.M)


def format_of(arguments):
    return arguments[arguments.index("--format") + 1] if "--format" in arguments else "html"


def as_landed(arguments, result):
    """The new program's result without what it adds by design."""
    code, out, written, err = result
    fmt = format_of(arguments)

    def grown(text):
        if fmt == "html" and text.startswith(PAGE_START):
            return b"(the page: not compared)"
        if fmt == "kpi" and HANDOUT_KEYS in text:
            cut = text.index(HANDOUT_KEYS)
            assert text.endswith(b"}\n"), text[-40:]
            return text[:cut] + b"}\n"
        return text
    return code, grown(out), grown(written), EMPTY_RANGE_WARNING.sub(b"", err)


def normalised(text):
    return re.sub(rb'<li id="generated">.*?</li>', b'<li id="generated"></li>', text)


# What the alarms that come together add, and nothing else: the kpi's
# "related" object at the end and each flood's "tags" and "like" after its
# other keys; the page's section and its styles, and the floods' column. A
# name in the kpi has its quotes escaped and one on the page its "<", so none
# of these texts can stand inside a name.
RELATED_ADDED = [
    (re.compile(rb',\n"related":\{"window_seconds":.*\}\}\n\Z', re.S), b"}\n"),
    (re.compile(rb',"tags":\d+,"like":(?:null|\{"flood":\d+,"jaccard":[-+.e0-9]+\})(?=\}(?:,\n  |\n\]))'), b""),
    (re.compile(rb'<section id="related-alarms">\n.*?</section>\n', re.S), b""),
    (re.compile(rb'/\* The alarms that come together: [^\n]*\n#related-alarms table [^\n]*\n'
                rb'#related-alarms h3 [^\n]*\ntd\.like [^\n]*\n'), b""),
    (re.compile(rb'<th scope="col" class="like">Like an earlier flood</th>'), b""),
    (re.compile(rb'<td class="like">[^<]*</td>'), b""),
]


def without_related(text):
    for pattern, replacement in RELATED_ADDED:
        text = pattern.sub(replacement, text)
    return text


def new_as_landed(arguments, result):
    """The new program's result without what the hand-out and the alarms
    that come together add by design."""
    code, out, written, err = as_landed(arguments, result)
    return code, without_related(out), without_related(written), err


def run(program, arguments, cwd, output_file=None, strip=lambda text: text):
    if output_file and os.path.exists(output_file):
        os.remove(output_file)
    done = subprocess.run([program] + arguments, cwd=cwd, capture_output=True, timeout=300)
    written = b""
    if output_file and os.path.exists(output_file):
        with open(output_file, "rb") as f:
            written = f.read()
    # The program's own path is no part of what it says.
    stderr = done.stderr.replace(program.encode(), b"PROGRAM")
    return done.returncode, strip(normalised(done.stdout)), strip(normalised(written)), stderr


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    new_report, new_scan, source_dir, work_dir = (os.path.abspath(a) for a in sys.argv[1:5])
    commit = sys.argv[5] if len(sys.argv) > 5 else LANDED
    os.makedirs(work_dir, exist_ok=True)
    old_report, old_scan = build_landed(source_dir, work_dir, commit)

    data = os.path.join(work_dir, "data")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    shutil.copytree(os.path.join(source_dir, "examples", "plant"), os.path.join(data, "plant"))
    for i, name in enumerate(["console-a", "console-b", "console-c"]):
        write_console(os.path.join(data, name), seed=i + 1, quiet_day=12 if i == 1 else None)
    # A result file among the sources, written by the landed scan.
    subprocess.run([old_scan, "-q", "plant"], cwd=data, check=True)
    shutil.move(os.path.join(data, "plant", "Result.skv"), os.path.join(data, "plant.skv"))

    consoles = ["console-a", "console-b/", "console-c"]
    source_sets = [["plant"], consoles, ["plant.skv", "console-a"], ["plant.skv"]]
    option_sets = [
        [],
        ["-j", "1"],
        ["-j", "4"],
        ["--from", "2026-11-10", "--to", "2026-11-20 12:30"],
        ["--from", "2026-12-17T06:30"],
        ["--to", "2026-11-03"],
        ["--flood-start", "4", "--flood-end", "2", "--chatter", "2", "--stale-hours", "2"],
        ["--encoding", "CP1252", "--top", "5", "--title", "A <b>month</b>"],
        ["--encoding", "utf-8"],
        ["--from", "2030-01-01"],
    ]
    formats = ["html", "skv", "csv", "json", "kpi"]
    cases = []
    for sources in source_sets:
        for options in option_sets:
            for fmt in formats:
                cases.append(["--format", fmt] + options + sources)
    # -o, and what goes wrong: usage errors, a missing source, a bad result file.
    cases += [["--format", fmt, "-o", "out.txt"] + consoles for fmt in formats]
    cases += [["--format", "kpi", "-o", "out.txt", "--from", "2026-11-05"] + consoles]
    cases += [
        [], ["--version"], ["--format", "pdf", "plant"], ["--top", "0", "plant"],
        ["--from", "2026-13-01", "plant"], ["--from", "2026-11-02", "--to", "2026-11-01", "plant"],
        ["--chatter", "0", "plant"], ["--flood-end", "20", "plant"], ["no-such-folder"],
        ["--from", "2026-11-01", "plant.skv"], ["--format", "json", "plant", "no-such-file.skv"],
        ["--encoding", "NO-SUCH-CHARSET", "plant"], ["-j", "0", "plant"], ["--format", "kpi", ""],
    ]
    failures = 0
    for arguments in cases:
        output_file = os.path.join(data, "out.txt") if "-o" in arguments else None
        old = run(old_report, arguments, data, output_file)
        new = new_as_landed(arguments, run(new_report, arguments, data, output_file))
        if format_of(arguments) == "html":
            old = old[:1] + tuple(b"(the page: not compared)" if part.startswith(PAGE_START) else part
                                  for part in old[1:3]) + old[3:]
        if old != new:
            failures += 1
            parts = [name for name, a, b in zip(("exit status", "stdout", "-o file", "stderr"), old, new) if a != b]
            print("tavrix-report %s: %s differ" % (" ".join(arguments), ", ".join(parts)))
            if "stderr" in parts:
                print("  landed: %r\n  new:    %r" % (old[3][:300], new[3][:300]))
    # The plant with a logger boot line of 1970: the landed programs count it
    # like any other event. This tree counts it too, but tells it (one line
    # on standard error, a note on the page, for the formats with figures)
    # and needs --long-period for the 56 years it makes: with that, and
    # those two taken out, every byte must be the landed programs'.
    boot = os.path.join(data, "boot")
    shutil.copytree(os.path.join(source_dir, "examples", "plant"), boot)
    with open(os.path.join(boot, "boot.log"), "wb") as out:
        out.write(b"1970-01-01 00:00:05 logger: ACTIVE 00:00:05 BOOT\n")
    warning = re.compile(rb"tavrix-report: 1 event far from the rest \(more than 30 days before 2026-12-16 or after "
                         rb"2026-12-18\), the first 1970-01-01 00:00:05 BOOT ACTIVE; --drop-outliers leaves it out\n")
    note = re.compile(rb'<p class="note" id="alarm-outliers">[^\n]*</p>\n')
    boot_cases = 0
    for fmt in formats:
        for options in ([], ["-j", "1"], ["--from", "1969-12-31", "--flood-start", "4", "--flood-end", "2"]):
            arguments = ["--format", fmt] + options + ["boot"]
            boot_cases += 1
            old = run(old_report, arguments, data)
            if fmt == "html":
                old = old[:1] + tuple(b"(the page: not compared)" if part.startswith(PAGE_START) else part
                                      for part in old[1:3]) + old[3:]
            raw = run(new_report, ["--long-period"] + arguments, data)
            told = fmt in ("html", "kpi")
            notes = len(note.findall(raw[1]))  # before the page is set aside
            status, out, written, err = new_as_landed(arguments, raw)
            err, warnings = warning.subn(b"", err)
            out = note.sub(b"", out)
            if (warnings, notes) != ((1, 1 if fmt == "html" else 0) if told else (0, 0)):
                failures += 1
                print("tavrix-report --long-period %s: %d warnings, %d notes" % (" ".join(arguments), warnings, notes))
            if old != (status, out, written, err):
                failures += 1
                print("tavrix-report --long-period %s: differs but for the outlier's warning and note"
                      % " ".join(arguments))

    # With a baseline, the new program's kpi object and page hold every byte
    # of the landed program's for the current range: the object up to its
    # end, then "baseline" (the object of the baseline range alone) and
    # "change"; the page with the comparison's section taken out. Each of
    # the two objects is this tree's own, whose bytes are the landed ones'
    # once what the alarms that come together add is taken out.
    baseline_cases = [(["--from", "2026-11-16", "--to", "2026-12-01"], ["--from", "2026-11-01", "--to", "2026-11-16"]),
                      (["--from", "2026-11-01", "--to", "2026-11-08 12:00"],
                       ["--from", "2026-11-20", "--to", "2026-12-01"])]
    for sources in (consoles, ["plant"]):
        for (current, base) in baseline_cases:
            for fmt in ("kpi", "html"):
                arguments = ["--format", fmt] + current + sources
                compared = ["--format", fmt] + current + ["--baseline-" + base[0][2:], base[1],
                                                          "--baseline-" + base[2][2:], base[3]] + sources
                old = run(old_report, arguments, data)
                new = run(new_report, compared, data)
                same = old[0] == new[0] == 0 and old[3] == EMPTY_RANGE_WARNING.sub(b"", new[3])
                if fmt == "kpi":
                    base_old = run(old_report, ["--format", "kpi"] + base + sources, data)[1]
                    base_arguments = ["--format", "kpi"] + base + sources
                    alone = run(new_report, arguments, data)
                    base_alone = run(new_report, base_arguments, data)
                    # The baseline's object is the one its range alone gives, but
                    # for "sources", which only the report's own range has.
                    base_object = base_alone[1][:base_alone[1].index(b',\n"sources":[')]
                    head = alone[1][:-2] + b',\n"baseline":' + base_object
                    same = (same and new_as_landed(arguments, alone)[1] == old[1]
                            and new_as_landed(base_arguments, base_alone)[1] == base_old
                            and new[1].startswith(head) and new[1][len(head):].startswith(b'},\n"change":{'))
                else:
                    # The page is the hand-out's, not the landed one's: the
                    # section is there, and the page without it is the one
                    # the range alone gives.
                    stripped = re.sub(rb'<section id="baseline-comparison">.*?</section>\n', b"", new[1], flags=re.S)
                    alone = normalised(run(new_report, arguments, data)[1])
                    same = same and stripped != new[1] and normalised(stripped) == alone
                cases.append(compared)
                if not same:
                    failures += 1
                    print("tavrix-report %s: the landed bytes of %s are not all there" % (" ".join(compared),
                                                                                      " ".join(arguments)))
    # tavrix-scan: its formats on standard output, and the Result.skv it writes.
    scan_cases = [["--stdout"] + consoles, ["--stdout", "--format", "csv"] + consoles,
                  ["--stdout", "--format", "json", "--encoding", "CP1252", "console-a"],
                  ["--stdout", "-j", "1", "plant"], ["--stdout", "--format", "pdf", "plant"], ["no-such-folder"]]
    for arguments in scan_cases:
        old = run(old_scan, arguments, data)
        new = run(new_scan, arguments, data)
        if old != new:
            failures += 1
            print("tavrix-scan %s differs" % " ".join(arguments))
    for program in (old_scan, new_scan):
        subprocess.run([program, "-q", "console-a"], cwd=data, check=True)
        with open(os.path.join(data, "console-a", "Result.skv"), "rb") as f:
            written = f.read()
        if program == old_scan:
            landed_result = written
    if written != landed_result:
        failures += 1
        print("tavrix-scan console-a: Result.skv differs")
    total = len(cases) + boot_cases + len(scan_cases) + 1
    print("%d of %d runs as the landed %s's" % (total - failures, total, commit))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
