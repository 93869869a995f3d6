#pragma once

// Module initialisation of the text, number and date utilities (process start): the
// multitasker is marked not yet detected, so the first give_up_slice probes for it.
void util_init();
