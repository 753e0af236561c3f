// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/result_store.h"

#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "scan/scan_error.h"
#include "formats/result_file.h"

namespace tavrix {

// Writes the table through the folder's descriptor and turns standard exceptions into a
// ScanFailure that names the result file and the reason.
void StoreResultFile(const TagTable& table, const ScanFolder& folder) {
    const std::string path = folder.path() + std::string(kResultFileName);
    try {
        WriteResultFile(table, folder.fd());
    } catch (const std::bad_alloc&) {
        throw ScanFailure(OtherError(ScanStep::WriteResult, path, "the result of the folder does not fit in memory"));
    } catch (const std::system_error& error) {
        // Only the number is kept, and ScanError::Reason() later reads it as an errno value.
        throw ScanFailure(SystemError(ScanStep::WriteResult, path, error.code().value()));
    } catch (const std::exception& error) {
        // Must stay last, since both types caught above derive from std::exception.
        throw ScanFailure(OtherError(ScanStep::WriteResult, path, error.what()));
    }
}

}  // namespace tavrix
