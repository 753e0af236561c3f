// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The alarm-rate figures on a generated year of one-second events (31.5 M)
// over 100,000 tags, apart from the scan: what the report's timeline, its
// figures and the kpi writer take in time and memory, each time also as a
// ratio to one plain pass over the events measured in the same run.
//
// Usage: alarm_bench [--events N] [--tags N] [--order sorted|late|range] [--rounds N] [--threads N]
//   sorted: one source in time order; late: twelve sources of a month each,
//   the months listed last first, so the timeline must be ordered; range:
//   --from/--to keep the second half of the year.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alarms/alarm_figures.h"
#include "alarms/period_figures.h"
#include "alarms/report_timeline.h"
#include "bench_support.h"
#include "line/event_line.h"
#include "line/event_time.h"
#include "report/kpi_json.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"

namespace {

using namespace tavrix;
using bench::Clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Options {
    std::uint64_t events = 31536000;
    std::uint32_t tags = 100000;
    std::string order = "sorted";
    int rounds = 1;
    unsigned threads = 1;
};

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--events") options.events = std::strtoull(argv[i + 1], nullptr, 10);
        else if (key == "--tags") options.tags = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (key == "--order") options.order = argv[i + 1];
        else if (key == "--rounds") options.rounds = std::atoi(argv[i + 1]);
        else if (key == "--threads") options.threads = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    return options;
}

// A small generator, so that the same arguments give the same events anywhere.
struct Random {
    std::uint64_t state;
    std::uint32_t Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

// One event a second from 2026-01-01 on; a tag drawn with a skew (the first
// 1,000 tags make 90 % of the load, as a plant's bad actors do), each tag
// going ACTIVE, ACKNOWLEDGED, INACTIVE in turn, now and then ACTIVE twice.
std::vector<Timeline> MakeSources(const Options& options) {
    const EventTime start = *ParseEventTime("2026-01-01 00:00:00");
    const bool monthly = options.order != "sorted";
    std::vector<Timeline> sources(monthly ? 12 : 1);
    Random random{42};
    const std::uint64_t perMonth = (options.events + 11) / 12;
    std::vector<std::uint8_t> step(options.tags, 0);
    const std::uint32_t hot = std::min<std::uint32_t>(1000, options.tags);
    for (std::uint64_t i = 0; i < options.events; ++i) {
        const std::uint32_t r = random.Next();
        const std::uint32_t tag = r % 10 != 0 ? (r >> 4) % hot : (r >> 4) % options.tags;
        const bool again = (r >> 28) == 0 && step[tag] == 1;  // a repeated alarm now and then
        const EventKind kind = again ? kActive : step[tag] == 0 ? kActive : step[tag] == 1 ? kAcknowledged : kInactive;
        if (!again) step[tag] = static_cast<std::uint8_t>((step[tag] + 1) % 3);
        const std::size_t source = monthly ? 11 - static_cast<std::size_t>(std::min<std::uint64_t>(i / perMonth, 11)) : 0;
        sources[source].events.push_back(TimedEvent{start + static_cast<EventTime>(i), tag, kind});
    }
    for (Timeline& source : sources) source.events.shrink_to_fit();
    return sources;
}

void Run(const Options& options) {
    TagTable table;
    for (std::uint32_t tag = 0; tag < options.tags; ++tag) {
        table.AddTagCounts("TAG_" + std::to_string(tag), 0, 0, 0);
    }
    const long baseKb = test::ProcessStatusKb("VmRSS");
    std::vector<Timeline> sources = MakeSources(options);
    const long sourcesKb = test::ProcessStatusKb("VmRSS");

    // The reference: one plain pass over the events.
    auto start = Clock::now();
    std::uint64_t sum = 0;
    for (const Timeline& source : sources) {
        for (const TimedEvent& event : source.events) sum += static_cast<std::uint64_t>(event.time) ^ event.tag;
    }
    const double pass = Since(start);

    bench::ResetPeakResident();
    start = Clock::now();
    alarms::ReportTimeline timeline;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        timeline.AddSource(std::move(sources[s]), nullptr, static_cast<std::uint16_t>(s));
    }
    alarms::AlarmSettings settings;
    alarms::RangeTable range;
    alarms::FigureInput input{{}, table.size(), 0, nullptr, &table, std::nullopt};
    if (options.order == "range") {
        settings.range.from = *ParseEventTime("2026-07-01 00:00:00");
        settings.range.to = *ParseEventTime("2027-01-01 00:00:00");
        range = timeline.TableOfRange(settings.range, table);
        input.order = &range.rank;
        input.counts = range.table.get();
    }
    const double merge = Since(start);
    start = Clock::now();
    timeline.SortByTime(options.threads);
    const double sort = Since(start);
    start = Clock::now();
    input.events = timeline.Range(settings.range);
    if (!settings.range.Limited()) input.untimed = timeline.Untimed();
    const alarms::AlarmFigures figures = alarms::ComputeAlarmFigures(input, settings, options.threads);
    const double compute = Since(start);
    const long figuresPeakKb = test::ProcessStatusKb("VmHWM");
    start = Clock::now();
    const alarms::PeriodFigures periodFigures =
        alarms::ComputePeriodFigures(alarms::PeriodOf(figures), input.events, alarms::PeriodSettingsOf(settings));
    const double period = Since(start);
    start = Clock::now();
    const std::string json = report::FormatKpiJson(table, figures);
    const double write = Since(start);
    const long peakKb = test::ProcessStatusKb("VmHWM");

    const double events = static_cast<double>(options.events);
    std::printf("order=%s events=%llu tags=%u timed=%llu alarms=%llu floods=%zu chattering=%zu json_bytes=%zu (check %llu)\n",
                options.order.c_str(), static_cast<unsigned long long>(options.events), options.tags,
                static_cast<unsigned long long>(figures.timedEvents), static_cast<unsigned long long>(figures.alarms),
                figures.floods.size(), figures.chattering.size(), json.size(), static_cast<unsigned long long>(sum % 10));
    std::printf("  reference pass %.3f s | merge+range %.3f s (%.1fx) | order %.3f s (%.1fx) | figures %.3f s (%.1fx) "
                "| kpi json %.3f s (%.1fx)\n",
                pass, merge, merge / pass, sort, sort / pass, compute, compute / pass, write, write / pass);
    std::printf("  period figures %.3f s (%.1fx of the pass, %.2fx of the figures): %zu days, %llu fleeting, "
                "stale most in a day %llu\n",
                period, period / pass, period / compute, periodFigures.daily.size(),
                static_cast<unsigned long long>(periodFigures.fleetingEpisodes),
                static_cast<unsigned long long>(periodFigures.staleMostInADay.value_or(0)));
    std::printf("  memory above the tag table: timeline %.1f B/event, peak up to the figures %.1f B/event, "
                "with the kpi text %.1f B/event (stale %zu, standing %zu)\n",
                (static_cast<double>(sourcesKb - baseKb) * 1024) / events,
                (static_cast<double>(figuresPeakKb - baseKb) * 1024) / events,
                (static_cast<double>(peakKb - baseKb) * 1024) / events, figures.stale.size(), figures.standing.size());
}

// What reading the time costs beside the counting rule, on the same lines.
void HeadCost() {
    std::vector<std::string> lines;
    const EventTime start = *ParseEventTime("2026-01-01 00:00:00");
    for (int i = 0; i < 4096; ++i) {
        std::string head = EventTimeText(start + i * 7);
        head[10] = ' ';
        lines.push_back(head + " pumpvalvem: Active 06:00:00 t" + std::to_string(i % 1000));
    }
    constexpr int kRounds = 2000;
    std::uint64_t sink = 0;
    auto begin = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (const std::string& line : lines) {
            std::string_view tag;
            sink += static_cast<std::uint64_t>(FindEvent(line, tag)) + tag.size();
        }
    }
    const double find = Since(begin);
    begin = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (const std::string& line : lines) sink += static_cast<std::uint64_t>(ParseEventTime(line).value_or(0));
    }
    const double parse = Since(begin);
    const double count = 4096.0 * kRounds;
    std::printf("head: FindEvent %.1f ns/line, ParseEventTime %.1f ns/line (%.2fx of FindEvent) (check %llu)\n",
                find / count * 1e9, parse / count * 1e9, parse / find, static_cast<unsigned long long>(sink % 10));
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    HeadCost();
    for (int round = 0; round < options.rounds; ++round) Run(options);
    return 0;
}
