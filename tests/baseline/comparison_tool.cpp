// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The comparison with a baseline as a filter, for the checks in Python.
// Reads lines from standard input:
//   p BASELINE CURRENT BASELINE_SECONDS CURRENT_SECONDS
//     -> the p-value, with 17 digits
//   compare BASELINE_SECONDS CURRENT_SECONDS
//   figures ALARMS TIMED FLOODS FLOOD_INTERVALS STALE UNACKNOWLEDGED   (the baseline's, then the current's)
//   tag ID BASELINE CURRENT                                          (in the order of first appearance)
//   end
//     -> the comparison as one line of JSON

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "alarms/baseline_comparison.h"

namespace {

using namespace tavrix::alarms;

// 17 significant digits are enough for a double to be read back bit for bit, so a checker compares
// the value itself and not a rounded one: 0.1 comes out as 0.10000000000000001. The longest such
// text is about 24 characters, well within the buffer.
std::string Number(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

// A JSON array with the baseline's rate first, the order a reader has to rely on since the two are
// not labelled.
std::string Pair(const PerDayPair& pair) { return "[" + Number(pair.baseline) + "," + Number(pair.current) + "]"; }

// Takes the stream after the caller has read the word "figures", so the first number it meets is
// the alarm count.
AlarmFigures ReadFigures(std::istringstream& line) {
    AlarmFigures figures;
    std::uint64_t floods = 0;
    std::uint64_t stale = 0;
    line >> figures.alarms >> figures.timedEvents >> floods >> figures.floodIntervals >> stale >>
        figures.unacknowledged;
    // The input gives only how many floods and stale alarms there were, while the figures hold
    // them as lists. Default entries make the sizes right: "figures 300 900 6 24 3 15" gives 6
    // floods and 3 stale entries with nothing filled in.
    figures.floods.resize(floods);
    figures.stale.resize(stale);
    return figures;
}

}  // namespace

int main() {
    std::string text;
    while (std::getline(std::cin, text)) {
        std::istringstream line(text);
        std::string word;
        // On a blank line this leaves the word empty, which matches no branch below, so the line
        // is skipped without an error.
        line >> word;
        if (word == "p") {
            std::uint64_t baseline = 0, current = 0;
            std::int64_t baselineSeconds = 0, currentSeconds = 0;
            line >> baseline >> current >> baselineSeconds >> currentSeconds;
            std::cout << Number(PoissonRatesPValue(baseline, current, baselineSeconds, currentSeconds)) << '\n';
        } else if (word == "compare") {
            std::int64_t baselineSeconds = 0, currentSeconds = 0;
            line >> baselineSeconds >> currentSeconds;
            std::vector<AlarmFigures> figures;
            std::vector<TagAlarmCounts> tags;
            // Reads on from the same input, so the whole block is used up here and the outer loop
            // resumes after "end".
            while (std::getline(std::cin, text) && text != "end") {
                std::istringstream part(text);
                part >> word;
                if (word == "figures") {
                    figures.push_back(ReadFigures(part));
                } else {
                    TagAlarmCounts tag{};
                    part >> tag.tag >> tag.baseline >> tag.current;
                    // The order of input is kept because it decides ties: of two tags with equal
                    // absolute change, the one that appeared first is listed first.
                    tags.push_back(tag);
                }
            }
            // The two are told apart only by position, baseline then current, and both are indexed
            // below. Any other number stops the program before anything is printed for this block.
            if (figures.size() != 2) {
                std::cerr << "two figures lines wanted\n";
                return 1;
            }
            const BaselineComparison c = CompareWithBaseline(baselineSeconds, currentSeconds, figures[0], figures[1], tags);
            std::cout << "{\"baseline_days\":" << Number(c.baselineDays) << ",\"current_days\":" << Number(c.currentDays)
                      << ",\"per_day\":{\"alarms\":" << Pair(c.alarms) << ",\"timed_events\":" << Pair(c.timedEvents)
                      << ",\"floods\":" << Pair(c.floods) << ",\"flood_intervals\":" << Pair(c.floodIntervals)
                      << ",\"stale\":" << Pair(c.stale) << ",\"unacknowledged\":" << Pair(c.unacknowledged)
                      << "},\"tags\":[";
            // Rows come in the order of the comparison, largest absolute change first, not in that
            // of the input.
            for (std::size_t i = 0; i < c.tags.size(); ++i) {
                const TagComparison& t = c.tags[i];
                std::cout << (i ? "," : "") << "{\"tag\":" << t.tag << ",\"baseline\":" << t.baseline
                          << ",\"current\":" << t.current << ",\"baseline_per_day\":" << Number(t.baselinePerDay)
                          << ",\"current_per_day\":" << Number(t.currentPerDay)
                          << ",\"change_per_day\":" << Number(t.changePerDay) << ",\"status\":\""
                          << TagChangeName(t.status) << "\",\"p_value\":" << Number(t.pValue)
                          << ",\"significant\":" << (t.significant ? "true" : "false") << "}";
            }
            // The share is empty when no tag fell, and is then written as a bare null.
            std::cout << "],\"improvement_share_top10_percent\":"
                      << (c.improvementShareTop10Percent ? Number(*c.improvementShareTop10Percent) : "null") << "}\n";
        } else if (!word.empty()) {
            std::cerr << "unknown line: " << text << '\n';
            return 1;
        }
        // Each answer leaves the buffer before the next line is read, so a caller on a pipe can
        // send one request and wait for its reply.
        std::cout << std::flush;
    }
    return 0;
}
