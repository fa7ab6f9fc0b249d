// The one-key wait at the end of a run: one source per platform.
#pragma once

namespace quillmap {

// Waits for one key press on the console, without echo and without Enter,
// and then discards all input still pending there, the rest of the key's
// bytes among it, so that none of it reaches the shell. Waits only when
// standard output is the console (POSIX: a terminal), where the key prompt
// can be seen, and reads the key from the console whatever standard input
// is; returns at once otherwise, and when there is no console to read from,
// so that a script, a redirection or an unattended run never hangs. On
// POSIX the terminal's modes are the same afterwards as before, whatever
// signal comes, and the cursor moves to the start of a new line after a key.
void waitForKey();

} // namespace quillmap
