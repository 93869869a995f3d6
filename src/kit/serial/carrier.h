// Carrier watch and hang-up.
#pragma once

void check_carrier();
void hang_up();
void modem_off_hook();
void read_modem_reply();
