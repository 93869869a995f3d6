// Start-up and shutdown of a door run.
#pragma once

// The kit's module initialisations in their fixed order (process start): local console, trace
// switch, DOS-call layer, utilities, init_kit_state, macro module, main module.
void kit_startup();
void init_kit_state();
void init_door();
void read_driver_line();
void local_login();
[[noreturn]] void close_door(bool show_banner);
[[noreturn]] void end_door();
