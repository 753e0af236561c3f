// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/condensed_line.h"

#include <algorithm>
#include <cstring>

#include "line/event_line.h"
#include "line/line_rule.h"

namespace tavrix {

namespace {

// The first place in [p, end) where a ":" has another ":" three places on,
// both inside the range, or nullptr.
const char* FindMarkWithin(const char* p, const char* end) {
    while (end - p > static_cast<std::ptrdiff_t>(kSecondColonOffset)) {
        const char* const colon = static_cast<const char*>(
            std::memchr(p, ':', static_cast<std::size_t>(end - p) - kSecondColonOffset));
        if (colon == nullptr) return nullptr;
        if (colon[kSecondColonOffset] == ':') return colon;
        p = colon + 1;
    }
    return nullptr;
}

}  // namespace

void CondensedLine::Append(const char* p, const char* end) {
    while (p != end) {
        switch (m_Phase) {
            case Phase::Stamp: {
                const std::size_t take = std::min(kIgnoredPrefix - m_Kept.size(), static_cast<std::size_t>(end - p));
                m_Kept.append(p, take);
                p += take;
                if (m_Kept.size() == kIgnoredPrefix) m_Phase = Phase::Colon;
                break;
            }
            case Phase::Colon: {
                const char* const colon = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(end - p)));
                if (colon == nullptr) return;
                m_Kept += ':';
                p = colon + 1;
                m_Phase = Phase::Spaces;
                break;
            }
            case Phase::Spaces:
                while (p != end && *p == ' ') ++p;
                if (p != end) m_Phase = Phase::Word;
                break;
            case Phase::Word:
                for (; p != end && *p != ' ' && *p != ':'; ++p) {
                    if (m_Kept.size() - kIgnoredPrefix - 1 == kLongestStateWord) {
                        m_Phase = Phase::Dead;
                        return;
                    }
                    m_Kept += *p;
                }
                if (p == end) return;
                // The word ends here; the byte that ends it is the first the
                // time mark is looked for in.
                if (StateWordKindOf(std::string_view(m_Kept).substr(kIgnoredPrefix + 1)) == kNoEvent) {
                    m_Phase = Phase::Dead;
                    return;
                }
                m_HeadSize = m_Kept.size();
                m_Phase = Phase::Mark;
                break;
            case Phase::Mark:
                AppendInMark(p, end);
                break;
            case Phase::Tag:
                if (m_Kept.size() - m_HeadSize < kTagOffset) {
                    const std::size_t take =
                        std::min(kTagOffset - (m_Kept.size() - m_HeadSize), static_cast<std::size_t>(end - p));
                    m_Kept.append(p, take);
                    p += take;
                } else if (!m_TagStarted) {
                    while (p != end && *p == ' ') ++p;
                    m_TagStarted = p != end;
                } else {
                    m_Kept.append(p, end);
                    p = end;
                }
                break;
            case Phase::Dead:
                return;
        }
    }
}

// Beyond the head, at most the last three bytes of the region searched so far
// are kept: a mark that begins in them cannot be told before the bytes three
// places on arrive. Every earlier place has been tested already.
void CondensedLine::AppendInMark(const char*& p, const char* end) {
    const std::size_t tailSize = m_Kept.size() - m_HeadSize;
    const std::size_t pieceSize = static_cast<std::size_t>(end - p);
    for (std::size_t i = 0; i < tailSize; ++i) {
        const std::size_t on = i + kSecondColonOffset - tailSize;  // in the piece
        if (on >= pieceSize) break;
        if (m_Kept[m_HeadSize + i] == ':' && p[on] == ':') {
            m_Kept.erase(m_HeadSize, i);
            m_Phase = Phase::Tag;
            return;
        }
    }
    if (const char* const mark = FindMarkWithin(p, end)) {
        m_Kept.resize(m_HeadSize);
        p = mark;
        m_Phase = Phase::Tag;
        return;
    }
    if (pieceSize >= kSecondColonOffset) {
        m_Kept.resize(m_HeadSize);
        m_Kept.append(end - kSecondColonOffset, end);
    } else {
        m_Kept.append(p, end);
        const std::size_t kept = m_Kept.size() - m_HeadSize;
        if (kept > kSecondColonOffset) m_Kept.erase(m_HeadSize, kept - kSecondColonOffset);
    }
    p = end;
}

std::string_view CondensedLine::Line() const {
    if (m_Phase != Phase::Tag) return {};
    return m_Kept;
}

void CondensedLine::Clear(std::size_t keptCapacity) {
    if (m_Kept.capacity() > keptCapacity) {
        std::string().swap(m_Kept);
    } else {
        m_Kept.clear();
    }
    m_Phase = Phase::Stamp;
    m_TagStarted = false;
    m_HeadSize = 0;
}

}  // namespace tavrix
