#include "statistics/tag_statistics.h"

#include <charconv>
#include <limits>
#include <stdexcept>

#include <sys/stat.h>

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace tavrix {

void TagTable::ClearTagNames() {
    m_Index.clear();
    m_Records.clear();
}

cTagName* TagTable::Find(std::string_view name) {
    const auto found = m_Index.find(name);
    return found == m_Index.end() ? nullptr : found->second;
}

void TagTable::RecordTagEvent(EventKind kind, std::string_view name) {
    if (kind != kInactive && kind != kActive && kind != kAcknowledged) {
        throw std::invalid_argument("not an event kind: " + std::to_string(kind));
    }
    cTagName* record = Find(name);
    if (record == nullptr) {
        record = &m_Records.emplace_back();
        record->m_TagName.assign(name);
        m_Index.emplace(record->m_TagName, record);
    }
    std::int32_t& counter = kind == kInactive ? record->m_InactiveEvents
                            : kind == kActive ? record->m_ActiveEvents
                                              : record->m_AckedEvents;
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

    // QSaveFile follows a link and renames its temporary file over what the
    // link leads to: a FIFO, socket or device there would be replaced by a
    // regular file, so only a regular file (or nothing yet) may stand there.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        fail(QStringLiteral("it is not a regular file"));
    }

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
