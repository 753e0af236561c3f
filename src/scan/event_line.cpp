/*
 * Turns one log line into an event kind and an upper-cased tag name, and offers the field
 * splitting this rests on. InterpretEventLine drops the line's prefix, takes the state word from
 * the field after the first colon, then looks for a time of day and reads the tag behind it. The
 * views returned by the helpers point into the caller's text, so that text must outlive them.
 */
#include "scan/event_line.h"

#include <algorithm>

namespace tavrix {

namespace {

// Characters 1 to 19 of a line hold the logger's own timestamp and are never read.
constexpr std::size_t kIgnoredPrefix = 19;

// From the hour colon of hh:mm:ss, the colon after the minutes lies three
// places on and the tag begins six places on.
constexpr std::size_t kSecondColonOffset = 3;
constexpr std::size_t kTagOffset = 6;

// Folds only `word`, so `upperWord` must already be in upper case.
bool EqualsUpper(std::string_view word, std::string_view upperWord) {
    if (word.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (UpperAscii(word[i]) != upperWord[i]) return false;
    }
    return true;
}

EventKind StateWordKind(std::string_view word) {
    if (EqualsUpper(word, "ACTIVE")) return kActive;
    if (EqualsUpper(word, "INACTIVE")) return kInactive;
    if (EqualsUpper(word, "ACKNOWLEDGED")) return kAcknowledged;
    return kNoEvent;
}

}  // namespace

std::string_view TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Fields count from 0: in "a;b" item 1 is "b", while item 2 gives the same empty view as an empty
// field would.
std::string_view ItemView(std::string_view InString, long long ItemNo, std::string_view Delimiter) {
    if (ItemNo < 0) return {};
    std::size_t start = 0;
    std::size_t pos = InString.find(Delimiter);
    for (; ItemNo > 0; --ItemNo) {
        if (pos == std::string_view::npos) return {};
        start = pos + Delimiter.size();
        pos = InString.find(Delimiter, start);
    }
    if (pos == std::string_view::npos) pos = InString.size();
    return InString.substr(start, pos - start);
}

// A detected delimiter is written back, so later calls with the same string skip detection; a tab
// wins over a semicolon.
std::string Item(std::string_view InString, int ItemNo, std::string& Delimiter) {
    if (Delimiter.empty()) {
        if (InString.find('\t') != std::string_view::npos) {
            Delimiter = "\t";
        } else if (InString.find(';') != std::string_view::npos) {
            Delimiter = ";";
        }
    }
    // An empty delimiter sits before every character, so every field is empty.
    if (Delimiter.empty()) return {};
    return std::string(ItemView(InString, ItemNo, Delimiter));
}

// `tagName` is written only when an event is found; the tag may be empty.
EventKind InterpretEventLine(std::string_view line, std::string& tagName) {
    if (line.size() <= kIgnoredPrefix) return kNoEvent;
    const std::string_view remainder = TrimSpaces(line.substr(kIgnoredPrefix));

    const std::string_view field = TrimSpaces(ItemView(remainder, 1, ":"));
    const EventKind kind = StateWordKind(ItemView(field, 0, " "));
    if (kind == kNoEvent) return kNoEvent;

    std::size_t mark = remainder.find(':');
    // In "X: ACTIVE 12:34:56 Tag" the colon at 1 fails, as position 4 holds "C"; the one at 12
    // matches the colon at 15, so the tag is read from 18.
    while (mark != std::string_view::npos) {
        const std::size_t second = mark + kSecondColonOffset;
        if (second < remainder.size() && remainder[second] == ':') break;
        mark = remainder.find(':', mark + 1);
    }
    if (mark == std::string_view::npos) return kNoEvent;

    // A line may end right after the second colon; without the clamp substr would throw.
    const std::size_t tagStart = std::min(mark + kTagOffset, remainder.size());
    const std::string_view tag = TrimSpaces(remainder.substr(tagStart));
    tagName.resize(tag.size());
    std::transform(tag.begin(), tag.end(), tagName.begin(), UpperAscii);
    return kind;
}

}  // namespace tavrix
