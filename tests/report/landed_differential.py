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
compared without it."""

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


def normalised(text):
    return re.sub(rb'<li id="generated">.*?</li>', b'<li id="generated"></li>', text)


def without_later_parts(text):
    """The output as the landed programs wrote it: the kpi keys added since
    ("daily" on, each after the landed "hourly", up to the object's end) and
    the page's By console section taken out, every other byte kept."""
    at = text.find(b',\n"daily":[')
    if text.startswith(b'{"events":') and at != -1 and text.endswith(b'}\n'):
        text = text[:at] + b'}\n'
    return re.sub(rb'<section id="by-console".*?</section>\n', b"", text, flags=re.S)


def run(program, arguments, cwd, output_file=None):
    if output_file and os.path.exists(output_file):
        os.remove(output_file)
    done = subprocess.run([program] + arguments, cwd=cwd, capture_output=True, timeout=300)
    written = b""
    if output_file and os.path.exists(output_file):
        with open(output_file, "rb") as f:
            written = f.read()
    # The program's own path is no part of what it says.
    stderr = done.stderr.replace(program.encode(), b"PROGRAM")
    return done.returncode, normalised(done.stdout), normalised(written), stderr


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
        new = run(new_report, arguments, data, output_file)
        new = (new[0], without_later_parts(new[1]), without_later_parts(new[2]), new[3])
        if old != new:
            failures += 1
            parts = [name for name, a, b in zip(("exit status", "stdout", "-o file", "stderr"), old, new) if a != b]
            print("tavrix-report %s: %s differ" % (" ".join(arguments), ", ".join(parts)))
            if "stderr" in parts:
                print("  landed: %r\n  new:    %r" % (old[3][:300], new[3][:300]))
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
    total = len(cases) + len(scan_cases) + 1
    print("%d of %d runs as the landed %s's" % (total - failures, total, commit))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
