// Command stacking: a caller may type several words on one line and have them taken one at a
// time. The first word answers the prompt at hand; the rest wait in input_line for the next one.
#include "kit/input/command_stack.h"

#include "kit/door_state.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"

namespace {

constexpr std::size_t MAX_WORD = 128;

bool is_separator(std::uint8_t c) { return c <= 32 || c == ';' || c == ','; }

// Offset (from 0) of the first separator in line, or its length when there is none.
std::size_t first_separator(const BoundedString<255>& line)
{
    std::size_t i = 0;
    while (i < line.length() && !is_separator(line.byte(i))) ++i;
    return i;
}

}  // namespace

void split_token(BoundedString<255>& word, BoundedString<255>& line)
{
    trim_left(line);
    trim_right(line);
    std::size_t end = first_separator(line);
    // Built in a local first so that word and line may be the same string.
    BoundedString<255> taken(line.substr(0, std::min(end, MAX_WORD)));
    // The whole word goes, even past 128 characters: its tail is not a word of its own.
    line.erase(0, end + 1);
    // By its characters: the bytes beyond the word keep whatever the caller cleared them to.
    word.assign(taken.view());
}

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
