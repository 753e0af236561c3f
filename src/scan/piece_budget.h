// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// When the count in pieces gives way to one thread: its memory grows with
// readers x tags and its merge with the tags, one thread's with the tags alone.

#pragma once

#include <cstdint>

namespace tavrix::detail {

/// Whether one thread should count a folder of `folderBytes` instead of
/// `readers` threads in pieces, once their shared index holds `tags` names:
/// either the pieces would take more memory than one thread by half and by
/// 64 MiB, or the folder brings a new tag every few lines.
///
/// Measured: one thread's table takes about 128 bytes a tag; the pieces add
/// about 56 bytes a tag (the shared index, the merge) and 20 a tag each
/// reader meets (its counts by id, the order it met them), so 188,000 tags
/// on 15 threads, 490,000 on 4, pass the memory bound. A new tag every
/// 160 bytes (three lines) makes the one-thread merge of the tags cost more
/// than the threads save; below 65,536 tags neither matters.
constexpr bool OneThreadCountsBetter(std::uint64_t tags, unsigned readers, std::uint64_t folderBytes) {
    constexpr std::uint64_t kFewTags = std::uint64_t{1} << 16;
    constexpr std::uint64_t kAllowance = std::uint64_t{64} << 20;
    constexpr std::uint64_t kOneThreadBytesATag = 128;
    constexpr std::uint64_t kPiecesBytesATag = 56;
    constexpr std::uint64_t kReaderBytesATag = 20;
    constexpr std::uint64_t kFolderBytesATag = 160;
    if (tags < kFewTags) return false;
    const std::uint64_t above = tags * (kPiecesBytesATag + kReaderBytesATag * readers);
    const std::uint64_t allowed = tags * kOneThreadBytesATag / 2 > kAllowance ? tags * kOneThreadBytesATag / 2 : kAllowance;
    return above > allowed || tags * kFolderBytesATag > folderBytes;
}

}  // namespace tavrix::detail
