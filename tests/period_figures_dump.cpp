// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Reads timelines from standard input and writes their period figures, one
// JSON object a line, for tests/report/period_figures_model.py to compare
// with its own. Each timeline:
//   period START END | period none      (seconds, aligned to intervals)
//   stale SECONDS
//   fleeting SECONDS
//   e TIME TAG KIND                     (KIND 0 inactive, 1 active, 2 acknowledged; in time order)
//   end

#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "alarms/period_figures.h"
#include "statistics/timeline.h"

namespace {

using namespace tavrix;
using namespace tavrix::alarms;

// Seventeen significant digits are enough for a double to be read back as exactly the same value,
// so a comparison needs no allowance for rounding. The longest such text, with its sign, point and
// an exponent such as e-308, is 24 characters and fits the buffer.
std::string Number(const std::optional<double>& value) {
    if (!value) return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", *value);
    return text;
}

// An absent count becomes null, which keeps "no figure" apart from a count of 0.
template <class T>
std::string Whole(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "null";
}

// Builds the whole object in memory and sends it out in one piece, ended by its one newline. Days,
// the silence and the tags go out as arrays without keys, so whoever reads them depends on the
// order of the values.
void Write(const PeriodFigures& f) {
    std::ostringstream out;
    out << "{\"daily\": [";
    for (std::size_t i = 0; i < f.daily.size(); ++i) {
        const DayFigures& d = f.daily[i];
        out << (i ? ", " : "") << "[" << d.date << ", " << d.intervals << ", " << d.alarms << ", "
            << Number(d.AveragePer10Min()) << ", " << d.peak << "]";
    }
    out << "], \"daily_average_per_10min\": " << Number(f.dailyAveragePer10Min)
        << ", \"daily_peak_mean\": " << Number(f.dailyPeakMean) << ", \"longest_silence\": ";
    if (f.longestSilence) {
        out << "[" << f.longestSilence->start << ", " << f.longestSilence->end << ", " << f.longestSilence->Seconds() << "]";
    } else {
        out << "null";
    }
    out << ", \"average_per_day\": " << Number(f.averagePerDay) << ", \"hours_over_30\": " << Whole(f.hoursOver30)
        << ", \"percent_hours_over_30\": " << Number(f.percentHoursOver30) << ", \"fleeting\": [";
    for (std::size_t i = 0; i < f.fleeting.size(); ++i) {
        out << (i ? ", " : "") << "[" << f.fleeting[i].tag << ", " << f.fleeting[i].episodes << "]";
    }
    out << "], \"fleeting_episodes\": " << f.fleetingEpisodes
        << ", \"stale_most_in_a_day\": " << Whole(f.staleMostInADay) << "}\n";
    std::cout << out.str();
}

}  // namespace

// The period and the settings stay as last given from one timeline to the next, since `end` clears
// the events alone. A timeline without a `stale` word is computed with the one before it.
int main() {
    std::string word;
    std::optional<Period> period;
    PeriodSettings settings;
    TimedEvents events;
    while (std::cin >> word) {
        if (word == "period") {
            std::string start;
            std::cin >> start;
            // START is read as a word because it may be `none`, and then no END follows it.
            if (start == "none") {
                period.reset();
            } else {
                EventTime end = 0;
                std::cin >> end;
                period = Period{std::stoll(start), end};
            }
        } else if (word == "stale") {
            std::cin >> settings.staleSeconds;
        } else if (word == "fleeting") {
            std::cin >> settings.fleetingSeconds;
        } else if (word == "e") {
            TimedEvent event{};
            // Read as an int first: extraction into a char-sized type would take the digit's
            // character code, not its value.
            int kind = 0;
            std::cin >> event.time >> event.tag >> kind;
            event.kind = static_cast<EventKind>(kind);
            events.push_back(event);
        } else if (word == "end") {
            Write(ComputePeriodFigures(period, events, settings));
            events.clear();
        } else {
            std::cerr << "period_figures_dump: unknown word " << word << "\n";
            return 2;
        }
    }
    // The loop also ends when a number cannot be read. The stream has then failed short of its
    // end, and the exit code tells this from a complete run.
    return std::cin.eof() ? 0 : 2;
}
