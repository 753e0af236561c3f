// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "alarms/alarm_figures.h"
#include "alarms/outliers.h"
#include "alarms/period_figures.h"
#include "alarms/console_figures.h"
#include "alarms/report_timeline.h"
#include "report/baseline_period.h"
#include "report/report_kpis.h"
#include "report/report_period.h"
#include "report/source_summary.h"
#include "scan/scan_run.h"
#include "statistics/tag_table.h"

namespace tavrix::report {

/// What a report run is asked for.
struct ReportOptions {
    std::vector<std::string> sources;  ///< folders and result files, in order (see IsFolderSource)
    alarms::AlarmSettings alarms;      ///< the thresholds and the range
    CountingStrategy counting = CountingStrategy::InPieces(0);  ///< how each folder is scanned
    unsigned threads = 1;      ///< for ordering the timeline and for the figures
    /// Compute the alarm figures, the table's figures (top `top` tags, lists
    /// of `listRows`) and the page's period; else only the tables (and the
    /// timeline when there is a range).
    bool figures = true;
    std::size_t top = 20;
    std::size_t listRows = 100;
    /// With `figures`, the alarms that come together too; left out only to
    /// measure what they cost (bench/run.sh).
    bool related = true;
    /// Each log of each folder a source of figures of its own (see
    /// Report::FigureSources), not each folder.
    bool perFile = false;
};

/// What watches a report run: it makes the front end of each folder's scan,
/// which shows its progress and may stop it (then the run throws ScanFailure).
class ReportFrontEnd {
public:
    virtual ~ReportFrontEnd() = default;
    /// The front end of the scan of the folder source `folder`, as given.
    virtual std::unique_ptr<ScanFrontEnd> WatchScan(const std::string& folder) = 0;
    /// Told once, before any figure is made, when the range's events hold
    /// outliers (count above 0): `tag` is the first one's name as the merged
    /// table holds it, `dropped` whether the figures leave them out.
    virtual void FoundOutliers(const alarms::Outliers& outliers, std::string_view tag, bool dropped) {
        (void)outliers, (void)tag, (void)dropped;
    }
};

/// A report with figures refused because their period is longer than 366
/// days without AlarmSettings::longPeriod; what() is alarms::LongPeriodMessage's.
class LongPeriodRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One source of a report.
struct SourceRecord {
    ReportSource summary;
    /// A folder's own tag table, in its order; null for a result file,
    /// whose records go into the merged table only.
    std::unique_ptr<TagTable> table;
    /// A folder's positions in the merged table (toMerged[own position]);
    /// empty where the two are one (the first folder of a report).
    std::vector<std::uint32_t> toMerged;
    std::uint64_t untimed = 0;  ///< a folder's events without a time
};

/// What a range asked for found: the events in it beside those of the whole
/// timeline, for the page and the warning of an empty range.
struct RangeFinding {
    alarms::TimeRange asked;
    std::uint64_t inRange = 0;  ///< timed events in the range
    /// The first and last timed event of all the logs; nothing without one.
    std::optional<EventTime> first, last;
    /// Per source, in order: its timed events and tags in the range.
    std::vector<std::uint64_t> sourceEvents, sourceTags;
};

/// Which events a figure request takes.
struct FigureRequest {
    /// The sources as the timeline numbers them (positions in
    /// Report::Sources(); with ReportOptions::perFile, FigureSource::number);
    /// empty: all of them.
    std::vector<std::uint16_t> sources;
    alarms::TimeRange range;  ///< the times that count (and that widen the period)
    /// The period of the figures, holding every event of the range (the
    /// whole report's, say); nothing: the events' and the range's.
    std::optional<alarms::Period> period{};
};

/// A source of figures: a folder source, or with ReportOptions::perFile one
/// log of one. Its events in the timeline are those numbered `number`.
struct FigureSource {
    std::string name;           ///< the folder argument as given; per file: "folder/" and the file's name
    std::uint16_t number = 0;   ///< its events' TimedEvent::source
    std::uint64_t untimed = 0;  ///< its events without a time
    /// Its own table in its own order and its positions in the merged one
    /// (toMerged empty: the same); a log's made from its events (LogTables).
    const TagTable* table = nullptr;
    const std::vector<std::uint32_t>* toMerged = nullptr;
};

/// One log's own table, in the order of its events (timed or not), and its
/// positions in the merged table; made by LogTables.
struct LogTable {
    std::unique_ptr<TagTable> table;
    std::unique_ptr<std::vector<std::uint32_t>> toMerged;
};

/// The table of each log of a folder's scan (`events` with keepUntimed; its
/// positions those of `folder`, whose positions in the merged table are
/// `toMerged`, empty: the same).
std::vector<LogTable> LogTables(const Timeline& events, const TagTable& folder, const std::vector<std::uint32_t>& toMerged);

/// The figures of one source of figures over the whole report's period: the
/// kpi object of that source alone, but for its period.
struct SourceFigures {
    alarms::AlarmFigures figures;
    alarms::DayByDay days;
    alarms::PeriodFigures period;    ///< the hand-out's figures
    alarms::RelatedAlarms related;   ///< the alarms that come together
    bool sameAsAll = false;  ///< the only source, whose figures are the report's own (then these are empty)
};

/// Everything a report shows, made once by RunReport; the writers only format it.
/// A tag is numbered once: its position in the merged table, in the timeline,
/// the figures and the range's order alike.
class Report {
public:
    /// The sources, in the order given, with what each gave.
    const std::vector<SourceRecord>& Sources() const { return m_Sources; }
    /// Their summaries, in order, as the page lists them.
    const std::vector<ReportSource>& Summaries() const { return m_Summaries; }
    /// The counts of every source together, in order of first appearance;
    /// the names of every position of the timeline and the figures.
    const TagTable& Merged() const { return m_Merged != nullptr ? *m_Merged : EmptyTable(); }
    /// The table the formats write: the merged one, or with a range the
    /// counts of the events in it alone, in order of first appearance there.
    const TagTable& Table() const { return m_Range ? *m_Range->table : Merged(); }

    /// Every timed event of the folder sources, in time order (equal times
    /// in scan order): each with its merged position and its source.
    alarms::TimedSpan Timeline() const { return m_Timeline.Range({}); }
    /// The events of `range`, a view found by binary search.
    alarms::TimedSpan Range(const alarms::TimeRange& range) const { return m_Timeline.Range(range); }
    /// The events without a time, of every source.
    std::uint64_t Untimed() const { return m_Timeline.Untimed(); }

    /// The figures of `request`, computed now by the alarms library with the
    /// report's thresholds. Ties go by the order of Table() for the report's
    /// own range and all sources (by the baseline's order of first appearance
    /// for the baseline range and all sources), by the merged order otherwise;
    /// a request of one source of figures has its own order and top-10 share
    /// (as FigureSources() says); a request of some sources gathers their
    /// events first (16 bytes an event). With dropOutliers, a request of the
    /// report's own range takes only the events that stay (Outliers().kept);
    /// another range takes all of its own.
    alarms::AlarmFigures Figures(const FigureRequest& request) const;

    /// What the run computed for the formats (with ReportOptions::figures).
    const alarms::AlarmSettings& Settings() const { return m_Settings; }
    const alarms::AlarmFigures& AlarmFigures() const { return m_Figures; }  ///< all sources, the range
    const ReportKpis& Kpis() const { return m_Kpis; }                       ///< of Table()
    std::size_t Top() const { return m_Top; }  ///< the top list's length asked
    /// The alarms that come together in the range, all sources, with
    /// AlarmFigures()'s period and floods; ties in the order of Table().
    /// Without a period (or when not asked): W, counts of 0, empty lists,
    /// and a flood's tag set of 0 and no like for each flood.
    const alarms::RelatedAlarms& Related() const { return m_Related; }
    /// The period of the page: the first and last timed event in the range,
    /// else the files' dates; nothing when neither is known.
    const std::optional<LogPeriod>& Period() const { return m_Period; }
    /// The outliers of the range's events, found before the figures (with
    /// ReportOptions::figures; else none). The tables keep them.
    const alarms::Outliers& Outliers() const { return m_Outliers; }
    /// With a baseline range (AlarmSettings::baseline) and figures: the
    /// baseline period and the comparison with it; else nothing.
    const std::optional<BaselinePeriod>& Baseline() const { return m_Baseline; }
    /// The day-by-day figures, alarms a day, busy hours, fleeting and stale
    /// on any day of AlarmFigures() (fleeting ties in the order of Table()).
    const alarms::PeriodFigures& PeriodFigures() const { return m_PeriodFigures; }
    /// The hand-out's figures with their marks (alarms::MarkFigures).
    const std::vector<alarms::MarkedFigure>& Marks() const { return m_Marks; }
    /// The floods by size, the days with floods, the busiest hours.
    const alarms::HandoutOrders& Orders() const { return m_Orders; }
    /// With a range: what it found; nothing without one.
    const std::optional<RangeFinding>& Finding() const { return m_Finding; }

    /// The sources of figures, in order (folder sources in the order given,
    /// or each one's logs in listing order), and their figures over the
    /// report's period, each alone (ties and the top-10 share of its own
    /// events; an open episode up to its own last timed event).
    const std::vector<FigureSource>& FigureSources() const { return m_FigureSources; }
    /// The figures of FigureSources()[source], and its day-by-day figures.
    const alarms::AlarmFigures& FiguresOfSource(std::size_t source) const {
        return m_PerSource.at(source).sameAsAll ? m_Figures : m_PerSource[source].figures;
    }
    const alarms::DayByDay& DaysOfSource(std::size_t source) const {
        return m_PerSource.at(source).sameAsAll ? m_DayByDay : m_PerSource[source].days;
    }
    /// The day-by-day figures of all sources together, over the same period.
    const alarms::DayByDay& DayByDay() const { return m_DayByDay; }
    /// The hand-out's figures and the alarms that come together of a source of figures.
    const alarms::PeriodFigures& PeriodOfSource(std::size_t source) const {
        return m_PerSource.at(source).sameAsAll ? m_PeriodFigures : m_PerSource[source].period;
    }
    const alarms::RelatedAlarms& RelatedOfSource(std::size_t source) const {
        return m_PerSource.at(source).sameAsAll ? m_Related : m_PerSource[source].related;
    }

private:
    friend Report RunReport(const ReportOptions& options, ReportFrontEnd& frontEnd);
    void CompareWithBaseline(bool related);
    static const TagTable& EmptyTable();
    /// The range's events that the figures count (after m_Outliers is found).
    alarms::TimedSpan CountedEvents(const alarms::AlarmSettings& settings, ReportFrontEnd& frontEnd);

    std::vector<SourceRecord> m_Sources;
    std::vector<ReportSource> m_Summaries;
    std::unique_ptr<TagTable> m_MergedOwn;  // once a second source came; else the first folder's table
    const TagTable* m_Merged = nullptr;
    alarms::ReportTimeline m_Timeline;
    std::optional<alarms::RangeTable> m_Range;
    alarms::AlarmSettings m_Settings;
    unsigned m_Threads = 1;
    std::size_t m_Top = 0;
    alarms::AlarmFigures m_Figures;
    alarms::RelatedAlarms m_Related;
    ReportKpis m_Kpis;
    std::optional<LogPeriod> m_Period;
    alarms::Outliers m_Outliers;
    std::optional<BaselinePeriod> m_Baseline;
    alarms::PeriodFigures m_PeriodFigures;
    std::vector<alarms::MarkedFigure> m_Marks;
    std::optional<RangeFinding> m_Finding;
    alarms::HandoutOrders m_Orders;

    // The sources of figures, and the tables and orders of their own events
    // where these are not their own tables (a range, a log of --per-file).
    void ComputeSourceFigures(const alarms::TimeRange& range, std::size_t numbers, bool related);
    // The input of a source's figures; `ownOrder` holds its order of ties where it has no range table.
    alarms::FigureInput SourceInput(std::size_t figureSource, alarms::TimedSpan events, const alarms::TimeRange& range,
                                    const std::optional<alarms::Period>& period, std::vector<std::uint32_t>& ownOrder) const;
    alarms::AlarmFigures OneSourceFigures(std::size_t figureSource, alarms::TimedSpan events,
                                          const alarms::TimeRange& range, const std::optional<alarms::Period>& period) const;
    std::vector<FigureSource> m_FigureSources;
    std::vector<LogTable> m_LogTables;  // with perFile
    std::vector<alarms::RangeTable> m_SourceTables;  // by FigureSource::number; empty: their own tables
    std::vector<report::SourceFigures> m_PerSource;
    alarms::DayByDay m_DayByDay;
};

/// The line that tells an empty range: "no event between 2025-11-01 00:00 and
/// 2025-12-01 00:00; the logs hold events from 2026-11-01 00:02 to 2026-11-30
/// 23:59" (or that no event read has a time); nothing when the range holds an
/// event or there is none.
std::optional<std::string> EmptyRangeText(const Report& report);

/// Reads every source of `options` in order (a folder scanned as
/// options.counting says, watched by the front end that `frontEnd` makes,
/// with nothing written into it; "-" and anything else read as a result
/// file), merges them, orders the timeline and, with options.figures,
/// finds the outliers (told to `frontEnd`) and computes the figures. Throws
/// ScanFailure (the scan's front end has told it), SourceFailure, or
/// LongPeriodRefused before any figure is made.
Report RunReport(const ReportOptions& options, ReportFrontEnd& frontEnd);

/// Whether RunReport takes `path` for a folder: it ends in "/" or names one ("-" never).
bool IsFolderSource(const std::string& path);

}  // namespace tavrix::report
