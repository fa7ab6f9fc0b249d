/* The least a run of quillmap can cost: the same system calls (the name read
   from standard input, a report-sized file written, the console lines printed,
   the terminal looked for) through the same stdio, and no work besides. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* The report's bytes other than the name. */
#define REPORT_SIZE_WITHOUT_NAME 1196

int main(void) {
    static char report[REPORT_SIZE_WITHOUT_NAME + 8];
    char name[9] = {0};
    fputs("Quillmarsh password generator\n"
          "by: quillwright (quillmap@example.org)\n\n",
          stdout);
    fputs("Enter your name (8 letters or less): ", stdout);
    fflush(stdout);
    (void)scanf("%8s", name);

    FILE* out = fopen("quillmap_output.txt", "w");
    if (out == NULL)
        return 1;
    const size_t size = REPORT_SIZE_WITHOUT_NAME + strlen(name);
    memset(report, '.', size);
    fwrite(report, 1, size, out);
    const int failed = ferror(out) | (fclose(out) != 0);
    printf("\nPassword generation logged to '%s'\n", "quillmap_output.txt");
    fputs("\nPress any key to continue...", stdout);
    fflush(stdout);

    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0)
        close(tty);
    return failed;
}
