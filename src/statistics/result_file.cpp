#include "statistics/result_file.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace tavrix {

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
    WriteFileSafely(folder + std::string(kResultFileName), FormatResult(table));
}

void WriteFileSafely(const std::string& path, std::string_view content) {
    const QString qPath = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    auto fail = [](const QString& reason) { throw std::runtime_error(reason.toStdString()); };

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
