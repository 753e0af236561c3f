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
#include "alarms/baseline_comparison.h"
#include "report/source_dates.h"
#include "scan/log_folder.h"
#include "scan/scan_error.h"
#include "scan/scan_run.h"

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

// The alarms that come together among `events`, a range of `tags` tags
// whose order is `order` (null: the positions'), over the period and the
// floods of its `figures`.
alarms::RelatedAlarms RelatedOfRange(alarms::TimedSpan events, std::size_t tags,
                                     const std::vector<std::uint32_t>* order, const alarms::AlarmFigures& figures,
                                     const alarms::AlarmSettings& settings, unsigned threads, bool asked) {
    std::vector<alarms::FloodTimes> floods;
    floods.reserve(figures.floods.size());
    for (const alarms::Flood& flood : figures.floods) floods.push_back({flood.start, flood.end});
    if (!asked) {
        alarms::RelatedAlarms none;
        none.windowSeconds = settings.related.windowSeconds;
        none.floods.resize(floods.size());
        return none;
    }
    const std::int64_t period =
        figures.hasPeriod ? static_cast<std::int64_t>(figures.intervals) * alarms::kIntervalSeconds : 0;
    return alarms::ComputeRelatedAlarms(events, tags, period, floods, settings.related, threads, order);
}

}  // namespace

// The events of the range that the figures count: the outliers found first
// (and told), so that the period is judged on the events that stay when
// they are dropped; a period too long is refused before anything is counted.
alarms::TimedSpan Report::CountedEvents(const alarms::AlarmSettings& settings, ReportFrontEnd& frontEnd) {
    const alarms::TimedSpan events = Range(settings.range);
    m_Outliers = alarms::FindOutliers(events);
    const alarms::Outliers& outliers = m_Outliers;
    if (outliers.count > 0 && outliers.first) {
        frontEnd.FoundOutliers(outliers, Merged().Records()[outliers.first->tag].m_TagName, settings.dropOutliers);
    }
    const alarms::TimedSpan counted = settings.dropOutliers ? outliers.kept : events;
    const std::optional<alarms::Period> period = alarms::PeriodOfEvents(counted, settings.range);
    if (period && !settings.longPeriod && alarms::IsLongPeriod(*period)) {
        throw LongPeriodRefused(alarms::LongPeriodMessage("hourly", *period, counted.front().time,
                                                          counted.back().time, settings.range.Limited()));
    }
    return counted;
}

// The baseline period's figures, as --from and --to of the baseline would
// give them, and the report's range compared with them, tag by tag.
void Report::CompareWithBaseline(bool related) {
    BaselinePeriod& baseline = *m_Baseline;
    baseline.figures = Figures({{}, baseline.range});
    const alarms::TimedSpan events = Range(baseline.range);
    baseline.related = RelatedOfRange(events, Merged().size(), &baseline.table.rank, baseline.figures, m_Settings,
                                      m_Threads, related);
    baseline.period = alarms::ComputePeriodFigures(alarms::PeriodOf(baseline.figures), events,
                                                   alarms::PeriodSettingsOf(m_Settings), m_Threads);
    baseline.days = alarms::ComputeDayByDay(alarms::PeriodOf(baseline.figures), events, m_Threads);
    alarms::OrderFleeting(baseline.period.fleeting, &baseline.table.rank);
    const alarms::TimeRange& current = m_Settings.range;
    const std::vector<alarms::TagAlarmCounts> tags = alarms::RangeTagAlarms(baseline.table, *m_Range);
    baseline.change = alarms::CompareWithBaseline(*baseline.range.to - *baseline.range.from, *current.to - *current.from,
                                                  baseline.figures, m_Figures, tags);
}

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
            // A later folder's scan takes up the chunks this one gives back.
            KeepEventChunksForTheNextRun(&path != &options.sources.back());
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
    KeepEventChunksForTheNextRun(false);  // the scans are done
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
    const alarms::TimeRange& baseline = options.alarms.baseline;
    const bool compared = options.figures && baseline.from && baseline.to && range.from && range.to;
    if (compared) {
        report.m_Baseline.emplace();
        report.m_Baseline->range = baseline;
        report.m_Baseline->table = report.m_Timeline.TableOfRange(baseline, report.Merged());
    }
    // A source's ties and top-10 share go by its own events in the range.
    if (options.figures && range.Limited()) {
        report.m_SourceTables = report.m_Timeline.SourceTablesOfRange(range, report.Merged(), numbers);
    }
    report.m_Timeline.SortByTime(options.threads);
    if (range.Limited()) {
        const alarms::TimedSpan inRange = report.Range(range);
        // What the range found, beside the whole timeline and per source.
        RangeFinding finding;
        finding.asked = range;
        finding.inRange = inRange.size();
        const alarms::TimedSpan all = report.Timeline();
        if (!all.empty()) {
            finding.first = all.front().time;
            finding.last = all.back().time;
        }
        finding.sourceEvents.assign(report.m_Sources.size(), 0);
        finding.sourceTags.assign(report.m_Sources.size(), 0);
        std::vector<std::vector<bool>> seen(report.m_Sources.size());
        for (const TimedEvent& event : inRange) {
            ++finding.sourceEvents[event.source];
            std::vector<bool>& tags = seen[event.source];
            if (tags.size() <= event.tag) tags.resize(std::size_t{event.tag} + 1, false);
            if (!tags[event.tag]) {
                tags[event.tag] = true;
                ++finding.sourceTags[event.source];
            }
        }
        report.m_Finding = std::move(finding);
    }
    if (!options.figures) return report;

    const alarms::TimedSpan events = report.CountedEvents(options.alarms, frontEnd);
    const TagTable& table = report.Table();
    report.m_Figures = report.Figures({{}, range, std::nullopt});
    report.m_Kpis = ComputeKpis(table, options.top, options.listRows);
    report.m_PeriodFigures = alarms::ComputePeriodFigures(alarms::PeriodOf(report.m_Figures), events,
                                                          alarms::PeriodSettingsOf(options.alarms), options.threads);
    if (report.m_Range) alarms::OrderFleeting(report.m_PeriodFigures.fleeting, &report.m_Range->rank);
    report.m_Marks = alarms::MarkFigures(report.m_Figures, report.m_PeriodFigures, options.alarms);
    report.m_Orders = alarms::OrderForHandout(report.m_Figures);
    report.m_Related = RelatedOfRange(events, report.Merged().size(), report.m_Range ? &report.m_Range->rank : nullptr,
                                      report.m_Figures, report.m_Settings, options.threads, options.related);
    if (report.m_Finding) {
        for (std::size_t i = 0; i < report.m_Summaries.size(); ++i) {
            report.m_Summaries[i].inRange = RangeCounts{report.m_Finding->sourceEvents[i], report.m_Finding->sourceTags[i]};
        }
    }
    report.ComputeSourceFigures(range, numbers, options.related);
    // The period of the range asked; else of the first and last timed
    // event; without one, the files' dates.
    if (range.Limited()) {
        report.m_Period = RangePeriod(range.from, range.to);
    } else if (!events.empty()) {
        report.m_Period = EventTimePeriod(events.front().time, events.back().time);
    } else if (const std::optional<FileDates> dates = SourceFileDates(report.m_Summaries)) {
        report.m_Period = FileDatePeriod(dates->earliest, dates->latest);
    }
    if (compared) report.CompareWithBaseline(options.related);
    return report;
}

const TagTable& Report::EmptyTable() {
    static const TagTable empty;
    return empty;
}

void Report::ComputeSourceFigures(const alarms::TimeRange& range, std::size_t numbers, bool related) {
    std::optional<alarms::Period> period;
    if (m_Figures.hasPeriod) period = alarms::Period{m_Figures.periodStart, m_Figures.periodEnd};
    const bool drop = m_Settings.dropOutliers && m_Outliers.count > 0;  // as Figures() of the range
    const alarms::TimedSpan events = drop ? m_Outliers.kept : Range(range);
    m_DayByDay = alarms::ComputeDayByDay(period, events, m_Threads);
    if (m_FigureSources.empty()) return;
    // One folder alone, whose table is the merged one (or whose range's is
    // the report's): its figures are the report's own, kept once.
    const FigureSource& first = m_FigureSources.front();
    if (m_FigureSources.size() == 1 && first.table != nullptr && (range.Limited() || m_Merged == first.table)) {
        SourceFigures same;
        same.sameAsAll = true;
        m_PerSource.push_back(std::move(same));
        return;
    }
    const alarms::SourceCounts counts(events, numbers, m_Threads);
    std::vector<alarms::AlarmFigures> figures;
    std::vector<alarms::DayByDay> days;
    alarms::AlarmSettings settings = m_Settings;
    settings.range = range;
    const alarms::PeriodSettings periodSettings = alarms::PeriodSettingsOf(settings);
    m_PerSource.resize(m_FigureSources.size());
    // The hand-out's figures and the alarms that come together of each source
    // alone, over the same period, ties in its own order: made beside its
    // figures, on the threads they had.
    const auto more = [&](std::size_t s, const alarms::FigureInput& input, const alarms::AlarmFigures& own,
                          unsigned threads) {
        SourceFigures& source = m_PerSource[s];
        // A source without events in the range has no order of its own, nor ties.
        const std::vector<std::uint32_t>* order =
            input.order != nullptr && input.order->size() >= Merged().size() ? input.order : nullptr;
        source.period = alarms::ComputePeriodFigures(period, input.events, periodSettings, threads);
        alarms::OrderFleeting(source.period.fleeting, order);
        source.related = RelatedOfRange(input.events, Merged().size(), order, own, m_Settings, threads, related);
    };
    // The sources in turns, each turn those of about half the events (or one
    // larger source alone), their events gathered together: the copy and the
    // figures being made take the memory of half the timeline, not of all of
    // it, for one more pass over it; fewer, the sources would be too few at a
    // time to share the threads well.
    const std::size_t turnEvents = events.size() / 2;
    for (std::size_t first = 0; first < m_FigureSources.size();) {
        std::vector<bool> wanted(numbers, false);
        std::size_t last = first;
        std::size_t held = 0;
        do {
            held += counts.Of(m_FigureSources[last].number);
            wanted[m_FigureSources[last].number] = true;
            ++last;
        } while (last < m_FigureSources.size() && held + counts.Of(m_FigureSources[last].number) <= turnEvents);
        const alarms::EventsBySource bySource = counts.Gather(wanted);
        alarms::ComputeEachSource(
            last - first,
            [&](std::size_t s, std::vector<std::uint32_t>& order) {
                return SourceInput(first + s, bySource.Of(m_FigureSources[first + s].number), range, period, order);
            },
            settings, m_Threads, figures, days,
            [&](std::size_t s, const alarms::FigureInput& input, const alarms::AlarmFigures& own, unsigned threads) {
                more(first + s, input, own, threads);
            });
        for (std::size_t s = first; s < last; ++s) {
            m_PerSource[s].figures = std::move(figures[s - first]);
            m_PerSource[s].days = std::move(days[s - first]);
        }
        first = last;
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
            // The report's own range without its outliers, as asked.
            const bool sameRange = request.range.from == m_Settings.range.from && request.range.to == m_Settings.range.to;
            const bool drop = sameRange && m_Settings.dropOutliers && m_Outliers.count > 0;
            TimedEvents own;
            for (const TimedEvent& event : drop ? m_Outliers.kept : Range(request.range)) {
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
    // The report's own range, and the baseline's, have an order and a table
    // of their own; the report's own range also its outliers (dropped as
    // the settings say).
    const auto is = [&](const alarms::TimeRange& range) {
        return request.range.from == range.from && request.range.to == range.to;
    };
    const bool sameRange = is(m_Settings.range);
    const bool drop = sameRange && m_Settings.dropOutliers && m_Outliers.count > 0;  // none found: all stay
    const alarms::TimedSpan events = drop ? m_Outliers.kept : Range(request.range);
    const alarms::RangeTable* own = m_Range && sameRange ? &*m_Range
                                    : m_Baseline && is(m_Baseline->range) ? &m_Baseline->table
                                                                          : nullptr;
    alarms::FigureInput input{events, Merged().size(), 0, nullptr, &Merged(), request.period};
    if (!request.range.Limited()) input.untimed = Untimed();
    if (own != nullptr) {
        input.order = &own->rank;
        input.counts = own->table.get();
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

std::optional<std::string> EmptyRangeText(const Report& report) {
    const std::optional<RangeFinding>& finding = report.Finding();
    if (!finding || finding->inRange != 0) return std::nullopt;
    std::string text = "no event ";
    const alarms::TimeRange& asked = finding->asked;
    if (asked.from && asked.to) {
        text += "between " + MinuteText(*asked.from) + " and " + MinuteText(*asked.to);
    } else if (asked.from) {
        text += "at or after " + MinuteText(*asked.from);
    } else {
        text += "before " + MinuteText(*asked.to);
    }
    if (finding->first) {
        text += "; the logs hold events from " + MinuteText(*finding->first) + " to " + MinuteText(*finding->last);
    } else {
        text += "; no event read has a time";
    }
    return text;
}

}  // namespace tavrix::report
