#include "cli/command_line.h"

#include <QString>

namespace tavrix::cli {

std::vector<std::string> ArgumentBytes(const QStringList& arguments, int argc, char* argv[]) {
    std::vector<std::string> bytes;
    int next = 1;
    for (const QString& argument : arguments) {
        int found = next;
        while (found < argc && QString::fromLocal8Bit(argv[found]) != argument) ++found;
        if (found < argc) {
            bytes.emplace_back(argv[found]);
            next = found + 1;
        } else {
            bytes.push_back(argument.toStdString());
        }
    }
    return bytes;
}

}  // namespace tavrix::cli
