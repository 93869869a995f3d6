// terminal: the host terminal that shows the machine's screen and gives its keyboard.
//
//   choosing ......... PC_CONSOLE: a tty device, or none; by default standard input and
//                      output when both are a terminal and no COM line uses them
//   layout ........... terminal_row_map (which screen row each terminal row shows, pure),
//                      terminal_set_window_rows
//   drawing .......... ScreenPainter (cells to escape bytes, only what changed),
//                      terminal_refresh
//   raw mode ......... taken at attach, given back by terminal_release
//   keyboard bytes ... terminal_read (without blocking)
//
// The terminal is taken in raw 8-bit mode (no echo, no line editing, no signals from
// Ctrl-C or Ctrl-Z, no CR/LF translation), switched to its alternate screen with line
// wrapping off, asked to send Alt as an Esc prefix (xterm otherwise sends Alt-n as "î"),
// and drawn as the BIOS screen: CP437 shown as UTF-8, the attributes as colours (on a
// monochrome adapter as the MDA shows them: underline, bright, reverse, blink,
// invisible).
//
// Fitting the terminal. The screen is a window for the program's text (its top rows)
// and, below it, TERMINAL_STATUS_ROWS status rows (the program says where the window
// ends: terminal_set_window_rows; by default it is every row but the last two). The
// status rows are always the terminal's last rows and the window the rows above: a
// terminal shorter than the screen loses the window's top rows, a taller one shows the
// window at its top with blank rows between it and the status rows. Columns past the
// 80th stay blank. A terminal smaller than TERMINAL_MIN_COLUMNS x TERMINAL_MIN_ROWS
// shows a short message saying so instead (the program runs on regardless), and the
// screen once it is large enough again. A resize is noticed through SIGWINCH, and by
// asking the terminal's size once a second for a terminal that is not the process's
// own (it sends no SIGWINCH); then the screen is redrawn whole. A terminal that reports
// no size (0 x 0, as a new pty does) is drawn row for row as the screen.
//
// Output never waits for the terminal. Writes go out without blocking; what a terminal
// that stops reading leaves unwritten is kept (at most the bytes of one drawing) and
// finished when the idle call's poll() says the terminal takes bytes again, and no new
// drawing is made meanwhile: the screen itself is the state, so when the terminal reads
// again one drawing of the cells that changed brings it up to date. The program goes on
// at its own pace all the while.
//
// It is ALWAYS given back as it was found: the screen switched back, colours, wrapping,
// cursor and the Alt mode reset, the terminal modes restored. That happens in the exit
// chain (normal end, the fatal path, a run-time error, SIGTERM and SIGHUP, which the
// process acts on at its next delivery point), before the sysop's DOS shell (the shell
// then runs on the door's screen below its last text, in the normal modes; afterwards
// raw mode again and a full redraw), and once more through atexit in case the exit
// chain was skipped. terminal_release only writes without blocking and calls tcsetattr,
// so it is safe anywhere. For the ends where no code of the door runs any more (killed
// outright, a fault in the fault handler) a small guard process, forked with the
// terminal, gives it back when the door is gone and the terminal was still taken; it
// does the same when the door's own release could not be written because the terminal
// was not reading (it waits for the terminal, the door does not).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The status rows at the bottom of the screen, kept on the terminal's last rows.
constexpr int TERMINAL_STATUS_ROWS = 2;
// The smallest terminal the screen is drawn on.
constexpr int TERMINAL_MIN_ROWS = 24;
constexpr int TERMINAL_MIN_COLUMNS = 80;
// How often a terminal that sends no SIGWINCH is asked for its size.
constexpr int TERMINAL_SIZE_CHECK_MS = 1000;

// ---- Layout (pure) -----------------------------------------------------------------

// The size of the host terminal; 0 x 0 when it reports none.
struct TerminalSize {
    int rows = 0;
    int columns = 0;
    bool known() const { return rows > 0 && columns > 0; }
    bool fits() const { return !known() || (rows >= TERMINAL_MIN_ROWS && columns >= TERMINAL_MIN_COLUMNS); }
    bool operator==(const TerminalSize&) const = default;
};

// For each row of a terminal of `terminal_rows` (from 0): the screen row it shows (from
// 0), or -1 for a blank row. The screen has `screen_rows` rows, of which the first
// `window_rows` are the window and the next TERMINAL_STATUS_ROWS the status rows. With
// terminal_rows 0 (size not known) every screen row is shown on its own row.
std::vector<int> terminal_row_map(int terminal_rows, int screen_rows, int window_rows);

// ---- Painting (pure) ---------------------------------------------------------------

// Knows what the terminal shows and gives the bytes that make it show a new screen:
// only changed cells are sent, cursor moves and colour changes only where needed.
class ScreenPainter {
public:
    // Forgets what the terminal shows: the next paint clears it and draws every cell.
    void invalidate() { valid_ = false; }
    // Bytes that bring a terminal of `size` to `cells` (screen_rows * 80 character and
    // attribute pairs, the first window_rows of them the window), laid out as
    // terminal_row_map says, with the screen's cursor at row, column (from 0; off the
    // screen or on a row the terminal does not show: hidden). A terminal that does not
    // fit gets the message of terminal_too_small_text instead. A new size, a new layout
    // or a new number of screen rows draws everything afresh.
    std::string paint(const std::uint8_t* cells, int screen_rows, int window_rows, TerminalSize size, bool mono,
                      int cursor_row, int cursor_column);
    // The same on a terminal of the screen's own size.
    std::string paint(const std::uint8_t* cells, int rows, bool mono, int cursor_row, int cursor_column)
    {
        return paint(cells, rows, rows - TERMINAL_STATUS_ROWS, TerminalSize{}, mono, cursor_row, cursor_column);
    }

private:
    // The too-small message, drawn once for a size.
    void paint_message(std::string& out, TerminalSize size);
    // The cells that differ from shown_ (all of them when `all`); true when any was drawn.
    bool paint_cells(std::string& out, const std::uint8_t* cells, bool all, bool mono, int cursor_row, int& cursor_at);
    // The cursor to its cell, shown or hidden.
    void place_cursor(std::string& out, bool drew, int cursor_at, int cursor_column);

    std::vector<std::uint8_t> shown_;  // what each terminal cell shows: character, attribute
    std::vector<int> map_;             // the layout drawn last
    TerminalSize size_;
    bool valid_ = false;
    bool message_ = false;  // the terminal shows the too-small message
    int attr_ = -1;         // the terminal's colours now (-1: not known)
    bool cursor_visible_ = true;
    int shown_row_ = -1, shown_column_ = -1;  // the cursor on the terminal
};

// The lines that tell the sysop the terminal is too small, each cut to its width.
std::vector<std::string> terminal_too_small_text(TerminalSize size);

// The SGR sequence (ESC [ ... m) that shows an attribute.
std::string attr_sgr(std::uint8_t attr, bool mono);

// ---- The attached terminal ---------------------------------------------------------

// Attaches the terminal that PC_CONSOLE names (or the default) unless one was chosen
// already. Called by the screen and the keyboard when first used.
void terminal_start();
// Gives back the terminal in use and chooses again from the settings as they are now
// (reset_video does, for a test's new machine).
void terminal_restart();
// Attaches a tty device (tests: a pty slave); "none" or empty detaches. False when the
// device cannot be opened or is not a terminal.
bool attach_terminal(std::string_view device);
bool terminal_attached();
// The descriptor keys are read from (-1 when none).
int terminal_input_fd();
// Reads what the terminal has sent, without waiting; 0 when nothing (or no terminal).
std::size_t terminal_read(char* buffer, std::size_t size);
// Draws the screen: what changed since the last refresh (everything when `full`); first
// the rest of an earlier drawing that the terminal did not take, and nothing new while
// some of it is still waiting.
void terminal_refresh(bool full = false);
// The screen's first `rows` rows are the window, the TERMINAL_STATUS_ROWS after them the
// status rows (0: every row but the last TERMINAL_STATUS_ROWS, the start-up value).
void terminal_set_window_rows(int rows);
// The terminal's size as last read (0 x 0 when none is attached or it reports none).
TerminalSize terminal_size();
// Bytes of drawing that the terminal has not taken yet.
std::size_t terminal_unsent();
// Rings the terminal's bell.
void terminal_bell();
// Gives the terminal back as it was found (idempotent).
void terminal_release();
// Takes it again after a release: raw mode, alternate screen, full redraw.
void terminal_reclaim();

}  // namespace pc
