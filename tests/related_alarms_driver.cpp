// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Runs ComputeRelatedAlarms and BinomialUpperTail on what stdin gives, for
// tests/report/related_reference.py, which compares the answers with its own
// model. Input lines:
//   case TAGS T W M K      starts a timeline
//   f START END            a flood of it
//   e TIME TAG KIND        an event of it, in timeline order (KIND 0, 1 or 2)
//   end                    computes it: kept, crowded, pair, group and flood lines, then "end"
//   tail N K P             prints "tail" and P(X >= K), X ~ Binomial(N, P)
// Doubles are printed with 17 significant digits.

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "alarms/related_alarms.h"

int main() {
    using namespace tavrix;
    using namespace tavrix::alarms;
    std::string line;
    std::size_t tags = 0;
    std::int64_t period = 0;
    RelatedSettings settings;
    std::vector<TimedEvent> events;
    std::vector<FloodTimes> floods;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "case") {
            in >> tags >> period >> settings.windowSeconds >> settings.minTogether >> settings.maxWindow;
            events.clear();
            floods.clear();
        } else if (word == "f") {
            FloodTimes flood{};
            in >> flood.start >> flood.end;
            floods.push_back(flood);
        } else if (word == "e") {
            TimedEvent event{};
            int kind = 0;
            in >> event.time >> event.tag >> kind;
            event.kind = static_cast<EventKind>(kind);
            events.push_back(event);
        } else if (word == "end") {
            const RelatedAlarms related = ComputeRelatedAlarms(events, tags, period, floods, settings);
            std::printf("kept %llu\ncrowded %llu\n", static_cast<unsigned long long>(related.keptActivations),
                        static_cast<unsigned long long>(related.crowdedActivations));
            for (const RelatedPair& p : related.pairs) {
                std::printf("pair %u %u %llu %.17g %.17g %.17g %.17g %lld %s\n", p.first, p.then,
                            static_cast<unsigned long long>(p.together), p.confidence, p.reverseConfidence, p.lift,
                            p.pValue, static_cast<long long>(p.medianLagSeconds), RelationKindName(p.kind));
            }
            for (const std::vector<std::uint32_t>& group : related.groups) {
                std::printf("group");
                for (const std::uint32_t t : group) std::printf(" %u", t);
                std::printf("\n");
            }
            for (const FloodTagSet& flood : related.floods) {
                if (flood.like) {
                    std::printf("flood %llu %zu %.17g\n", static_cast<unsigned long long>(flood.tags), flood.like->flood,
                                flood.like->jaccard);
                } else {
                    std::printf("flood %llu none\n", static_cast<unsigned long long>(flood.tags));
                }
            }
            std::printf("end\n");
        } else if (word == "tail") {
            unsigned long long n = 0;
            unsigned long long k = 0;
            double p = 0;
            in >> n >> k >> p;
            std::printf("tail %.17g\n", BinomialUpperTail(n, k, p));
        }
    }
    return 0;
}
