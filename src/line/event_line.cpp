// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/event_line.h"

#include <algorithm>
#include <cstring>

#include "line/event_search.h"
#include "line/line_rule.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrix {

namespace {

bool EqualsUpper(std::string_view word, std::string_view upperWord) {
    if (word.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (UpperAscii(word[i]) != upperWord[i]) return false;
    }
    return true;
}

}  // namespace

// The three words differ in length, so the length picks the one to compare.
EventKind StateWordKindOf(std::string_view word) {
    switch (word.size()) {
        case 6: return EqualsUpper(word, "ACTIVE") ? kActive : kNoEvent;
        case 8: return EqualsUpper(word, "INACTIVE") ? kInactive : kNoEvent;
        case 12: return EqualsUpper(word, "ACKNOWLEDGED") ? kAcknowledged : kNoEvent;
        default: return kNoEvent;
    }
}

std::string_view TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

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

EventKind FindEvent(std::string_view line, std::string_view& rawTag) { return FindEventInline(line, rawTag); }

EventKind InterpretEventLine(std::string_view line, std::string& tagName) {
    std::string_view rawTag;
    const EventKind kind = FindEvent(line, rawTag);
    if (kind == kNoEvent) return kNoEvent;
    tagName.resize(rawTag.size());
    std::transform(rawTag.begin(), rawTag.end(), tagName.begin(), UpperAscii);
    return kind;
}

}  // namespace tavrix
