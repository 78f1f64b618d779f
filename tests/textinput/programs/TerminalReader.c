/* The program a terminal runs for the text-input tests: reads its terminal in cbreak mode (each
 * byte as it comes, no echo) and appends every byte to the file named by its argument, so a test
 * sees exactly what the terminal passed to the program. Creates "<file>.ready" once it reads. */
#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    struct termios terminal;
    if (tcgetattr(STDIN_FILENO, &terminal) != 0)
        return 1;
    terminal.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    terminal.c_cc[VMIN] = 1;
    terminal.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &terminal) != 0)
        return 1;
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out < 0)
        return 1;
    char ready[4096];
    snprintf(ready, sizeof ready, "%s.ready", argv[1]);
    close(open(ready, O_WRONLY | O_CREAT, 0600));
    char byte;
    while (read(STDIN_FILENO, &byte, 1) == 1) {
        if (write(out, &byte, 1) != 1)
            return 1;
    }
    return 0;
}
