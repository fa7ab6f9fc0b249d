// Holds a file open as another program would (an editor, a viewer, a virus
// scanner), for the end-to-end tests under Wine:
//   holdfile FILE rw|r
// opens FILE, sharing reading and writing (rw) or reading alone (r), prints
// "held" and keeps it open until its standard input ends. Exit status 1
// when the file cannot be opened.
#include <cstdio>
#include <cstring>

#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const DWORD sharing =
        std::strcmp(argv[2], "rw") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    const HANDLE held =
        CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseHandle(held);
    return 0;
}
