#include "keywait.h"

#include <conio.h>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace quillmap {

void waitForKey() {
    // The key prompt went to standard output: only on the console does
    // anyone see it. GetConsoleMode succeeds on a console handle alone,
    // where _isatty() would also take the NUL device for one.
    DWORD mode = 0;
    const auto out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    if (out == INVALID_HANDLE_VALUE || GetConsoleMode(out, &mode) == 0)
        return;
    // A function or arrow key comes as a prefix byte and a second code.
    const int key = _getch();
    if (key == 0 || key == 0xE0)
        _getch();
    // What is still pending, the rest of a paste, a dead key or an input
    // method's sequence, would otherwise be typed into the shell.
    const HANDLE in =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return;
    FlushConsoleInputBuffer(in);
    CloseHandle(in);
}

} // namespace quillmap
