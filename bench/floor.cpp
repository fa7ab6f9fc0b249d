// What a run of quillmap should cost: a plain stdio program doing the same
// job, as one would first write it. It reads the name with scanf("%8s"),
// writes the report with one fprintf a line to fopen(..., "w"), prints the
// console's lines and looks for the terminal, with the same engine for the
// grids and no care for faults. It is linked as a C program, with no C++
// runtime.
#include "password.h"
#include "report.h"

#include <cstddef>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int main() {
    using namespace quillmap;
    Name name{};
    std::fputs(banner, stdout);
    std::fputs("Enter your name (8 letters or less): ", stdout);
    std::fflush(stdout);
    // A cast to void does not quiet glibc's fortified scanf.
    if (std::scanf("%8s", name.data()) != 1)
        name[0] = '\0';
    const NameCodes codes = name2Codes(name);

    std::FILE* out = std::fopen(reportPath, "w");
    if (out == nullptr)
        return 1;
    std::fputs(banner, out);
    std::fprintf(out, "A = Axe, W = Holy Water, H = Heart\n");
    std::fprintf(out, "Name: %s", name.data());
    for (std::size_t n = 0; n < levelValues.size(); ++n) {
        const Icons icons = levelIcons(n, codes);
        std::fprintf(out, "\n\nLevel %2d\n--------\n", static_cast<int>(n + 1));
        for (std::size_t r = 0; r < 4; ++r)
            std::fprintf(out, "[%c][%c][%c][%c]\n", icons[4 * r], icons[4 * r + 1],
                         icons[4 * r + 2], icons[4 * r + 3]);
    }
    std::fprintf(out, "\neof\n");
    std::fclose(out);
    std::printf("\nPassword generation logged to '%s'\n", reportPath);
    std::fputs("\nPress any key to continue...", stdout);
    std::fflush(stdout);

    if (isatty(STDOUT_FILENO)) {
        const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0)
            close(tty);
    }
    return 0;
}
