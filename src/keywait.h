// The one-key wait at the end of a run: one source per platform.
#pragma once

namespace quillmap {

// Waits for one key press on the console, without echo and without Enter,
// and discards the rest of the key's bytes. On POSIX the terminal's cursor
// then moves to the start of a new line. Returns at once when there is no
// console to read from, so that an unattended run never hangs.
void waitForKey();

} // namespace quillmap
