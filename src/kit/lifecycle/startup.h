// Start-up and shutdown of a door run.
#pragma once

// The usage lines init_door shows when fewer than two parameters are given.
constexpr const char* USAGE_LINE = "Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]";
constexpr const char* USAGE_EXAMPLE_LINE = "Example: zandor zandor.cnf c:\\pcb2 LOCAL";

// The kit's module initialisations in their fixed order (process start): local console and the
// ANSI interpreter under standard output, trace switch, DOS-call layer, utilities,
// init_kit_state, macro module, main module.
void kit_startup();
// Points the hooks of the kit's bottom layer (the utilities, the DOS layer, the console and the
// serial driver call nothing above them) at the reporting and the call's policy above: the
// first step of kit_startup. A test that starts modules on their own calls it too.
void install_kit_hooks();
// DoorState's start-up values: the kit version, the PCBOARD.SYS image blanked with the
// defaults a LOCAL run keeps (display on, 19200, "Local"), the user record zeroed, the
// command line (config file, system directory, mode letter and suppress_more from the third
// parameter), the $DOOR.BAT and PCBOARD.SYS paths, COMSPEC.
void init_kit_state();
// The program's first call. With fewer than two parameters shows the usage lines and ends on
// the fatal path (" Invalid command parameters"). A LOCAL run (last parameter exactly
// "LOCAL") logs the sysop in; any other reads PCBOARD.SYS, PCBOARD.DAT, the driver line and
// the user record, each fatal on its own failures. Then opens the serial port, checks the
// carrier, draws the status line, names the door's files, opens the file-out copy under
// DURDEBUG=ON and announces an event cut of the time limit. Returns with the caller on line.
void init_door();
// Remote runs: start_dir from the current directory, and the UART driver instead of the BIOS
// when the config file's first line begins with I or H on a call with a modem. A config file
// named NONE is not read; one that cannot be opened is fatal "[10000] Can't open: <name>".
void read_driver_line();
// LOCAL runs: mode letter 'K', caller "SYSOP" at "Local", 120 minutes from now, user record
// 1; reads PCBOARD.DAT and the user record; ANSI graphics when PCBOARD.DAT asks for them.
void local_login();
// The orderly end, in this order: the banner (show_banner); on a remote call either
// "Returning to system.  Please wait..." (show_banner) or, after a forced logoff, the exit
// report, the hang-up and the off-hook when an event ran or the board asks for it; the user
// record written back in every run; PCBOARD.SYS written back on a remote run (the caller
// blanked after a forced logoff; a LOCAL run closes the status line instead); the port and
// the file-out copy closed; exit code 0.
[[noreturn]] void close_door(bool show_banner);
[[noreturn]] void end_door();  // close_door(true): the program's last call
