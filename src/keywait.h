// The one-key wait at the end of a run: one source per platform.
#pragma once

namespace quillmap {

// Waits for one key on the console, without echo or Enter, and drops the
// input still pending there; returns at once when no one sees the prompt
// (standard output not the console) or there is no console.
void waitForKey();

} // namespace quillmap
