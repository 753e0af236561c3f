// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/kpi_json.h"

#include <charconv>
#include <optional>
#include <span>

#include "alarms/period_figures.h"
#include "formats/table_text.h"

namespace tavrix::report {

namespace {

// Each piece goes into `out`, which is handed to the sink whenever it
// passes kFlushBytes, at the end of a list item or of a key.
constexpr std::size_t kFlushBytes = std::size_t{1} << 16;

// Turns figures into JSON text at the end of m_Out. The Write functions below append their braces,
// commas and short keys to the same string directly, so the `out` they get must be the very string
// this writer was built on, or the pieces come out in the wrong order. Since a flush empties the
// string, nobody may keep an offset into it across a call of Key, Array or Flush. The class holds
// references only: table, encoding, string and sink must outlive it.
class KpiWriter {
public:
    KpiWriter(const TagTable& table, const formats::NameEncoding& encoding, std::string& out, OutputSink& sink)
        : m_Table(table), m_Encoding(encoding), m_Out(out), m_Sink(sink) {}

    // Writes out the buffer when it holds more than `above` bytes. The default of 0 writes
    // whatever is left, and an empty buffer causes no call of the sink.
    void Flush(std::size_t above = 0) {
        if (m_Out.size() <= above) return;
        m_Sink.Write(m_Out);
        m_Out.clear();
    }

    void Count(std::uint64_t value) { formats::AppendDecimal(m_Out, value); }

    // The shortest text that reads back as `value`, always with a fraction
    // or an exponent so that a reader takes it for a real number.
    void Real(double value) {
        // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308,
        // so 32 are enough and `ec` needs no test. The value must be finite, since JSON has no
        // number for infinity or NaN.
        char digits[32];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        const std::string_view text(digits, static_cast<std::size_t>(end - digits));
        m_Out += text;
        // 5.0 comes from to_chars as "5" and becomes "5.0", while "0.25" and "1e+20" stay as they
        // are.
        if (text.find_first_of(".e") == std::string_view::npos) m_Out += ".0";
    }

    // A figure without a value becomes null, so that a reader can tell it from a measured 0.0.
    void Real(const std::optional<double>& value) {
        if (value) {
            Real(*value);
        } else {
            m_Out += "null";
        }
    }

    // Whole seconds, yet written through Real so that the key has one number type: 90 comes out as
    // 90.0.
    void Seconds(const std::optional<std::int64_t>& value) {
        if (value) {
            Real(static_cast<double>(*value));
        } else {
            m_Out += "null";
        }
    }

    void Time(EventTime time) {
        char text[kMostEventTimeText];
        const std::size_t length = WriteEventTimeText(time, text);
        m_Out += '"';
        m_Out.append(text, length);
        m_Out += '"';
    }

    // Begins a member whose value the caller writes next. The comma before it is the caller's task
    // too, and the key is not escaped, so it must be text that JSON takes as it is. The size test
    // comes before the quote, which lets long runs of plain keys reach the sink without a list
    // among them.
    void Key(std::string_view key) {
        Flush(kFlushBytes);
        m_Out += '"';
        m_Out += key;
        m_Out += "\":";
    }

    void Signed(std::int64_t value) { formats::AppendDecimal(m_Out, value); }

    // Writes the name members without braces, so that the caller can add more keys to the same
    // object. `position` indexes the table's records unchecked: all figures given to one writer
    // must count their tags in that one table.
    void Tag(std::uint32_t position) {
        formats::AppendJsonName(m_Out, "tag", m_Table.Records()[position].m_TagName, m_Encoding);
    }

    // `items` as a JSON array, each written by `write`, one a line.
    template <class List, class Write>
    void Array(const List& items, Write write) {
        // The separator is written before each item rather than after it, so no item needs to know
        // whether another follows. An empty list stays "[]" on one line; otherwise the closing
        // bracket gets a line of its own.
        m_Out += '[';
        bool first = true;
        for (const auto& item : items) {
            m_Out += first ? "\n  " : ",\n  ";
            first = false;
            write(item);
            // Testing after each item keeps the buffer to about the threshold plus one item,
            // however long the list is.
            Flush(kFlushBytes);
        }
        m_Out += first ? "]" : "\n]";
    }

private:
    const TagTable& m_Table;
    const formats::NameEncoding& m_Encoding;
    std::string& m_Out;
    OutputSink& m_Sink;
};

// The "related" object: the alarms that come together, its pairs and its
// redundant groups one a line.
void WriteRelated(KpiWriter& w, std::string& out, const alarms::RelatedAlarms& related) {
    w.Key("related");
    out += "{\"window_seconds\":";
    w.Count(related.windowSeconds);
    out += ",\"kept_activations\":";
    w.Count(related.keptActivations);
    out += ",\"crowded_activations\":";
    w.Count(related.crowdedActivations);
    out += ",\"pairs\":";
    w.Array(related.pairs, [&](const alarms::RelatedPair& pair) {
        out += "{\"first\":{";
        w.Tag(pair.first);
        out += "},\"then\":{";
        w.Tag(pair.then);
        out += "},\"together\":";
        w.Count(pair.together);
        out += ",\"confidence\":";
        w.Real(pair.confidence);
        out += ",\"reverse_confidence\":";
        w.Real(pair.reverseConfidence);
        out += ",\"lift\":";
        w.Real(pair.lift);
        out += ",\"p_value\":";
        w.Real(pair.pValue);
        out += ",\"median_lag_seconds\":";
        w.Signed(pair.medianLagSeconds);
        out += ",\"kind\":\"";
        out += alarms::RelationKindName(pair.kind);
        out += "\"}";
    });
    out += ",\"groups\":";
    w.Array(related.groups, [&](const std::vector<std::uint32_t>& group) {
        out += '[';
        for (const std::uint32_t tag : group) {
            // The first tag is known by its value, not by its place, so a group must not hold its
            // first tag twice. A group of 3 and 7 gives "{" for 3 and ",{" for 7.
            out += tag == group.front() ? "{" : ",{";
            w.Tag(tag);
            out += '}';
        }
        out += ']';
    });
    out += '}';
}

// A flood's "tags" and "like", after its other keys.
void WriteFloodLike(KpiWriter& w, std::string& out, const alarms::FloodTagSet& set) {
    out += ",\"tags\":";
    w.Count(set.tags);
    out += ",\"like\":";
    // A flood that has no similar one keeps the key, with null, so that every flood object has the
    // same keys.
    if (set.like) {
        out += "{\"flood\":";
        w.Count(set.like->flood);
        out += ",\"jaccard\":";
        w.Real(set.like->jaccard);
        out += '}';
    } else {
        out += "null";
    }
}

// The hand-out's figures, after every other key: alarms a day, busy hours,
// fleeting alarms and stale on any day.
void WriteHandoutKeys(KpiWriter& w, const alarms::PeriodFigures& period, std::string& out) {
    // The part opens with its own comma and ends without one. WriteObjectKeys can therefore leave
    // it out or put another part after it with no change to the neighbours. The same holds for
    // WriteDayByDayKeys and WriteSourcesKey.
    out += ",\n";
    w.Key("average_per_day");
    w.Real(period.averagePerDay);
    out += ",\n";
    w.Key("hours_over_30");
    if (period.hoursOver30) {
        w.Count(*period.hoursOver30);
    } else {
        out += "null";
    }
    out += ",\n";
    w.Key("percent_hours_over_30");
    w.Real(period.percentHoursOver30);
    out += ",\n";
    w.Key("fleeting");
    w.Array(period.fleeting, [&](const alarms::FleetingTag& tag) {
        out += '{';
        w.Tag(tag.tag);
        out += ",\"episodes\":";
        w.Count(tag.episodes);
        out += '}';
    });
    out += ",\n";
    w.Key("fleeting_episodes");
    w.Count(period.fleetingEpisodes);
    out += ",\n";
    w.Key("stale_most_in_a_day");
    if (period.staleMostInADay) {
        w.Count(*period.staleMostInADay);
    } else {
        out += "null";
    }
}

}  // namespace

std::string FormatKpiJson(const TagTable& table, const alarms::AlarmFigures& figures,
                          const formats::NameEncoding& encoding, const alarms::RelatedAlarms* related) {
    std::string out;
    StringSink sink(out);
    // The braces fill KpiFigures in the order of its fields: figures, days, related, period. The
    // hand-out and day-by-day keys are thus left out, as are the sources and the baseline. The
    // text gathers in a buffer inside WriteKpiJson and reaches this string through the sink.
    WriteKpiJson(table, {figures, nullptr, related, nullptr}, nullptr, encoding, sink);
    return out;
}

namespace {

// The keys of the alarm figures, "events" to "hourly", without the braces;
// `related` gives each flood its tag set and like.
void WriteFigureKeys(KpiWriter& w, std::string& out, const alarms::AlarmFigures& figures,
                     const alarms::RelatedAlarms& related) {
    out += "\"events\":{\"timed\":";
    w.Count(figures.timedEvents);
    out += ",\"untimed\":";
    w.Count(figures.untimedEvents);
    out += "},\n";

    w.Key("top10_share_percent");
    w.Real(figures.top10SharePercent);
    out += ",\n";

    w.Key("period");
    // Start, end and peak are read only when there is a period. The plain counts around them are
    // written either way.
    if (figures.hasPeriod) {
        out += "{\"start\":";
        w.Time(figures.periodStart);
        out += ",\"end\":";
        w.Time(figures.periodEnd);
        out += ",\"intervals\":";
        w.Count(figures.intervals);
        out += '}';
    } else {
        out += "null";
    }
    out += ",\n";
    w.Key("alarms");
    w.Count(figures.alarms);
    out += ",\n";
    w.Key("average_per_10min");
    w.Real(figures.AveragePer10Min());
    out += ",\n";
    w.Key("average_per_hour");
    w.Real(figures.AveragePerHour());
    out += ",\n";
    w.Key("peak_10min");
    if (figures.hasPeriod) {
        out += "{\"start\":";
        w.Time(figures.peakStart);
        out += ",\"alarms\":";
        w.Count(figures.peakAlarms);
        out += '}';
    } else {
        out += "null";
    }
    out += ",\n";
    w.Key("intervals_over_threshold");
    w.Count(figures.intervalsOverThreshold);
    out += ",\n";
    w.Key("percent_intervals_over_threshold");
    w.Real(figures.PercentIntervalsOverThreshold());
    out += ",\n";

    w.Key("floods");
    // Array hands over the item without its index, so this counter follows the floods in order to
    // find the matching entry in related.floods.
    std::size_t floodNumber = 0;
    w.Array(figures.floods, [&](const alarms::Flood& flood) {
        out += "{\"start\":";
        w.Time(flood.start);
        out += ",\"end\":";
        w.Time(flood.end);
        out += ",\"intervals\":";
        w.Count(flood.intervals);
        out += ",\"alarms\":";
        w.Count(flood.alarms);
        out += ",\"peak\":";
        w.Count(flood.peak);
        out += ",\"top\":[";
        bool first = true;
        for (const alarms::TagAlarms& tag : flood.top) {
            out += first ? "{" : ",{";
            first = false;
            w.Tag(tag.tag);
            out += ",\"alarms\":";
            w.Count(tag.alarms);
            out += '}';
        }
        out += ']';
        const std::size_t at = floodNumber++;
        // The two lists are matched by index alone and so must have the same order. If there are
        // three floods but two tag sets, the third flood gets a default FloodTagSet instead of a
        // read past the end.
        WriteFloodLike(w, out, at < related.floods.size() ? related.floods[at] : alarms::FloodTagSet{});
        out += '}';
    });
    out += ",\n";
    w.Key("percent_time_in_flood");
    w.Real(figures.PercentTimeInFlood());
    out += ",\n";

    w.Key("chattering");
    w.Array(figures.chattering, [&](const alarms::ChatteringTag& tag) {
        out += '{';
        w.Tag(tag.tag);
        out += ",\"most_in_60s\":";
        w.Count(tag.mostIn60s);
        out += ",\"alarms\":";
        w.Count(tag.alarms);
        out += '}';
    });
    out += ",\n";
    w.Key("stale");
    w.Array(figures.stale, [&](const alarms::Episode& episode) {
        out += '{';
        w.Tag(episode.tag);
        out += ",\"start\":";
        w.Time(episode.start);
        out += ",\"end\":";
        // An episode for which End() gives no time has null here, but its hours are still written
        // from Seconds().
        if (const std::optional<EventTime> end = episode.End()) {
            w.Time(*end);
        } else {
            out += "null";
        }
        out += ",\"hours\":";
        // Dividing by a double keeps the fraction: 5400 seconds give 1.5 hours.
        w.Real(static_cast<double>(episode.Seconds()) / 3600.0);
        out += '}';
    });
    out += ",\n";
    w.Key("standing");
    w.Array(figures.standing, [&](const alarms::Episode& episode) {
        out += '{';
        w.Tag(episode.tag);
        out += ",\"since\":";
        w.Time(episode.start);
        out += '}';
    });
    out += ",\n";

    w.Key("acknowledgement");
    out += "{\"alarms\":";
    w.Count(figures.alarms);
    out += ",\"acknowledged\":";
    w.Count(figures.acknowledged);
    out += ",\"unacknowledged\":";
    w.Count(figures.unacknowledged);
    out += ",\"median_seconds\":";
    w.Seconds(figures.medianAckSeconds);
    out += ",\"p90_seconds\":";
    w.Seconds(figures.p90AckSeconds);
    out += "},\n";

    // Every hour of the period, those without alarms too.
    w.Key("hourly");
    // Written by hand instead of with Array, because the loop runs over the hours of the period
    // and not over the entries of a list. It has to make the same separators and the same size
    // test itself.
    out += '[';
    std::size_t next = 0;
    const std::uint64_t hours = figures.Hours();
    for (std::uint64_t i = 0; i < hours; ++i) {
        const EventTime start = figures.firstHour + static_cast<EventTime>(i) * alarms::kHourSeconds;
        std::uint64_t count = 0;
        // Walks figures.hourly alongside the hours and moves on only at an exact match, so the
        // entries must be in ascending order and start on whole steps from firstHour. An entry
        // that matches no step would hold back all later ones. With three hours and entries of 4
        // for the first and 1 for the third, the counts are 4, 0, 1.
        if (next < figures.hourly.size() && figures.hourly[next].start == start) count = figures.hourly[next++].alarms;
        out += i == 0 ? "\n  {\"start\":" : ",\n  {\"start\":";
        w.Time(start);
        out += ",\"alarms\":";
        w.Count(count);
        out += '}';
        w.Flush(kFlushBytes);
    }
    out += hours == 0 ? "]" : "\n]";
}

// The day-by-day keys, "daily" to "longest_silence", each after a comma.
void WriteDayByDayKeys(KpiWriter& w, std::string& out, const alarms::DayByDay& days) {
    out += ",\n";
    w.Key("daily");
    w.Array(days.daily, [&](const alarms::DayFigures& day) {
        char text[kMostEventTimeText];
        WriteEventTimeText(day.date, text);
        out += "{\"date\":\"";
        out.append(text, 10);
        out += "\",\"intervals\":";
        w.Count(day.intervals);
        out += ",\"alarms\":";
        w.Count(day.alarms);
        out += ",\"average_per_10min\":";
        w.Real(day.AveragePer10Min());
        out += ",\"peak\":";
        w.Count(day.peak);
        out += '}';
    });
    out += ",\n";
    w.Key("daily_average_per_10min");
    w.Real(days.dailyAveragePer10Min);
    out += ",\n";
    w.Key("daily_peak_mean");
    w.Real(days.dailyPeakMean);
    out += ",\n";
    w.Key("longest_silence");
    // The silence is optional as a whole: its start, end and length are either all present or
    // replaced by one null.
    if (const std::optional<alarms::Silence>& silence = days.longestSilence) {
        out += "{\"start\":";
        w.Time(silence->start);
        out += ",\"end\":";
        w.Time(silence->end);
        out += ",\"seconds\":";
        w.Count(static_cast<std::uint64_t>(silence->Seconds()));
        out += '}';
    } else {
        out += "null";
    }
}

// Every key of one kpi object, the whole report's or one source's alone: a
// key added at the end of the object goes at the end of this, so that each
// source's object has it too.
void WriteObjectKeys(KpiWriter& w, std::string& out, const KpiFigures& figures) {
    // Declared outside the `if` because the reference below may refer to it until the end of the
    // function. It carries the default window and one empty tag set for each flood, so the
    // functions that follow need no case for missing related alarms.
    alarms::RelatedAlarms none;
    if (figures.related == nullptr) {
        none.windowSeconds = alarms::RelatedSettings{}.windowSeconds;
        none.floods.resize(figures.figures.floods.size());
    }
    const alarms::RelatedAlarms& related = figures.related != nullptr ? *figures.related : none;
    WriteFigureKeys(w, out, figures.figures, related);
    out += ",\n";
    WriteRelated(w, out, related);
    // The hand-out's keys come before the day-by-day ones, and each part depends only on its own
    // pointer.
    if (figures.period != nullptr) WriteHandoutKeys(w, *figures.period, out);
    if (figures.days != nullptr) WriteDayByDayKeys(w, out, *figures.days);
}

// The "sources" key, after a comma: each source's name and object keys.
void WriteSourcesKey(KpiWriter& w, std::string& out, std::span<const KpiSource> sources) {
    out += ",\n";
    w.Key("sources");
    w.Array(sources, [&](const KpiSource& source) {
        out += '{';
        // A source name is written with a default NameEncoding, not with the writer's, which is
        // applied to tag names.
        formats::AppendJsonName(out, "source", source.name, formats::NameEncoding{});
        out += ",\n";
        WriteObjectKeys(w, out, source.figures);
        out += '}';
    });
}

// Writes one member as a pair, baseline first: "alarms":[12.5,9.0] for 12.5 a day before and 9
// now. A comma follows unless `last` is set, so the final call in the object must set it.
void PerDay(KpiWriter& w, std::string& out, std::string_view key, const alarms::PerDayPair& pair, bool last = false) {
    out += '"';
    out += key;
    out += "\":[";
    w.Real(pair.baseline);
    out += ',';
    w.Real(pair.current);
    out += last ? "]" : "],";
}

// The members of a comparison with a baseline: "baseline", the baseline
// period's figures as the report's own are written, and "change".
void WriteBaselineMembers(KpiWriter& w, std::string& out, const BaselinePeriod& baseline) {
    out += ",\n";
    w.Key("baseline");
    out += '{';
    // The fields go in the order figures, days, related, period, all pointing into `baseline`. The
    // same writer is used, so the baseline's tag positions must belong to the same table as the
    // report's own.
    WriteObjectKeys(w, out, {baseline.figures, &baseline.days, &baseline.related, &baseline.period});
    out += "},\n";
    const alarms::BaselineComparison& change = baseline.change;
    w.Key("change");
    out += "{\"baseline_days\":";
    w.Real(change.baselineDays);
    out += ",\"current_days\":";
    w.Real(change.currentDays);
    out += ",\n\"per_day\":{";
    PerDay(w, out, "alarms", change.alarms);
    PerDay(w, out, "timed_events", change.timedEvents);
    PerDay(w, out, "floods", change.floods);
    PerDay(w, out, "flood_intervals", change.floodIntervals);
    PerDay(w, out, "stale", change.stale);
    PerDay(w, out, "unacknowledged", change.unacknowledged, true);
    out += "},\n";
    w.Key("tags");
    w.Array(change.tags, [&](const alarms::TagComparison& tag) {
        out += '{';
        w.Tag(tag.tag);
        out += ",\"baseline\":";
        w.Count(tag.baseline);
        out += ",\"current\":";
        w.Count(tag.current);
        out += ",\"baseline_per_day\":";
        w.Real(tag.baselinePerDay);
        out += ",\"current_per_day\":";
        w.Real(tag.currentPerDay);
        out += ",\"change_per_day\":";
        w.Real(tag.changePerDay);
        out += ",\"status\":\"";
        out += alarms::TagChangeName(tag.status);
        out += "\",\"p_value\":";
        w.Real(tag.pValue);
        // Both texts include the brace that closes the tag's object.
        out += tag.significant ? ",\"significant\":true}" : ",\"significant\":false}";
    });
    out += ",\n";
    w.Key("improvement_share_top10_percent");
    w.Real(change.improvementShareTop10Percent);
    out += '}';
}

}  // namespace

// Builds the object in one pass: the report's own keys, then the sources, then the comparison.
// Every part appends to the one buffer, and the writer passes it on as it fills.
void WriteKpiJson(const TagTable& table, const KpiFigures& figures, const std::vector<KpiSource>* sources,
                  const formats::NameEncoding& encoding, OutputSink& sink, const BaselinePeriod* baseline) {
    std::string out;
    // Room for twice the threshold means that an item which carries the buffer past 65536 bytes
    // seldom forces it to grow.
    out.reserve(2 * kFlushBytes);
    KpiWriter w(table, encoding, out, sink);
    out += '{';
    WriteObjectKeys(w, out, figures);
    if (sources != nullptr) WriteSourcesKey(w, out, *sources);
    if (baseline != nullptr) WriteBaselineMembers(w, out, *baseline);
    out += "}\n";
    // Hands over the rest, which is usually below the threshold and would otherwise never reach
    // the sink.
    w.Flush();
}

}  // namespace tavrix::report
