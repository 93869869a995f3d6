/* The floor of the whole-process benchmarks: the least a door can do for the same
 * questionnaire. Plain read() and write() on the caller's line, no virtual PC, no kit: it
 * takes the line raw, sends the script's five header lines, asks for consent, then puts
 * every question to the caller with the keys echoed as typed (backspace rubs out), shows
 * the information lines, and appends the record to the answers file under a lock. What the
 * door spends beyond this on start-up, memory, waiting and echoing is the price of its
 * machine.
 *
 *   floor_door LINE SCRIPT ANSWERS
 *
 * LINE is the caller's tty (a pty slave); SCRIPT and ANSWERS are host paths. Exit code 0
 * after the record was written or consent was refused, 1 when the caller went away, 2 on a
 * usage or file error. */
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { HEADER_LINES = 5, LINE_MAX_BYTES = 128, MAX_ANSWERS = 200, SCRIPT_MAX = 1 << 22 };

static int line_fd = -1;
static char script[SCRIPT_MAX];
static char answers[MAX_ANSWERS][LINE_MAX_BYTES + 1];
static char record[SCRIPT_MAX];

static void send_bytes(const char* bytes, size_t n)
{
    while (n > 0) {
        ssize_t done = write(line_fd, bytes, n);
        if (done <= 0) _exit(1);
        bytes += done;
        n -= (size_t)done;
    }
}

static void send_text(const char* text) { send_bytes(text, strlen(text)); }

/* One key from the caller; the end of the line ends the run. */
static char key(void)
{
    char c = 0;
    if (read(line_fd, &c, 1) != 1) _exit(1);
    return c;
}

/* A line typed by the caller, echoed; backspace rubs out the last character. */
static void read_answer(char* into)
{
    size_t n = 0;
    for (;;) {
        char c = key();
        if (c == '\r') break;
        if (c == '\b' || c == 127) {
            if (n > 0) {
                --n;
                send_text("\b \b");
            }
            continue;
        }
        if (n < LINE_MAX_BYTES && (unsigned char)c >= ' ') {
            into[n++] = c;
            send_bytes(&c, 1);
        }
    }
    into[n] = 0;
}

/* The next line of the script from *at: its start and length; 0 at the end. */
static int next_line(size_t size, size_t* at, const char** start, size_t* length)
{
    if (*at >= size) return 0;
    const char* s = script + *at;
    const char* end = memchr(s, '\n', size - *at);
    size_t n = end ? (size_t)(end - s) : size - *at;
    *at += end ? n + 1 : n;
    if (n > 0 && s[n - 1] == '\r') --n;
    *start = s;
    *length = n > LINE_MAX_BYTES ? LINE_MAX_BYTES : n;
    return 1;
}

static size_t append(size_t at, const char* bytes, size_t n)
{
    if (at + n > sizeof record) n = sizeof record - at;
    memcpy(record + at, bytes, n);
    return at + n;
}

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    line_fd = open(argv[1], O_RDWR | O_NOCTTY);
    if (line_fd < 0) return 2;
    struct termios mode;
    if (tcgetattr(line_fd, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(line_fd, TCSANOW, &mode);
    }
    int in = open(argv[2], O_RDONLY);
    if (in < 0) return 2;
    size_t size = 0;
    for (;;) {
        ssize_t n = read(in, script + size, sizeof script - size);
        if (n <= 0) break;
        size += (size_t)n;
    }
    close(in);

    size_t at = 0;
    const char* text;
    size_t length;
    send_text("\r\n");
    for (int i = 0; i < HEADER_LINES && next_line(size, &at, &text, &length); ++i) {
        send_bytes(text, length);
        send_text("\r\n");
    }
    send_text("\r\n  Complete the script questionnaire: (Y/N)? ");
    char consent[LINE_MAX_BYTES + 1];
    read_answer(consent);
    send_text("\r\n");
    if (consent[0] != 'Y' && consent[0] != 'y') return 0;

    int asked = 0;
    size_t questions_at = at;
    while (next_line(size, &at, &text, &length)) {
        if (length > 0 && text[0] == '\\') continue;
        if (length > 0 && text[0] == ';') {
            send_bytes(text + 1, length - 1);
            send_text("\r\n");
            continue;
        }
        if (asked >= MAX_ANSWERS) continue;
        send_text("\r\n  ");
        send_bytes(text, length);
        send_text("\r\n? ");
        read_answer(answers[asked++]);
        send_text("\r\n");
    }

    size_t r = 0;
    int n = 0;
    at = questions_at;
    r = append(r, "From: the floor\r\n", 17);
    while (next_line(size, &at, &text, &length)) {
        if (length > 0 && (text[0] == '\\' || text[0] == ';')) continue;
        r = append(r, "Q: ", 3);
        r = append(r, text, length);
        r = append(r, "\r\nA: ", 5);
        if (n < asked) r = append(r, answers[n], strlen(answers[n]));
        r = append(r, "\r\n", 2);
        ++n;
    }
    int out = open(argv[3], O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (out < 0) return 2;
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    fcntl(out, F_SETLKW, &lock);
    if (write(out, record, r) != (ssize_t)r) return 2;
    close(out);
    send_text("Thank you.\r\n");
    return 0;
}
