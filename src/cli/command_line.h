#pragma once

#include <string>
#include <vector>

#include <QStringList>

namespace tavrix::cli {

/// The bytes of the command-line arguments that Qt gave as `arguments`:
/// Qt decodes the command line as UTF-8, which turns the bytes of a name in
/// another encoding into replacement characters, so each is taken from
/// `argv` itself: the next argument, in order, that decodes to it. An option
/// that decodes the same holds the same bytes, so a mismatch in position
/// never changes the result. An argument not found keeps Qt's text.
std::vector<std::string> ArgumentBytes(const QStringList& arguments, int argc, char* argv[]);

}  // namespace tavrix::cli
