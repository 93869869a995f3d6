// PCBOARD.DAT: the BBS's system configuration, read once at start-up strictly by line number.
#pragma once

// Reads lines 1-150 of <system_dir>\PCBOARD.DAT into door.config (and the COM port, CTS
// switch and 7-bit flag of door.serial; max_conference stays 0): warns on the local console
// when line 1 is not of the tested version, makes lines 111 and 110 the default colour and
// sends it to the local screen, and on a network board appends the node id to the caller
// log's path. Missing lines read as the end-of-file line. Fatal "[108] Can't open: <path>"
// when the file cannot be opened.
void read_pcboard_dat();
