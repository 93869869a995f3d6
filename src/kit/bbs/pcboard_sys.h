// PCBOARD.SYS: the exchange record through which the BBS hands the caller to the door and takes
// the caller back. Read whole, changed only in the named fields, written back byte for byte.
#pragma once

void read_pcboard_sys();
void load_pcboard_sys();
void write_pcboard_sys();
void write_pcboard_sys_logoff();
