#include "statistics/tag_statistics.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace tavrix {

namespace {

// Tag names are short, so the hash takes eight bytes at a time and leaves the
// spreading of bits to a final mix (MurmurHash3's), on which linear probing
// relies: its low bits pick the slot.
std::uint64_t HashName(std::string_view name) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* p = name.data();
    std::size_t left = name.size();
    std::uint64_t hash = left * kMultiplier;
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    if (left != 0) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < left; ++i) word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        hash = (hash ^ word) * kMultiplier;
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return hash;
}

constexpr std::size_t kFirstIndexSize = 64;

}  // namespace

void TagTable::ClearTagNames() {
    std::vector<Slot>().swap(m_Index);
    m_Records.clear();
}

// The slot that holds `name`, or the free slot where it belongs. The index
// must not be empty.
TagTable::Slot& TagTable::FindSlot(std::uint64_t hash, std::string_view name) {
    const std::size_t mask = m_Index.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_Index[i];
        if (slot.record == nullptr || (slot.hash == hash && slot.record->m_TagName == name)) return slot;
    }
}

void TagTable::GrowIndex() {
    std::vector<Slot> old(m_Index.empty() ? kFirstIndexSize : m_Index.size() * 2);
    old.swap(m_Index);
    const std::size_t mask = m_Index.size() - 1;
    for (const Slot& slot : old) {
        if (slot.record == nullptr) continue;
        std::size_t i = slot.hash & mask;
        while (m_Index[i].record != nullptr) i = (i + 1) & mask;
        m_Index[i] = slot;
    }
}

cTagName* TagTable::Find(std::string_view name) {
    if (m_Index.empty()) return nullptr;
    return FindSlot(HashName(name), name).record;
}

void TagTable::RecordTagEvent(EventKind kind, std::string_view name) {
    if (kind != kInactive && kind != kActive && kind != kAcknowledged) {
        throw std::invalid_argument("not an event kind: " + std::to_string(kind));
    }
    if (m_Index.empty()) GrowIndex();
    const std::uint64_t hash = HashName(name);
    Slot* slot = &FindSlot(hash, name);
    if (slot->record == nullptr) {
        if ((m_Records.size() + 1) * 2 > m_Index.size()) {
            GrowIndex();
            slot = &FindSlot(hash, name);
        }
        cTagName& record = m_Records.emplace_back();
        record.m_TagName.assign(name);
        *slot = Slot{hash, &record};
    }
    cTagName* const record = slot->record;
    // Picked by index: the kinds come in random order, a chain of tests would
    // guess wrong often.
    std::int32_t* const counters[] = {&record->m_InactiveEvents, &record->m_ActiveEvents, &record->m_AckedEvents};
    std::int32_t& counter = *counters[kind];
    if (counter == std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("the number of " +
                                  std::string(kind == kInactive ? "INACTIVE" : kind == kActive ? "ACTIVE" : "ACKNOWLEDGED") +
                                  " events of the tag '" + record->m_TagName + "' would pass 2,147,483,647");
    }
    ++counter;
}

namespace {

void AppendCount(std::string& out, std::int32_t count) {
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, count);
    out.append(digits, end);
}

}  // namespace

std::string FormatResult(const TagTable& table) {
    std::string out;
    for (const cTagName& record : table.Records()) {
        out += '\'';
        out += record.m_TagName;
        out += ';';
        AppendCount(out, record.m_InactiveEvents);
        out += ';';
        AppendCount(out, record.m_ActiveEvents);
        out += ';';
        AppendCount(out, record.m_AckedEvents);
        out += "\r\n";
    }
    return out;
}

void WriteResultFile(const TagTable& table, const std::string& folder) {
    const std::string path = folder + std::string(kResultFileName);
    const QString qPath = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    auto fail = [&](const QString& reason) {
        throw std::runtime_error("Cannot write the result file \"" + path + "\": " + reason.toStdString());
    };

    QSaveFile file(qPath);
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    const std::string content = FormatResult(table);
    if (file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit()) fail(file.errorString());
}

}  // namespace tavrix
