#include "statistics/tag_statistics.h"

#include <charconv>
#include <limits>
#include <stdexcept>

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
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

    // Qt holds file names as Unicode: a folder whose name is no UTF-8 would be
    // read with replacement characters and name another folder, perhaps one
    // that exists and holds a result of its own.
    if (QFile::encodeName(qPath) != QByteArray(path.data(), static_cast<qsizetype>(path.size()))) {
        fail(QStringLiteral("the path is not valid UTF-8, so it cannot be written"));
    }

    // QSaveFile follows a link and renames its temporary file over what the
    // link leads to: a FIFO, socket or device there would be replaced by a
    // regular file, so only a regular file (or nothing yet) may stand there.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        fail(QStringLiteral("it is not a regular file"));
    }

    // Unbuffered: a write that fails while QSaveFile flushes its own buffer at
    // commit goes unnoticed, and a truncated file would replace the old one.
    QSaveFile file(qPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(file.errorString());
    const std::string content = FormatResult(table);
    // A full disk first shows as a short write without a reason; the write of
    // the rest then fails with the system's reason.
    for (std::size_t done = 0; done < content.size();) {
        const qint64 written = file.write(content.data() + done, static_cast<qint64>(content.size() - done));
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            fail(reason);
        }
        done += static_cast<std::size_t>(written);
    }
    if (!file.commit()) fail(file.errorString());
}

}  // namespace tavrix
