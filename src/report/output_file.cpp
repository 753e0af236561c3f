/*
 * Writes a whole file through QSaveFile, which keeps the content in a temporary file until commit,
 * so that a failure on the way leaves an existing file as it was and ends in an exception naming
 * the path and the reason.
 */
#include "report/output_file.h"

#include <stdexcept>

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace tavrix::report {

void WriteFileSafely(const std::string& path, std::string_view content) {
    const QString qPath = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    auto fail = [&](const QString& reason) {
        throw std::runtime_error("Cannot write the file \"" + path + "\": " + reason.toStdString());
    };
    if (path.empty()) fail(QStringLiteral("the name is empty"));
    // Bytes that are not UTF-8 are replaced in the conversion, so encoding the path back would
    // name a different file.
    if (QFile::encodeName(qPath) != QByteArray(path.data(), static_cast<qsizetype>(path.size()))) {
        fail(QStringLiteral("the path is not valid UTF-8, so it cannot be written"));
    }
    struct stat existing {};
    // A path where nothing exists yet passes; a directory or device does not.
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        fail(QStringLiteral("it is not a regular file"));
    }
    QSaveFile file(qPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(file.errorString());
    for (std::size_t done = 0; done < content.size();) {
        const qint64 written = file.write(content.data() + done, static_cast<qint64>(content.size() - done));
        // A write may take only part of the content. Zero counts as failure, or the loop would
        // never end.
        if (written <= 0) {
            // Fetched first, because cancelWriting sets an error of its own.
            const QString reason = file.errorString();
            file.cancelWriting();
            fail(reason);
        }
        done += static_cast<std::size_t>(written);
    }
    if (!file.commit()) fail(file.errorString());
}

}  // namespace tavrix::report
