// The ASCII control characters the kit sends, reads or acts on, by name. They are chars, so
// they join texts as they are; a key or a received byte (8 bits, unsigned) compares with them
// as well, since all of them are below 128.
#pragma once

constexpr char BEL = 7;  // the bell
constexpr char BS = 8;   // backspace
constexpr char TAB = 9;
constexpr char LF = 10;      // line feed
constexpr char CTRL_K = 11;  // the caller's or the sysop's output abort
constexpr char FF = 12;      // form feed
constexpr char CR = 13;      // carriage return, the Enter key
constexpr char CTRL_S = 19;  // XOFF: the caller holds output
constexpr char CTRL_Z = 26;  // the end-of-file mark of a DOS text file
constexpr char ESC = 27;     // the escape key; begins an ANSI sequence
constexpr char DEL = 127;    // delete, erases as backspace does
