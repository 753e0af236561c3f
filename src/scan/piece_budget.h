// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// When the count in pieces gives way to fewer threads or to one: its memory
// grows with readers x tags and its merge with the tags, one thread's with
// the tags alone.

#pragma once

#include <cstdint>

namespace tavrix::detail {

namespace piece_budget {

// Measured: one thread's table takes about 128 bytes a tag; the pieces add
// about 56 bytes a tag (the shared index, the merge) and 20 a tag each reader
// meets (its counts by id, the order it met them).
inline constexpr std::uint64_t kFewTags = std::uint64_t{1} << 16;
inline constexpr std::uint64_t kAllowance = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kOneThreadBytesATag = 128;
inline constexpr std::uint64_t kPiecesBytesATag = 56;
inline constexpr std::uint64_t kReaderBytesATag = 20;
inline constexpr std::uint64_t kFolderBytesATag = 160;

// Whether `readers` would take more memory for `tags` than one thread by half
// and by 64 MiB.
constexpr bool OutgrowsMemory(std::uint64_t tags, unsigned readers) {
    const std::uint64_t above = tags * (kPiecesBytesATag + kReaderBytesATag * readers);
    const std::uint64_t half = tags * kOneThreadBytesATag / 2;
    return above > (half > kAllowance ? half : kAllowance);
}

// Whether a folder of `folderBytes` brings a new tag every few lines.
constexpr bool TagsComeOften(std::uint64_t tags, std::uint64_t folderBytes) {
    return tags * kFolderBytesATag > folderBytes;
}

}  // namespace piece_budget

/// Whether `readers` threads counting a folder of `folderBytes` in pieces
/// should give way, once their shared index holds `tags` names: the pieces
/// would take more memory than one thread by half and by 64 MiB (188,000 tags
/// on 15 threads, 490,000 on 4), or the folder brings a new tag every 160
/// bytes (three lines), where the merge of the tags on one thread costs more
/// than the threads save. Below 65,536 tags neither matters.
constexpr bool OneThreadCountsBetter(std::uint64_t tags, unsigned readers, std::uint64_t folderBytes) {
    if (tags < piece_budget::kFewTags) return false;
    return piece_budget::OutgrowsMemory(tags, readers) || piece_budget::TagsComeOften(tags, folderBytes);
}

/// Once OneThreadCountsBetter said so: how many readers are to count again,
/// the most of fewer than `readers` with room for twice `tags`, or 1 (one
/// thread) where there are none or the tags come often.
constexpr unsigned ReadersWithinBudget(std::uint64_t tags, unsigned readers, std::uint64_t folderBytes) {
    if (piece_budget::TagsComeOften(tags, folderBytes)) return 1;
    for (unsigned fewer = readers - 1; fewer >= 2; --fewer) {
        if (!piece_budget::OutgrowsMemory(2 * tags, fewer)) return fewer;
    }
    return 1;
}

}  // namespace tavrix::detail
