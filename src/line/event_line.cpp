// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/event_line.h"

#include <algorithm>
#include <cstring>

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

namespace {

// The first place at or after `p` where a ":" has another ":" three places
// on, or nullptr. Sixteen candidates are tested at a time; the last few,
// fewer than sixteen, by one more block that ends at `end` and starts before
// `p` where `lineBegin` allows, its earlier candidates masked off.
const char* FindTimeMark(const char* lineBegin, const char* p, const char* end) {
    constexpr std::ptrdiff_t kBlock = 16 + static_cast<std::ptrdiff_t>(kSecondColonOffset);
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi8(':');
    const auto marks = [&](const char* q) {
        const __m128i here = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), colon);
        const __m128i on = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + kSecondColonOffset)), colon);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(here, on)));
    };
    for (; end - p >= kBlock; p += 16) {
        const unsigned mask = marks(p);
        if (mask != 0) return p + __builtin_ctz(mask);
    }
    if (end - p > static_cast<std::ptrdiff_t>(kSecondColonOffset) && end - lineBegin >= kBlock) {
        const char* const q = end - kBlock;
        const unsigned mask = marks(q) & (~0u << (p - q));
        return mask != 0 ? q + __builtin_ctz(mask) : nullptr;
    }
#endif
    for (; end - p > static_cast<std::ptrdiff_t>(kSecondColonOffset); ++p) {
        if (p[0] == ':' && p[kSecondColonOffset] == ':') return p;
    }
    return nullptr;
}

// The first ":" in [p, end), or nullptr: memchr, but without a call for the
// few bytes that usually lie before it.
const char* FindColon(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi8(':');
    for (; end - p >= 16; p += 16) {
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), colon));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    return static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(end - p)));
}

const char* SkipSpaces(const char* p, const char* end) {
    while (p != end && *p == ' ') ++p;
    return p;
}

#if defined(__SSE2__)
// A state word of each length, upper-cased and padded with bytes no text
// upper-cases to; the lengths that name none have a kind of kNoEvent.
struct alignas(16) StateWordPattern {
    char bytes[16];
    EventKind kind;
};

constexpr StateWordPattern MakePattern(const char* word, EventKind kind) {
    StateWordPattern pattern{};
    for (int i = 0; i < 16; ++i) pattern.bytes[i] = '\xFF';
    for (int i = 0; word[i] != '\0'; ++i) pattern.bytes[i] = word[i];
    pattern.kind = kind;
    return pattern;
}

constexpr StateWordPattern kStateWordPatterns[17] = {
    MakePattern("", kNoEvent),       MakePattern("", kNoEvent),         MakePattern("", kNoEvent),
    MakePattern("", kNoEvent),       MakePattern("", kNoEvent),         MakePattern("", kNoEvent),
    MakePattern("ACTIVE", kActive),  MakePattern("", kNoEvent),         MakePattern("INACTIVE", kInactive),
    MakePattern("", kNoEvent),       MakePattern("", kNoEvent),         MakePattern("", kNoEvent),
    MakePattern("ACKNOWLEDGED", kAcknowledged), MakePattern("", kNoEvent), MakePattern("", kNoEvent),
    MakePattern("", kNoEvent),       MakePattern("", kNoEvent),
};
#endif

// The kind named by the state word that begins at `word`, which ends at a
// space, at the next colon (the end of its field) or at the end of the line;
// `wordEnd` is set to where it ends whenever it is a state word. The three
// words come in random order in a log, so where sixteen bytes can be read the
// word is told without a branch that depends on which one it is.
EventKind ReadStateWord(const char* word, const char* end, const char*& wordEnd) {
#if defined(__SSE2__)
    if (end - word >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word));
        const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')))));
        const unsigned length = static_cast<unsigned>(__builtin_ctz(stops | 0x10000u));
        // Clearing bit 5 maps a-z onto A-Z and no other byte onto a capital
        // letter, so one compare stands for the upper-casing of each byte.
        // The three words differ in length, so the length picks the one word
        // to compare with, from a table rather than a branch.
        const __m128i upper = _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xDF)));
        const StateWordPattern& pattern = kStateWordPatterns[length];
        const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(upper, _mm_load_si128(reinterpret_cast<const __m128i*>(pattern.bytes)))));
        const unsigned wanted = (1u << length) - 1;
        wordEnd = word + length;
        return (equal & wanted) == wanted ? pattern.kind : kNoEvent;
    }
#endif
    // One byte longer than the longest state word is enough to rule it out,
    // so a long field is never read to its end.
    const char* const limit = word + std::min<std::ptrdiff_t>(end - word, static_cast<std::ptrdiff_t>(kLongestStateWord) + 1);
    wordEnd = word;
    while (wordEnd != limit && *wordEnd != ' ' && *wordEnd != ':') ++wordEnd;
    return StateWordKindOf(std::string_view(word, static_cast<std::size_t>(wordEnd - word)));
}

}  // namespace

// One pass over the line instead of cutting out the remainder, the field and
// the word as texts: the scan calls this for every line it reads. Trimming
// the remainder changes nothing here, because it removes only spaces, which
// are neither colons nor part of a word, and the tag is trimmed by itself.
EventKind FindEvent(std::string_view line, std::string_view& rawTag) {
    if (line.size() <= kIgnoredPrefix) return kNoEvent;
    const char* const end = line.data() + line.size();
    const char* const remainder = line.data() + kIgnoredPrefix;

    const char* const firstColon = FindColon(remainder, end);
    if (firstColon == nullptr) return kNoEvent;

    const char* const word = SkipSpaces(firstColon + 1, end);
    const char* wordEnd = word;
    const EventKind kind = ReadStateWord(word, end, wordEnd);
    if (kind == kNoEvent) return kNoEvent;

    // No colon lies between the first one and the end of the word, and the
    // first one has a space or a letter of the word three places on, so the
    // time mark is searched for from the end of the word.
    const char* const mark = FindTimeMark(line.data(), wordEnd, end);
    if (mark == nullptr) return kNoEvent;

    const char* tagBegin = end - mark > static_cast<std::ptrdiff_t>(kTagOffset) ? mark + kTagOffset : end;
    tagBegin = SkipSpaces(tagBegin, end);
    const char* tagEnd = end;
    while (tagEnd != tagBegin && tagEnd[-1] == ' ') --tagEnd;
    rawTag = std::string_view(tagBegin, static_cast<std::size_t>(tagEnd - tagBegin));
    return kind;
}

EventKind InterpretEventLine(std::string_view line, std::string& tagName) {
    std::string_view rawTag;
    const EventKind kind = FindEvent(line, rawTag);
    if (kind == kNoEvent) return kNoEvent;
    tagName.resize(rawTag.size());
    std::transform(rawTag.begin(), rawTag.end(), tagName.begin(), UpperAscii);
    return kind;
}

}  // namespace tavrix
