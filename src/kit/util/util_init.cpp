#include "kit/util/util_init.h"

#include "kit/door_state.h"

// The multitasker is detected on the first release of a time slice, not at start: a door
// that never waits never probes.
void util_init() { door.util.multitasker_kind = 3; }
