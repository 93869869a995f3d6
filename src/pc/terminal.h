// terminal: the host terminal that shows the machine's screen and gives its keyboard.
//
//   choosing ......... PC_CONSOLE: a tty device, or none; by default standard input and
//                      output when both are a terminal and no COM line uses them
//   drawing .......... ScreenPainter (cells to escape bytes, only what changed),
//                      terminal_refresh
//   raw mode ......... taken at attach, given back by terminal_release
//   keyboard bytes ... terminal_read (without blocking)
//
// The terminal is taken in raw 8-bit mode (no echo, no line editing, no signals from
// Ctrl-C or Ctrl-Z, no CR/LF translation), switched to its alternate screen with line
// wrapping off, and drawn as the BIOS screen: CP437 shown as UTF-8, the attributes as
// colours (on a monochrome adapter as the MDA shows them: underline, bright, reverse,
// blink, invisible).
//
// It is ALWAYS given back as it was found: the screen switched back, colours, wrapping
// and cursor reset, the terminal modes restored. That happens in the exit chain
// (normal end, the fatal path, a run-time error, SIGTERM and SIGHUP, which the process
// acts on at its next delivery point), before the sysop's DOS shell (the shell then runs
// on the door's screen below its last text, in the normal modes; afterwards raw mode
// again and a full redraw), and once more through atexit in case the exit chain was
// skipped. terminal_release only writes and calls tcsetattr, so it is safe anywhere.
// For the ends where no code of the door runs any more (killed outright, a fault in the
// fault handler) a small guard process, forked with the terminal, gives it back when the
// door is gone and the terminal was still taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// ---- Painting (pure) ---------------------------------------------------------------

// Knows what the terminal shows and gives the bytes that make it show a new screen:
// only changed cells are sent, cursor moves and colour changes only where needed.
class ScreenPainter {
public:
    // Forgets what the terminal shows: the next paint clears it and draws every cell.
    void invalidate() { valid_ = false; }
    // Bytes that bring the terminal to `cells` (rows * 80 character/attribute pairs),
    // with the cursor at row, column (from 0; off the screen: hidden).
    std::string paint(const std::uint8_t* cells, int rows, bool mono, int cursor_row, int cursor_column);

private:
    std::uint8_t shown_[2 * 80 * 50] = {};
    int rows_ = 0;
    bool valid_ = false;
    int attr_ = -1;  // the terminal's colours now (-1: not known)
    bool cursor_visible_ = true;
    int shown_row_ = -1, shown_column_ = -1;
};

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
// Draws the screen: what changed since the last refresh (everything when `full`).
void terminal_refresh(bool full = false);
// Rings the terminal's bell.
void terminal_bell();
// Gives the terminal back as it was found (idempotent).
void terminal_release();
// Takes it again after a release: raw mode, alternate screen, full redraw.
void terminal_reclaim();

}  // namespace pc
