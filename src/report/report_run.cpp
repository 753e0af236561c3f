// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/report_run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>

#include "formats/result_reader.h"
#include "report/source_dates.h"
#include "scan/log_folder.h"
#include "scan/scan_error.h"

namespace tavrix::report {

namespace {

using formats::SourceFailure;

// Adds the records of `from` to `into`, and gives each one's position there.
std::vector<std::uint32_t> AddTable(const TagTable& from, TagTable& into, const std::string& path) {
    std::vector<std::uint32_t> positions;
    positions.reserve(from.size());
    try {
        for (const cTagName& record : from.Records()) {
            into.AddTagCounts(record.m_TagName, record.m_InactiveEvents, record.m_ActiveEvents, record.m_AckedEvents);
        }
    } catch (const std::overflow_error& overflow) {
        throw SourceFailure(SourceFailure::Step::AddCounts, path, overflow.what());
    }
    if (into.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more tags than a timeline can name");
    }
    for (const cTagName& record : from.Records()) {
        positions.push_back(static_cast<std::uint32_t>(*into.PositionOf(record.m_TagName)));
    }
    return positions;
}

// Whether RunReport takes `path` for a folder, looked at once: a look that
// fails is the source's error (OpenSource), whatever a second might find.
bool LookAtSource(const std::string& path) {
    if (path == "-" || path.find('\0') != std::string::npos) return false;  // read (and refused) as a file
    if (!path.empty() && path.back() == '/') return true;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw SourceFailure(SourceFailure::Step::OpenSource, path, std::strerror(errno));
    return S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<LogTable> LogTables(const Timeline& events, const TagTable& folder, const std::vector<std::uint32_t>& toMerged) {
    std::vector<LogTable> logs;
    std::vector<std::uint32_t> at(folder.size(), alarms::RangeTable::kNoRank);  // a folder position's in the log's table
    std::vector<std::uint32_t> order;                                   // the log's, as folder positions
    std::vector<std::array<std::int32_t, 3>> counts;
    std::size_t timed = 0;
    std::size_t untimed = 0;
    const auto count = [&](std::uint32_t tag, EventKind kind) {
        if (at[tag] == alarms::RangeTable::kNoRank) {
            at[tag] = static_cast<std::uint32_t>(order.size());
            order.push_back(tag);
            counts.push_back({0, 0, 0});
        }
        ++counts[at[tag]][static_cast<std::size_t>(kind)];  // at most the folder's count, which fits
    };
    for (const Timeline::File& file : events.files) {
        const std::size_t timedEnd = timed + file.timed;
        const std::size_t untimedEnd = untimed + file.untimed;
        for (; timed < timedEnd; ++timed) {
            for (; untimed < untimedEnd && events.untimedEvents[untimed].before <= timed; ++untimed) {
                count(events.untimedEvents[untimed].tag, events.untimedEvents[untimed].kind);
            }
            count(events.events[timed].tag, events.events[timed].kind);
        }
        for (; untimed < untimedEnd; ++untimed) count(events.untimedEvents[untimed].tag, events.untimedEvents[untimed].kind);
        LogTable log;
        log.table = std::make_unique<TagTable>();
        log.toMerged = std::make_unique<std::vector<std::uint32_t>>();
        for (std::size_t i = 0; i < order.size(); ++i) {
            log.table->AddTagCounts(folder.Records()[order[i]].m_TagName, counts[i][kInactive], counts[i][kActive],
                                    counts[i][kAcknowledged]);
            log.toMerged->push_back(toMerged.empty() ? order[i] : toMerged[order[i]]);
            at[order[i]] = alarms::RangeTable::kNoRank;
        }
        order.clear();
        counts.clear();
        logs.push_back(std::move(log));
    }
    return logs;
}

bool IsFolderSource(const std::string& path) {
    if (path == "-") return false;  // standard input, even beside a folder named "-"
    struct stat info {};
    if (!path.empty() && path.back() == '/') return true;
    return path.find('\0') == std::string::npos && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Report RunReport(const ReportOptions& options, ReportFrontEnd& frontEnd) {
    Report report;
    report.m_Settings = options.alarms;
    report.m_Threads = options.threads;
    report.m_Top = options.top;
    if (options.sources.size() > alarms::kMostTimelineSources) {
        throw std::length_error("more sources than a timeline can tell apart");
    }
    const bool timed = options.figures || options.alarms.range.Limited();
    // The merged table is the first folder's own until a second source
    // comes: one table less in memory for one folder.
    const auto ownMerged = [&report]() -> TagTable& {
        if (report.m_MergedOwn == nullptr) {
            report.m_MergedOwn = std::make_unique<TagTable>();
            if (report.m_Merged != nullptr) report.m_MergedOwn->AddRecordsOf(*report.m_Merged, 0, report.m_Merged->size());
            report.m_Merged = report.m_MergedOwn.get();
        }
        return *report.m_MergedOwn;
    };
    std::size_t nextNumber = 0;  // of the next log's events, with perFile
    for (const std::string& path : options.sources) {
        SourceRecord source;
        ReportSource& summary = source.summary;
        const auto index = static_cast<std::uint16_t>(report.m_Sources.size());
        if (!LookAtSource(path)) {
            summary.path = path;
            summary.kind = ReportSource::Kind::ResultFile;
            summary.lines = formats::MergeResultFile(path, ownMerged());
            summary.tags = summary.lines;  // one record a line
        } else {
            summary.kind = ReportSource::Kind::Folder;
            summary.path = MakeScanPath(path);
            const std::unique_ptr<ScanFrontEnd> scanFrontEnd = frontEnd.WatchScan(path);
            source.table = std::make_unique<TagTable>();
            Timeline events;
            events.keepUntimed = options.perFile && options.figures;
            const ScanSummary scanned =
                RunScan(*scanFrontEnd, path, options.counting, {*source.table, timed ? &events : nullptr});
            if (scanned.outcome != ScanOutcome::Finished) {
                throw ScanFailure(
                    scanned.error.value_or(OtherError(ScanStep::ListFolder, summary.path, "the scan stopped")));
            }
            summary.files = scanned.files;
            summary.lines = scanned.lines;
            summary.tags = source.table->size();
            // The one translation of a tag's position: the folder's own into the merged table's.
            if (report.m_Merged == nullptr || report.m_Merged->empty()) {
                report.m_MergedOwn.reset();
                report.m_Merged = source.table.get();
            } else {
                source.toMerged = AddTable(*source.table, ownMerged(), summary.path);
            }
            source.untimed = events.untimed;
            const std::vector<std::uint32_t>* const toMerged = source.toMerged.empty() ? nullptr : &source.toMerged;
            if (!options.perFile) {
                report.m_FigureSources.push_back({path, index, events.untimed, source.table.get(), nullptr});
                if (timed) report.m_Timeline.AddSource(std::move(events), toMerged, index);
            } else if (timed) {
                if (events.files.size() > alarms::kMostTimelineSources - nextNumber) {
                    throw std::length_error("more logs than a timeline can tell apart");
                }
                const std::string folder = path.empty() || path.back() != '/' ? path + '/' : path;
                const auto firstNumber = static_cast<std::uint16_t>(nextNumber);
                std::vector<LogTable> logs = LogTables(events, *source.table, source.toMerged);
                for (std::size_t f = 0; f < events.files.size(); ++f) {
                    report.m_FigureSources.push_back({folder + events.files[f].name,
                                                      static_cast<std::uint16_t>(nextNumber++), events.files[f].untimed,
                                                      logs[f].table.get(), logs[f].toMerged.get()});
                    report.m_LogTables.push_back(std::move(logs[f]));
                }
                report.m_Timeline.AddSourceByFile(std::move(events), toMerged, firstNumber);
            }
        }
        report.m_Summaries.push_back(summary);
        report.m_Sources.push_back(std::move(source));
    }
    // Each folder's figure source names its own table once the tables stay put.
    for (FigureSource& figureSource : report.m_FigureSources) {
        if (figureSource.table == nullptr || options.perFile) continue;
        const SourceRecord& record = report.m_Sources[figureSource.number];
        figureSource.toMerged = &record.toMerged;
    }
    const std::size_t numbers = options.perFile ? nextNumber : report.m_Sources.size();
    if (!timed) return report;

    // With a range, every format counts the events in it alone.
    const alarms::TimeRange& range = options.alarms.range;
    if (range.Limited()) report.m_Range = report.m_Timeline.TableOfRange(range, report.Merged());
    // A source's ties and top-10 share go by its own events in the range.
    if (options.figures && range.Limited()) {
        report.m_SourceTables = report.m_Timeline.SourceTablesOfRange(range, report.Merged(), numbers);
    }
    report.m_Timeline.SortByTime(options.threads);
    if (!options.figures) return report;

    const TagTable& table = report.Table();
    report.m_Figures = report.Figures({{}, range, std::nullopt});
    report.m_Kpis = ComputeKpis(table, options.top, options.listRows);
    report.ComputeSourceFigures(range, numbers);
    // The period of the first and last timed event; without one, the files' dates.
    const alarms::TimedSpan events = report.Range(range);
    if (!events.empty()) {
        report.m_Period = EventTimePeriod(events.front().time, events.back().time);
    } else if (const std::optional<FileDates> dates = SourceFileDates(report.m_Summaries)) {
        report.m_Period = FileDatePeriod(dates->earliest, dates->latest);
    }
    return report;
}

const TagTable& Report::EmptyTable() {
    static const TagTable empty;
    return empty;
}

void Report::ComputeSourceFigures(const alarms::TimeRange& range, std::size_t numbers) {
    std::optional<alarms::Period> period;
    if (m_Figures.hasPeriod) period = alarms::Period{m_Figures.periodStart, m_Figures.periodEnd};
    const alarms::TimedSpan events = Range(range);
    m_DayByDay = alarms::ComputeDayByDay(period, events);
    if (m_FigureSources.empty()) return;
    // One folder alone, whose table is the merged one (or whose range's is
    // the report's): its figures are the report's own, kept once.
    const FigureSource& first = m_FigureSources.front();
    if (m_FigureSources.size() == 1 && first.table != nullptr && (range.Limited() || m_Merged == first.table)) {
        m_PerSource.push_back({{}, {}, true});
        return;
    }
    // Each source's events together, in one pass: 16 bytes an event more while the figures are made.
    const alarms::EventsBySource bySource = alarms::GatherBySource(events, numbers, m_Threads);
    std::vector<alarms::AlarmFigures> figures;
    std::vector<alarms::DayByDay> days;
    alarms::AlarmSettings settings = m_Settings;
    settings.range = range;
    alarms::ComputeEachSource(
        m_FigureSources.size(),
        [&](std::size_t s, std::vector<std::uint32_t>& order) {
            return SourceInput(s, bySource.Of(m_FigureSources[s].number), range, period, order);
        },
        settings, m_Threads, figures, days);
    m_PerSource.reserve(m_FigureSources.size());
    for (std::size_t s = 0; s < m_FigureSources.size(); ++s) {
        m_PerSource.push_back({std::move(figures[s]), std::move(days[s]), false});
    }
}

alarms::AlarmFigures Report::OneSourceFigures(std::size_t figureSource, alarms::TimedSpan events,
                                              const alarms::TimeRange& range,
                                              const std::optional<alarms::Period>& period) const {
    alarms::AlarmSettings settings = m_Settings;
    settings.range = range;
    std::vector<std::uint32_t> order;
    return alarms::ComputeAlarmFigures(SourceInput(figureSource, events, range, period, order), settings, m_Threads);
}

alarms::FigureInput Report::SourceInput(std::size_t figureSource, alarms::TimedSpan events, const alarms::TimeRange& range,
                                        const std::optional<alarms::Period>& period,
                                        std::vector<std::uint32_t>& ownOrder) const {
    const FigureSource& source = m_FigureSources.at(figureSource);
    alarms::FigureInput input{events, Merged().size(), range.Limited() ? 0 : source.untimed, nullptr, nullptr, period};
    const bool ownRange = range.from == m_Settings.range.from && range.to == m_Settings.range.to;
    if (!m_SourceTables.empty() && ownRange) {
        const alarms::RangeTable& table = m_SourceTables.at(source.number);
        input.order = &table.rank;
        input.counts = table.table.get();
    } else if (source.table != nullptr && !range.Limited()) {
        ownOrder.assign(Merged().size(), alarms::RangeTable::kNoRank);
        for (std::uint32_t own = 0; own < source.table->size(); ++own) {
            ownOrder[source.toMerged == nullptr || source.toMerged->empty() ? own : (*source.toMerged)[own]] = own;
        }
        input.order = &ownOrder;
        input.counts = source.table;
    }
    return input;
}

alarms::AlarmFigures Report::Figures(const FigureRequest& request) const {
    if (request.sources.size() == 1) {
        // One source of figures alone: its own order and top-10 share.
        for (std::size_t s = 0; s < m_FigureSources.size(); ++s) {
            if (m_FigureSources[s].number != request.sources.front()) continue;
            TimedEvents own;
            for (const TimedEvent& event : Range(request.range)) {
                if (event.source == request.sources.front()) own.push_back(event);
            }
            return OneSourceFigures(s, own, request.range, request.period);
        }
    }
    std::vector<bool> wanted(std::max(m_Sources.size(), m_FigureSources.size()), request.sources.empty());
    for (const std::uint16_t source : request.sources) wanted.at(source) = true;
    const bool all = std::find(wanted.begin(), wanted.end(), false) == wanted.end();
    alarms::AlarmSettings settings = m_Settings;
    settings.range = request.range;
    const alarms::TimedSpan events = Range(request.range);
    // The report's own range has an order and a table of its own.
    const bool ownRange = m_Range && request.range.from == m_Settings.range.from && request.range.to == m_Settings.range.to;
    alarms::FigureInput input{events, Merged().size(), 0, nullptr, &Merged(), request.period};
    if (!request.range.Limited()) input.untimed = Untimed();
    if (ownRange) {
        input.order = &m_Range->rank;
        input.counts = m_Range->table.get();
    }
    if (all) return alarms::ComputeAlarmFigures(input, settings, m_Threads);
    TimedEvents gathered;
    for (const TimedEvent& event : events) {
        if (wanted[event.source]) gathered.push_back(event);
    }
    input.events = gathered;
    input.untimed = 0;
    if (!request.range.Limited()) {
        for (const FigureSource& source : m_FigureSources) {
            if (wanted[source.number]) input.untimed += source.untimed;
        }
    }
    input.counts = nullptr;
    return alarms::ComputeAlarmFigures(input, settings, m_Threads);
}

}  // namespace tavrix::report
