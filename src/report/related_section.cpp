// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/related_section.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "report/html_text.h"
#include "report/number_text.h"

namespace tavrix::report {

namespace {

using alarms::RelatedPair;
using alarms::RelationKind;

// A p_value as "3.2e-07", or "< 1e-300" where the double holds none.
std::string Probability(double value) {
    // Values from 0 up to the bound share one text, so 0.0 gives the "less than" form. Its sign is
    // already an entity because Pairs appends the result to the page without escaping it. Above
    // the bound two significant digits remain: 0.00049 stays 0.00049, while 0.000012 becomes
    // 1.2e-05.
    if (value < 1e-300) return "&lt; 1e-300";
    char text[48];
    std::snprintf(text, sizeof text, "%.2g", value);
    return text;
}

// The sign is written apart because GroupedNumber gets the magnitude as an unsigned value. Zero
// carries no sign: 90 gives "+90 s", -90 gives the minus sign U+2212 before "90 s", and 0 gives "0
// s".
std::string Lag(std::int64_t seconds) {
    return (seconds > 0 ? "+" : seconds < 0 ? "\u2212" : "") + GroupedNumber(static_cast<std::uint64_t>(seconds < 0 ? -seconds : seconds)) + " s";
}

// Builds the section as one HTML string. Build sorts the pairs by kind, then it and its helpers
// append to the shared m_Out, so the order of calls is the order on the page. The object refers to
// its inputs without copying them, and serves a single Build.
class Section {
public:
    Section(const TagTable& table, const alarms::RelatedAlarms& related, const alarms::AlarmFigures& figures,
            const alarms::AlarmSettings& settings, const RelatedSectionLimits& limits,
            const formats::NameEncoding* encoding)
        : m_Table(table), m_Related(related), m_Figures(figures), m_Settings(settings), m_Limits(limits),
          m_Encoding(encoding) {}

    // Every return moves m_Out away, so Build is for one call per object. The move is spelled out
    // because a member, unlike a local variable, is not moved implicitly on return.
    std::string Build() {
        m_Out += "<section id=\"related-alarms\">\n<h2>Alarms that come together</h2>\n";
        if (!m_Figures.hasPeriod) {
            // With a range, the logs may have times that all lie outside it.
            m_Out += m_Settings.range.Limited()
                         ? "<p id=\"related-none\">No event of the range has a time, so there are no alarms that "
                           "come together.</p>\n</section>\n"
                         : "<p id=\"related-none\">No event counted here has a time, so there are no alarms that come "
                           "together.</p>\n</section>\n";
            // Both texts above have closed the section element already, so returning here leaves
            // balanced markup without tables or definitions.
            return std::move(m_Out);
        }
        // The three lists hold pointers into m_Related.pairs, which must stay unchanged while they
        // are in use. Each list keeps the order of the pairs in the result, and any kind other
        // than redundant and follows lands in the last one.
        std::vector<const RelatedPair*> redundant;
        std::vector<const RelatedPair*> follows;
        std::vector<const RelatedPair*> related;
        for (const RelatedPair& pair : m_Related.pairs) {
            (pair.kind == RelationKind::kRedundant ? redundant
             : pair.kind == RelationKind::kFollows ? follows
                                                   : related)
                .push_back(&pair);
        }
        // The window named here comes from the result, while Counted takes it from the settings,
        // so both must belong to the same calculation for the page to agree with itself.
        m_Out += "<p id=\"related-summary\">Within <strong>" + GroupedNumber(m_Related.windowSeconds) +
                 " s</strong> of each other: " + GroupedNumber(m_Related.keptActivations) + " kept activations, " +
                 GroupedNumber(m_Related.crowdedActivations) + " of them crowded; <strong>" +
                 GroupedNumber(m_Related.pairs.size()) + (m_Related.pairs.size() == 1 ? " pair" : " pairs") +
                 "</strong> listed (" + GroupedNumber(redundant.size()) + " redundant, " +
                 GroupedNumber(follows.size()) + " follows, " + GroupedNumber(related.size()) + " related), " +
                 GroupedNumber(m_Related.groups.size()) +
                 (m_Related.groups.size() == 1 ? " redundant group" : " redundant groups") + ".</p>\n";
        // With no pair, the line above says all that print needs.
        const bool none = m_Related.pairs.empty();
        // The wrapper opened here is closed by the second test of the same flag further down.
        // Everything between the two, the definitions included, then stays off paper.
        if (none) m_Out += "<div class=\"screen-only\">\n";
        Groups(redundant);
        m_Out += "<h3>Alarms that follow another</h3>\n<p>B follows A within its lag: a candidate for suppression "
                 "while A is active. <strong>" + GroupedNumber(follows.size()) +
                 (follows.size() == 1 ? " pair" : " pairs") + "</strong>.</p>\n";
        // Passing the full size as the last argument means this list is not cut on screen; only
        // the bound on printed rows applies to it.
        Pairs("related-follows", "Pairs where B follows A, as listed", follows, follows.size());
        m_Out += "<h3>Other related pairs</h3>\n<p>A pair listed that is neither redundant nor follows: B is near "
                 "often after A, before it, or with a confidence under 0.8. <strong>" +
                 GroupedNumber(related.size()) + (related.size() == 1 ? " pair" : " pairs") + "</strong>.</p>\n";
        // Two bounds act on this list in turn. With 250 pairs and the default limits, the table
        // gets 100 rows, of which 10 print: PrintNote then says 10 of 100, and the note below says
        // 100 of 250.
        const std::size_t shown = std::min(related.size(), m_Limits.relatedRows);
        Pairs("related-pairs", "Other related pairs, as listed", related, shown);
        if (shown < related.size()) {
            m_Out += "<p class=\"note\" id=\"related-cut\">The first " + GroupedNumber(shown) + " of " +
                     GroupedNumber(related.size()) +
                     " related pairs, as listed; all of them: tavrix-report --format kpi.</p>\n";
        }
        Counted();
        if (none) m_Out += "</div>\n";
        m_Out += "</section>\n";
        return std::move(m_Out);
    }

private:
    // The argument is a position in the table's records, not an identifier of its own, so the
    // result must have been made from this same table.
    void Name(std::uint32_t tag) {
        m_Out += "<div class=\"nm\">";
        AppendHtmlName(m_Out, m_Table.Records()[tag].m_TagName, m_Encoding);
        m_Out += "</div>";
    }

    // Each group's tags, and the redundant pairs that join them.
    void Groups(const std::vector<const RelatedPair*>& redundant) {
        const auto& groups = m_Related.groups;
        m_Out += "<h3>Redundant groups</h3>\n<p>Tags that alarm at once, each near the other's alarms: one of these "
                 "may be enough. <strong>" + GroupedNumber(groups.size()) +
                 (groups.size() == 1 ? " group" : " groups") + "</strong>.</p>\n";
        // The heading and the sentence with the count 0 are already written, so an empty result
        // still says so, without an empty table.
        if (groups.empty()) return;
        // Maps a table position to its group, with the number of groups standing for "in no
        // group". For groups {4, 7} and {2, 9}, positions 4 and 7 hold 0, positions 2 and 9 hold
        // 1, and the others hold 2, which no row index reaches.
        std::vector<std::size_t> groupOf(m_Table.size(), groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            for (const std::uint32_t tag : groups[g]) groupOf[tag] = g;
        }
        m_Out += "<table id=\"related-groups\">\n<caption>Redundant groups, in table order</caption>\n<thead><tr>"
                 "<th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">Tags</th>"
                 "<th scope=\"col\">Redundant pairs (together, confidence both ways, median lag)</th>"
                 "</tr></thead>\n<tbody>\n";
        for (std::size_t g = 0; g < groups.size(); ++g) {
            OpenRow(g);
            m_Out += "<td class=\"rank\">" + std::to_string(g + 1) + "</td><td class=\"name\">";
            for (const std::uint32_t tag : groups[g]) Name(tag);
            m_Out += "</td><td class=\"name\">";
            // The whole list is scanned again for each group, which keeps the pairs of a group in
            // their listed order without a second index.
            for (const RelatedPair* pair : redundant) {
                // Testing the first tag is enough as long as both tags of a redundant pair belong
                // to the same group, since such pairs are what join a group.
                if (groupOf[pair->first] != g) continue;
                m_Out += "<div class=\"nm\">";
                AppendHtmlName(m_Out, m_Table.Records()[pair->first].m_TagName, m_Encoding);
                m_Out += " \u2192 ";
                AppendHtmlName(m_Out, m_Table.Records()[pair->then].m_TagName, m_Encoding);
                m_Out += ": " + GroupedNumber(pair->together) + ", " + FixedText(pair->confidence, 2) + " / " +
                         FixedText(pair->reverseConfidence, 2) + ", " + Lag(pair->medianLagSeconds) + "</div>";
            }
            m_Out += "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        // The loop above wrote every group, so the number on screen is the full number of groups.
        PrintNote(groups.size());
    }

    // A row that prints only within the first printRows.
    void OpenRow(std::size_t i) { m_Out += i < m_Limits.printRows ? "<tr>" : "<tr class=\"screen-only\">"; }

    // Uses the same bound as OpenRow, so the note matches the rows that are hidden in print. With
    // a bound of 10, ten rows give no note; an eleventh row (index 10) is marked for the screen
    // and the note appears.
    void PrintNote(std::size_t shown) {
        if (shown <= m_Limits.printRows) return;
        m_Out += "<p class=\"note print-note\">Printed: the first " + GroupedNumber(m_Limits.printRows) + " of the " +
                 GroupedNumber(shown) + " on screen; all of them: tavrix-report --format kpi.</p>\n";
    }

    // The id and the caption go into the markup unescaped, so they must be fixed texts fit for
    // HTML. `shown` must not exceed the size of `pairs`, because the loop indexes without a check.
    // An empty list writes nothing, as the caller has already stated the count.
    void Pairs(std::string_view id, std::string_view caption, const std::vector<const RelatedPair*>& pairs,
               std::size_t shown) {
        if (pairs.empty()) return;
        m_Out += "<table id=\"";
        m_Out += id;
        m_Out += "\">\n<caption>";
        m_Out += caption;
        m_Out += "</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">A (first)</th>"
                 "<th scope=\"col\">B (then)</th><th scope=\"col\" class=\"num\">Together</th>"
                 "<th scope=\"col\" class=\"num\">Confidence</th><th scope=\"col\" class=\"num\">Reverse</th>"
                 "<th scope=\"col\" class=\"num\">Lift</th><th scope=\"col\" class=\"num\">p-value</th>"
                 "<th scope=\"col\" class=\"num\">Median lag</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < shown; ++i) {
            const RelatedPair& pair = *pairs[i];
            OpenRow(i);
            m_Out += "<td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"name\">";
            Name(pair.first);
            m_Out += "</td><td class=\"name\">";
            Name(pair.then);
            // The cells must follow the order of the column heads above. The formatted figures are
            // appended as they are; the p-value's text comes with its sign already escaped.
            m_Out += "</td><td class=\"num\">" + GroupedNumber(pair.together) + "</td><td class=\"num\">" +
                     FixedText(pair.confidence, 2) + "</td><td class=\"num\">" + FixedText(pair.reverseConfidence, 2) +
                     "</td><td class=\"num\">" + FixedText(pair.lift, 1) + "</td><td class=\"num\">" +
                     Probability(pair.pValue) + "</td><td class=\"num\">" + Lag(pair.medianLagSeconds) +
                     "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        PrintNote(shown);
    }

    // The window, the crowding bound and the least number of meetings are read from the settings.
    // The other thresholds in this text (60 s, 0.5, 2, 0.001, 0.8 and 2 s) are fixed words, so a
    // change to the rules they describe must be repeated here, and for 0.8 also in Build's
    // paragraph on other pairs.
    void Counted() {
        const std::string w = GroupedNumber(m_Settings.related.windowSeconds);
        m_Out += "<p class=\"note\" id=\"related-definitions\"><strong>How these are counted.</strong> A tag's "
                 "alarm is kept when it is the tag's first or comes at least 60 s after its last kept one. An "
                 "activation with more than " + GroupedNumber(m_Settings.related.maxWindow) +
                 " kept activations of other tags within " + w +
                 " s is crowded and not counted for its own tag. Together(A\u2192B) counts A's uncrowded "
                 "activations with one of B's within " + w +
                 " s, before or after; the confidence is that share of A's, the lift the confidence over the "
                 "chance that B would be as near at random, the p-value how likely so many meetings are by "
                 "chance, the lag the median offset of B's nearest. A pair is listed with at least " +
                 GroupedNumber(m_Settings.related.minTogether) +
                 " meetings, a confidence of 0.5, a lift of 2 and a p-value under 0.001; redundant when both "
                 "ways have 0.8 within \u00B12 s, follows when A\u2192B has 0.8 and B comes more than 2 s after. "
                 "These are candidates for an engineer's review, counted from the log alone, not proof of "
                 "cause. The exact definitions: man tavrix-report, RELATED ALARMS.</p>\n";
    }

    // The inputs are borrowed and must outlive the object.
    const TagTable& m_Table;
    const alarms::RelatedAlarms& m_Related;
    const alarms::AlarmFigures& m_Figures;
    const alarms::AlarmSettings& m_Settings;
    const RelatedSectionLimits& m_Limits;
    // May be null, which is the default of FormatRelatedSection; it is handed on to AppendHtmlName
    // unchanged.
    const formats::NameEncoding* m_Encoding;
    std::string m_Out;
};

}  // namespace

// The Section is a temporary that ends with this statement, so even a defaulted `limits` argument
// outlives the reference kept to it.
std::string FormatRelatedSection(const TagTable& table, const alarms::RelatedAlarms& related,
                                 const alarms::AlarmFigures& figures, const alarms::AlarmSettings& settings,
                                 const RelatedSectionLimits& limits, const formats::NameEncoding* encoding) {
    return Section(table, related, figures, settings, limits, encoding).Build();
}

}  // namespace tavrix::report
