# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

"""Checks documents of tavrix-report's kpi format against their schema with
Python's json module: exactly the keys, in the order written, each value of
its type (an integer where a count stands, a real number or null where a
figure may be missing, a time as YYYY-MM-DDTHH:MM:SS). Prints nothing and
exits 0 when every document passes; else names the document and the key.

Usage: kpi_schema.py FILE...     (each FILE one kpi document)"""

import json
import re
import sys

TIME = re.compile(r"\A\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\Z")
HEX = re.compile(r"\A(?:[0-9a-f]{2})+\Z")


def count(value, where):
    assert type(value) is int and value >= 0, f"{where}: a count, not {value!r}"


def real(value, where, nullable=True):
    if value is None and nullable:
        return
    assert type(value) is float, f"{where}: a real number, not {value!r}"


def time(value, where, nullable=False):
    if value is None and nullable:
        return
    assert type(value) is str and TIME.match(value), f"{where}: a time, not {value!r}"


def keys(obj, expected, where):
    assert type(obj) is dict, f"{where}: an object, not {obj!r}"
    names = [k for k in obj if k != "tag_hex"]
    assert names == expected, f"{where}: keys {names}, not {expected}"


def tag(obj, where):
    assert type(obj["tag"]) is str, f"{where}.tag"
    if "tag_hex" in obj:
        assert HEX.match(obj["tag_hex"]), f"{where}.tag_hex"
        assert list(obj).index("tag_hex") == 1, f"{where}: tag_hex follows tag"
        # Not UTF-8, so the text is the Windows-1252 reading of the bytes (--encoding auto).
        name = bytes.fromhex(obj["tag_hex"])
        assert obj["tag"] == "".join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode("cp1252")
                                     for b in name), f"{where}: tag is not the Windows-1252 text of tag_hex"


FIRST_KEYS = ["events", "top10_share_percent", "period", "alarms", "average_per_10min", "average_per_hour",
              "peak_10min", "intervals_over_threshold", "percent_intervals_over_threshold", "floods",
              "percent_time_in_flood", "chattering", "stale", "standing", "acknowledgement", "hourly"]
# The day-by-day keys, after the hand-out's.
DAY_BY_DAY_KEYS = ["daily", "daily_average_per_10min", "daily_peak_mean", "longest_silence"]
# The hand-out's keys, which tavrix-report writes after the first ones.
HANDOUT_KEYS = ["average_per_day", "hours_over_30", "percent_hours_over_30", "fleeting", "fleeting_episodes",
                "stale_most_in_a_day"]


def check_handout(doc, where, timed):
    real(doc["average_per_day"], where + ".average_per_day", nullable=not timed)
    real(doc["percent_hours_over_30"], where + ".percent_hours_over_30", nullable=not timed)
    for key in ("hours_over_30", "stale_most_in_a_day"):
        if doc[key] is not None or timed:
            count(doc[key], f"{where}.{key}")
    if not timed:
        assert [doc[k] for k in HANDOUT_KEYS] == [None, None, None, [], 0, None], where + ": the hand-out's keys"
    count(doc["fleeting_episodes"], where + ".fleeting_episodes")
    for i, item in enumerate(doc["fleeting"]):
        w = f"{where}.fleeting[{i}]"
        keys(item, ["tag", "episodes"], w)
        tag(item, w)
        count(item["episodes"], w + ".episodes")
        assert item["episodes"] >= 1, w
    assert sum(item["episodes"] for item in doc["fleeting"]) == doc["fleeting_episodes"], where + ".fleeting"
    assert [item["episodes"] for item in doc["fleeting"]] == sorted((item["episodes"] for item in doc["fleeting"]),
                                                                     reverse=True), where + ".fleeting: most first"


def check(doc, where):
    # The first keys and "related" alone (the figures' own writer), or with
    # the hand-out's after them (tavrix-report), then the day-by-day keys and
    # each source's object, then a comparison with a baseline; the objects of
    # the sources and of the baseline are checked as this one is.
    present = list(doc)
    expected = FIRST_KEYS + ["related"]
    handout = present[len(expected):len(expected) + len(HANDOUT_KEYS)] == HANDOUT_KEYS
    if handout:
        expected += HANDOUT_KEYS
    for later in (DAY_BY_DAY_KEYS, ["sources"], ["baseline", "change"]):
        if present[len(expected):len(expected) + len(later)] == later:
            expected += later
    keys(doc, expected, where)
    for i, source in enumerate(doc.get("sources", [])):
        name = {k: v for k, v in source.items() if k in ("source", "source_hex")}
        assert "source" in name, f"{where}.sources[{i}]"
        check({k: v for k, v in source.items() if k not in name}, f"{where}.sources[{i}]")
    if "baseline" in doc:
        check(doc["baseline"], where + ".baseline")
    keys(doc["events"], ["timed", "untimed"], where + ".events")
    count(doc["events"]["timed"], where + ".events.timed")
    count(doc["events"]["untimed"], where + ".events.untimed")
    real(doc["top10_share_percent"], where + ".top10_share_percent")
    timed = doc["period"] is not None
    if timed:
        keys(doc["period"], ["start", "end", "intervals"], where + ".period")
        time(doc["period"]["start"], where + ".period.start")
        time(doc["period"]["end"], where + ".period.end")
        count(doc["period"]["intervals"], where + ".period.intervals")
        keys(doc["peak_10min"], ["start", "alarms"], where + ".peak_10min")
        time(doc["peak_10min"]["start"], where + ".peak_10min.start")
        count(doc["peak_10min"]["alarms"], where + ".peak_10min.alarms")
    else:
        assert doc["events"]["timed"] == 0, where + ": a timed event but no period"
        for key in ("average_per_10min", "average_per_hour", "peak_10min", "percent_intervals_over_threshold",
                    "percent_time_in_flood"):
            assert doc[key] is None, f"{where}.{key}: null without a timed event"
        for key in ("floods", "chattering", "stale", "standing", "hourly"):
            assert doc[key] == [], f"{where}.{key}: empty without a timed event"
        assert doc["alarms"] == 0 and doc["intervals_over_threshold"] == 0, where
    for key in ("average_per_10min", "average_per_hour", "percent_intervals_over_threshold",
                "percent_time_in_flood"):
        real(doc[key], f"{where}.{key}", nullable=not timed)
    count(doc["alarms"], where + ".alarms")
    count(doc["intervals_over_threshold"], where + ".intervals_over_threshold")
    for i, flood in enumerate(doc["floods"]):
        w = f"{where}.floods[{i}]"
        keys(flood, ["start", "end", "intervals", "alarms", "peak", "top", "tags", "like"], w)
        count(flood["tags"], w + ".tags")
        if flood["like"] is not None:
            keys(flood["like"], ["flood", "jaccard"], w + ".like")
            assert type(flood["like"]["flood"]) is int and 0 <= flood["like"]["flood"] < i, w + ".like.flood"
            real(flood["like"]["jaccard"], w + ".like.jaccard", nullable=False)
            assert 0 < flood["like"]["jaccard"] <= 1, w + ".like.jaccard"

        time(flood["start"], w + ".start")
        time(flood["end"], w + ".end")
        for key in ("intervals", "alarms", "peak"):
            count(flood[key], f"{w}.{key}")
        assert type(flood["top"]) is list and 1 <= len(flood["top"]) <= 5, w + ".top"
        for j, top in enumerate(flood["top"]):
            keys(top, ["tag", "alarms"], f"{w}.top[{j}]")
            tag(top, f"{w}.top[{j}]")
            count(top["alarms"], f"{w}.top[{j}].alarms")
    for i, item in enumerate(doc["chattering"]):
        w = f"{where}.chattering[{i}]"
        keys(item, ["tag", "most_in_60s", "alarms"], w)
        tag(item, w)
        count(item["most_in_60s"], w + ".most_in_60s")
        count(item["alarms"], w + ".alarms")
    for i, item in enumerate(doc["stale"]):
        w = f"{where}.stale[{i}]"
        keys(item, ["tag", "start", "end", "hours"], w)
        tag(item, w)
        time(item["start"], w + ".start")
        time(item["end"], w + ".end", nullable=True)
        real(item["hours"], w + ".hours", nullable=False)
    for i, item in enumerate(doc["standing"]):
        w = f"{where}.standing[{i}]"
        keys(item, ["tag", "since"], w)
        tag(item, w)
        time(item["since"], w + ".since")
    ack = doc["acknowledgement"]
    keys(ack, ["alarms", "acknowledged", "unacknowledged", "median_seconds", "p90_seconds"], where + ".acknowledgement")
    for key in ("alarms", "acknowledged", "unacknowledged"):
        count(ack[key], f"{where}.acknowledgement.{key}")
    assert ack["acknowledged"] + ack["unacknowledged"] == ack["alarms"] == doc["alarms"], where + ".acknowledgement"
    real(ack["median_seconds"], where + ".acknowledgement.median_seconds")
    real(ack["p90_seconds"], where + ".acknowledgement.p90_seconds")
    assert (ack["median_seconds"] is None) == (ack["acknowledged"] == 0), where + ".acknowledgement"
    for i, item in enumerate(doc["hourly"]):
        w = f"{where}.hourly[{i}]"
        keys(item, ["start", "alarms"], w)
        time(item["start"], w + ".start")
        count(item["alarms"], w + ".alarms")
    assert sum(h["alarms"] for h in doc["hourly"]) == doc["alarms"], where + ": the hours hold every alarm"
    related(doc["related"], timed, where + ".related")
    if handout:
        check_handout(doc, where, timed)


def related(rel, timed, where):
    keys(rel, ["window_seconds", "kept_activations", "crowded_activations", "pairs", "groups"], where)
    assert type(rel["window_seconds"]) is int and 1 <= rel["window_seconds"] <= 3600, where + ".window_seconds"
    count(rel["kept_activations"], where + ".kept_activations")
    count(rel["crowded_activations"], where + ".crowded_activations")
    assert rel["crowded_activations"] <= rel["kept_activations"], where + ": crowded among the kept"
    if not timed:
        assert rel["kept_activations"] == 0 and rel["pairs"] == [] and rel["groups"] == [], where + ": empty"
    for i, pair in enumerate(rel["pairs"]):
        w = f"{where}.pairs[{i}]"
        keys(pair, ["first", "then", "together", "confidence", "reverse_confidence", "lift", "p_value",
                    "median_lag_seconds", "kind"], w)
        for side in ("first", "then"):
            keys(pair[side], ["tag"], f"{w}.{side}")
            tag(pair[side], f"{w}.{side}")
        count(pair["together"], w + ".together")
        for key in ("confidence", "reverse_confidence", "lift", "p_value"):
            real(pair[key], f"{w}.{key}", nullable=False)
        assert 0.5 <= pair["confidence"] <= 1 and pair["lift"] >= 2 and pair["p_value"] < 0.001, w
        assert type(pair["median_lag_seconds"]) is int, w + ".median_lag_seconds"
        assert pair["kind"] in ("redundant", "follows", "related"), w + ".kind"
    for i, group in enumerate(rel["groups"]):
        assert type(group) is list and len(group) >= 2, f"{where}.groups[{i}]"
        for j, member in enumerate(group):
            keys(member, ["tag"], f"{where}.groups[{i}][{j}]")
            tag(member, f"{where}.groups[{i}][{j}]")


def main():
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        assert data.endswith(b"}\n"), f"{path}: one object ended by LF"
        check(json.loads(data), path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
