// A file's write that failed, as the operator reads it: the system's reason
// in this system's words where they say more ("disk full" for ENOSPC, "the
// file would exceed the size limit" for EFBIG). A file-size limit
// (`ulimit -f`) fails a write like a full disk only when its signal is
// ignored: by default SIGXFSZ ends the program with no word and leaves its
// part files behind.
#pragma once

#include <string>
#include <system_error>

namespace port {

std::string WriteErrorText(const std::error_code& error);
std::string WriteErrorText(int system_errno);

// At start, in each program that writes files: a write past the limit then
// fails with EFBIG, which the writer tells and cleans up after.
void IgnoreFileSizeSignal();

}  // namespace port
