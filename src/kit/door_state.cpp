/*
 * Gives the kit's shared state its single storage.
 */
#include "kit/door_state.h"

DoorState door;

// Also drops start-up settings: retry_count is 5 until dos_files_init runs again.
void reset_door_state() { door = DoorState{}; }
