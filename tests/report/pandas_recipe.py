# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Runs the README's pandas recipe for real on the CSV of tavrix-report and
of tavrix-scan over folders of names that pandas likes to take for numbers,
booleans or missing values, and checks every name and every count.

Usage: pandas_recipe.py TAVRIX_REPORT TAVRIX_SCAN README.md
Exits 77 when pandas is not installed for this Python."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report_fixtures as fx  # noqa: E402

try:
    import pandas as pd
except ImportError:
    print(f"pandas is not installed for {sys.executable} (apt-get install python3-pandas): the recipe is not run")
    sys.exit(77)

# The recipe as the README gives it.
RECIPE = '''table = pd.read_csv(path, dtype={"tag": str}, keep_default_na=False)
table["tag"] = table["tag"].str.replace("^'", "", regex=True)'''
RECIPE_FOLDERS = '''table = pd.read_csv(path, dtype={"folder": str, "tag": str}, keep_default_na=False)
table["folder"] = table["folder"].str.replace("^'", "", regex=True)
table["tag"] = table["tag"].str.replace("^'", "", regex=True)'''


def run_recipe(recipe, path):
    scope = {"pd": pd, "path": path}
    exec(recipe, scope)
    return scope["table"]


def main():
    report, scan, readme = sys.argv[1:4]
    with open(readme, encoding="utf-8") as f:
        documented = f.read()
    failures = []
    checked = 0

    def expect(what, got, want):
        nonlocal checked
        checked += 1
        if got != want:
            failures.append(f"{what}: got {got!r:.80}, want {want!r:.80}")

    for recipe in (RECIPE, RECIPE_FOLDERS):
        expect("README shows the recipe", recipe in documented, True)
    names = fx.SPREADSHEET_NAMES
    with tempfile.TemporaryDirectory() as work:
        # The second folder's name in an 8-bit code page, as the names of its logs.
        one, two = os.fsencode(os.path.join(work, "one")), os.fsencode(os.path.join(work, "-two\u00e9")).replace(
            "\u00e9".encode(), b"\xe9")
        fx.write_hostile_folder(one, names)
        fx.write_hostile_folder(two, names)
        path = os.path.join(work, "load.csv")
        report, scan = os.fsencode(report), os.fsencode(scan)
        fx.run(report, "--format", "csv", "-o", path, one)
        table = run_recipe(RECIPE, path)
        expect("report: columns", list(table.columns), ["tag", "inactive", "active", "acknowledged"])
        for column in ("inactive", "active", "acknowledged"):
            expect(f"report: {column} type", str(table[column].dtype), "int64")
        expect("report: rows", len(table), len(names))
        for i, (name, row) in enumerate(zip(names, table.itertuples(index=False))):
            expect(f"report: {name[:20]!r}", (row.tag, row.inactive, row.active, row.acknowledged),
                   (fx.auto_text(name), *fx.expected_counts(i)))

        with open(path, "wb") as f:
            f.write(fx.run(scan, "-q", "--stdout", "--format", "csv", one, two))
        table = run_recipe(RECIPE_FOLDERS, path)
        expect("scan: rows", len(table), 2 * len(names))
        for folder_index, folder in enumerate((one, two)):
            for i, name in enumerate(names):
                row = table.iloc[folder_index * len(names) + i]
                expect(f"scan: {folder[-4:]!r} {name[:20]!r}",
                       (row["folder"], row["tag"], row["inactive"], row["active"], row["acknowledged"]),
                       (fx.auto_text(folder + b"/"), fx.auto_text(name), *fx.expected_counts(i)))
    for failure in failures:
        print("FAIL", failure)
    print(f"{checked} values checked with pandas {pd.__version__}, {len(failures)} wrong")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
