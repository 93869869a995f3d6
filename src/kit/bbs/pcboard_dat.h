// PCBOARD.DAT: the BBS's system configuration, read once at start-up strictly by line number.
#pragma once

void read_pcboard_dat();
