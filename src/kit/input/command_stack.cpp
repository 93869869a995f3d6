// Command stacking: a caller may type several words on one line and have them taken one at a
// time. The first word answers the prompt at hand; the rest wait in input_line for the next one.
#include "kit/input/command_stack.h"

#include "kit/door_state.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"

void next_token()
{
    // Taking the next command word ends the stop that a No at a page pause asked for.
    if (door.out.line_count >= LINE_COUNT_STOPPED && door.out.line_count < LINE_COUNT_ABORTED)
        door.out.line_count = LINE_COUNT_PAGE_START;
    door.input.work_line.clear();
    split_token(door.input.work_line, door.input.input_line);
    door.input.token_value = digits_int(BoundedString<128>(door.input.work_line));
}

void unget_token()
{
    InputState& in = door.input;
    if (!in.work_line.empty()) in.input_line = in.work_line + " " + in.input_line;
    trim_right(in.input_line);
}
