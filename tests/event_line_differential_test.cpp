// InterpretEventLine reads a line in one pass for speed. This test holds it
// against the plain model of the rule (tests/kit/line_model), on many generated
// lines built from the pieces that matter: colons, spaces, tabs, the state
// words in all cases and near misses of them, digits and 8-bit bytes.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "line/event_line.h"
#include "line_model.h"

namespace tavrix {
namespace {

const std::vector<std::string> kPieces = {
    " ", " ", "  ", ":", ":", "::", "\t", "x", "t7", "12", "0", "12:00:07", "1:2:3", ":00:", "a:b",
    "Active", "ACTIVE", "active", "Inactive", "INACTIVE", "inActive", "Acknowledged", "ACKNOWLEDGED",
    "acknowledged", "ActiveX", "Activ", "INACTIV", "ACKNOWLEDGEDX", "aCtIvE,", "\xe4", "\xc3\xa9", std::string(1, '\0'),
    std::string(20, ' '), std::string(17, 'q'), "active:12:00:07",
};

std::string RandomLine(std::mt19937& random) {
    std::string line;
    // Mostly a stamp of the usual length, sometimes shorter or longer, so
    // that words and colons also fall on either side of the cut.
    const int stamp = std::uniform_int_distribution<int>(0, 9)(random) < 7 ? 19 : std::uniform_int_distribution<int>(0, 25)(random);
    for (int i = 0; i < stamp; ++i) line += "2026-12-18 10:00:00 :"[std::uniform_int_distribution<int>(0, 20)(random)];
    const auto addPieces = [&](int most) {
        const int pieces = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < pieces; ++i) {
            line += kPieces[std::uniform_int_distribution<std::size_t>(0, kPieces.size() - 1)(random)];
        }
    };
    if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
        addPieces(14);
        return line;
    }
    // Shaped like an event, so that the later steps of the rule are reached.
    addPieces(2);
    line += ':';
    line.append(std::uniform_int_distribution<std::size_t>(0, 3)(random), ' ');
    line += kPieces[std::uniform_int_distribution<std::size_t>(15, 23)(random)];
    addPieces(2);
    if (std::uniform_int_distribution<int>(0, 2)(random) != 0) line += " 12:00:07";
    addPieces(6);
    return line;
}

TEST(InterpretEventLineDifferential, AgreesWithThePlainRule) {
    std::mt19937 random(20261218);
    int events = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::string line = RandomLine(random);
        std::string expectedTag;
        std::string tag = "left over";
        const EventKind expected = static_cast<EventKind>(model::InterpretEventLine(line, expectedTag));
        const EventKind kind = InterpretEventLine(line, tag);
        ASSERT_EQ(kind, expected) << "line \"" << line << "\"";
        if (expected != kNoEvent) {
            ++events;
            ASSERT_EQ(tag, expectedTag) << "line \"" << line << "\"";
        }
    }
    // The pieces must make events often enough for the tags to be compared.
    EXPECT_GT(events, 10000);
}

// Every start of the event and every length up to well past the vector width,
// so that each place where a colon can meet a block boundary is tried.
TEST(InterpretEventLineDifferential, AgreesAtEveryOffsetAndLength) {
    const std::string body = "ab: acknowledged 12:00:07  t7 x ";
    for (std::size_t pad = 0; pad < 40; ++pad) {
        const std::string full = std::string(19, '9') + std::string(pad, ' ') + body + std::string(pad, 'y');
        for (std::size_t length = 0; length <= full.size(); ++length) {
            const std::string line = full.substr(0, length);
            std::string expectedTag;
            std::string tag;
            const EventKind expected = static_cast<EventKind>(model::InterpretEventLine(line, expectedTag));
            ASSERT_EQ(InterpretEventLine(line, tag), expected) << "line \"" << line << "\"";
            if (expected != kNoEvent) {
                ASSERT_EQ(tag, expectedTag) << "line \"" << line << "\"";
            }
        }
    }
}

}  // namespace
}  // namespace tavrix
