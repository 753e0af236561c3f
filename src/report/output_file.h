#pragma once

#include <string>
#include <string_view>

namespace tavrix::report {

/// Writes `content` to the file `path` as Result.skv is written: to a
/// temporary file beside it, flushed to disk and renamed over it only when
/// complete, so an earlier file survives any failure; a link is followed and
/// its target replaced. Throws std::runtime_error naming the path and the
/// system's reason when that fails, when something other than a regular
/// file stands at `path`, or when `path` is not valid UTF-8.
void WriteFileSafely(const std::string& path, std::string_view content);

}  // namespace tavrix::report
