// The least a run of quillmap can cost: the same system calls (the name read
// from standard input, a report-sized file written beside the old one and
// renamed over it, the console lines printed, the terminal looked for)
// through the same stdio, and no work besides. The banner comes from the program's own header, the
// report's size from the command line (process_bench measures quillmap's report); the floor is
// linked as a C program, with no C++ runtime.
//   floor REPORT_SIZE
#include "report.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    static char report[quillmap::reportSizeMax];
    const long given = argc == 2 ? std::strtol(argv[1], nullptr, 10) : -1;
    if (given < 0 || given > static_cast<long>(sizeof report))
        return 2;
    const auto size = static_cast<std::size_t>(given);
    char name[9] = {0};
    std::fputs(quillmap::banner, stdout);
    std::fputs("Enter your name (8 letters or less): ", stdout);
    std::fflush(stdout);
    // A cast to void does not quiet glibc's fortified scanf.
    if (std::scanf("%8s", name) != 1)
        name[0] = '\0';

    struct stat old {};
    const bool exists = lstat("quillmap_output.txt", &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || access("quillmap_output.txt", W_OK) != 0))
        return 1;
    char temp[] = "quillmap_output.txt.XXXXXX";
    const int fd = mkstemp(temp);
    if (fd < 0 || fchmod(fd, exists ? old.st_mode & 0777 : 0644) != 0)
        return 1;
    std::FILE* out = fdopen(fd, "w");
    if (out == nullptr)
        return 1;
    std::memset(report, '.', size);
    std::fwrite(report, 1, size, out);
    const bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
    const bool closeFailed = std::fclose(out) != 0 || std::rename(temp, "quillmap_output.txt") != 0;
    std::printf("\nPassword generation logged to '%s'\n", "quillmap_output.txt");
    std::fputs("\nPress any key to continue...", stdout);
    std::fflush(stdout);

    if (isatty(STDOUT_FILENO)) {
        const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0)
            close(tty);
    }
    return failed || closeFailed ? 1 : 0;
}
