// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>

#include "scan/scan_run.h"

namespace tavrix {

/// The processors this process may run on (its affinity mask), at least 1.
unsigned AvailableProcessors();

/// How a parallel scan shares out its work.
struct ParallelScanOptions {
    /// Threads that read; 0 stands for AvailableProcessors().
    unsigned threads = 0;
    /// The size of the pieces that large log files are cut into (their ends
    /// then moved to line ends); 0 picks one from the folder's size, about
    /// eight pieces a thread. Tests use tiny ones.
    std::uint64_t chunkBytes = 0;
};

/// RunScan for tavrix-scan, on `options.threads` threads: the log files, and
/// pieces of large ones cut at line ends, are read at the same time, each
/// thread counting into a table of its own; the tables are then merged in
/// listing and piece order, so that `tagNames` and the stored result are
/// byte for byte those of RunScan over the same files, for any number of
/// threads and any piece size.
///
/// The front end sees the calls of RunScan, all made on the caller's thread
/// (it needs no locks): BeginScan, two yields, ReadFolderText, BeginLogFile
/// for each file in listing order as the reading reaches it, yields and
/// KeepResponsive calls about every 20 ms while the threads read (instead of
/// every tenth line and every block), EndScan. A yield or KeepResponsive that
/// returns false stops every thread; nothing is stored then. The folder is
/// opened once and its logs relative to it, as RunScan does.
///
/// Any failure (the folder, a log that cannot be opened or read, a counter
/// that would pass 2,147,483,647 in the merged totals, memory) makes the run
/// count again on the caller's thread, one file after the other, exactly as
/// RunScan does, so that the failure reported is the one RunScan meets first
/// (the first failing file in listing order, the file at whose event a
/// counter first passes its limit), and the front end is told of the files
/// once more from the first; nothing is stored then. With one thread
/// this is RunScan itself. Never throws.
///
/// Memory: besides what RunScan holds, each thread holds a read block
/// (1 MiB), the condensed line it carries across blocks (a few dozen bytes
/// plus the longest tag it meets there) and its own tag table, which holds at
/// most the tags of the whole folder; the work list takes some 40 bytes a
/// piece.
ScanSummary RunParallelScan(ScanFrontEnd& frontEnd, TagTable& tagNames, const ParallelScanOptions& options,
                            const ResultWriter& writeResult = {});

}  // namespace tavrix
