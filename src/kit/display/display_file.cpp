// Display files and translation tables, with the help-file handling of display files.
//
//   display_file ....... picks the variant, reads the file through a DOS block, converts @X
//                        colour codes, expands macros unless $NOMACS$, honours More
//   help lines ......... mode 4: sections headed ":TOPIC", "~" asks for a topic, "~~" pauses
//   translate_command .. maps the caller's command word through a table, per security level
//   display_request .... a "DISP-" result: shown when the file-security list allows it
#include "kit/display/display_file.h"

#include <algorithm>
#include <string_view>

#include "kit/bbs/caller_log.h"
#include "kit/bbs/file_requests.h"
#include "kit/bbs/readbas.h"
#include "kit/display/macros.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/memory_blocks.h"
#include "kit/dos/text_file.h"
#include "kit/input/command_stack.h"
#include "kit/input/prompts.h"
#include "kit/output/colour.h"
#include "kit/output/output_core.h"
#include "kit/sysop/status_line.h"
#include "kit/util/control_chars.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"

namespace {

constexpr std::uint16_t DISPLAY_BUFFER_MAX = 4096;
constexpr std::size_t MAX_PIECE = 200;          // a longer line goes out in pieces
constexpr std::uint16_t TABLE_LINE_SIZE = 129;  // a translation line: 128 characters
constexpr std::string_view DISP_PREFIX = "DISP-";

// One display in progress. Each display_file call has its own, so a display started from inside
// another (a DISP request from a More prompt) cannot disturb the outer one.
struct Display {
    BoundedString<50> name;
    BoundedString<4> level_prefix;
    BoundedString<50> file_name;
    bool found = false;  // a variant was chosen; in help mode: lines are being shown
    std::uint8_t mode = DISPLAY_SHOW;
    std::int16_t handle = -1;
    std::uint8_t* buffer = nullptr;
    std::uint16_t buffer_size = 0;
    std::uint16_t fill = 0;   // bytes in the buffer; 0 ends the display
    std::uint16_t index = 1;  // next byte to take, from 1
    BoundedString<255> line;
    bool macros_on = true;
    std::uint16_t line_number = 0;
    BoundedString<40> topic;
    bool rewound = false;  // the file was just moved back to its start
    bool stopped = false;  // the caller stopped the output, or the call is over
};

BoundedString<4> level_prefix()
{
    BoundedString<4> p = int_str(door.user.security_level);
    while (p.length() < 3) p.insert(0, "0");
    return p;
}

// Tries name + suffix, and first its security-level variant (the first three characters of
// the base name replaced by the level prefix) when the base name is long enough and its third
// character is a letter (or anything above '9').
void find_variant(Display& d, const BoundedString<50>& suffix)
{
    if (d.found) return;
    BoundedString<50> candidate = d.name;
    candidate += suffix;
    std::string_view all = candidate.view();
    std::size_t cut = all.find_last_of("\\:");
    std::string_view dir = cut == std::string_view::npos ? std::string_view() : all.substr(0, cut + 1);
    std::string_view rest = cut == std::string_view::npos ? all : all.substr(cut + 1);
    std::size_t dot = rest.find('.');
    std::string_view base = dot == std::string_view::npos ? rest : rest.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);

    std::size_t k = suffix.front() == 'G' ? 4 : 3;
    if (base.size() > k && static_cast<unsigned char>(base[2]) > '9') {
        BoundedString<50> variant(dir);
        variant += d.level_prefix.substr(0, 3);
        variant += base.substr(3);
        variant += ext;
        if (dos_exists(variant)) {
            d.found = true;
            d.file_name = variant;
            return;
        }
    }
    if (dos_exists(candidate)) {
        d.found = true;
        d.file_name = candidate;
    } else {
        d.file_name.clear();
    }
}

// Back to the start of the file; the buffer counts as used up so the next byte is read afresh.
// Once the call is over the display ends instead: a help file read again and again would
// otherwise go on for ever, each prompt in it answering at once for a caller who is gone.
void rewind(Display& d)
{
    if (door.life.forced_logoff) {
        d.stopped = true;
        d.fill = 0;
        return;
    }
    dos_seek(d.handle, 0, 0);
    d.fill = 1;
    d.index = 2;
    d.rewound = true;
}

// more_prompt between lines: when it says stop, the display ends and the line is dropped.
// The logoff display is not paced: it runs only in the exit report, once the caller has been
// logged off, where a More prompt would stop it before its first line.
void check_more(Display& d)
{
    if (d.mode == DISPLAY_LOGOFF) return;
    if (!more_prompt()) return;
    d.stopped = true;
    d.fill = 0;
    d.line.clear();
}

// One line of a help file: while looking for the topic only headers count; while showing,
// "~~" pauses and starts again, "~" asks for a (sub)topic, headers stay hidden.
void help_line(Display& d)
{
    auto& line = d.line;
    auto& input_line = door.input.input_line;
    if (!d.found) {
        // Looking for the topic: a header whose text begins with the topic path.
        if (line.front() == ':' && line.length() - 1 >= d.topic.length() &&
            line.substr(1, d.topic.length()) == d.topic.view()) {
            d.found = true;
            d.topic = line.substr(1);
        }
        return;
    }
    if (line.front() == '~' && line.at1(2) == '~') {
        press_enter();
        d.topic.clear();
        d.found = true;
        rewind(d);
        return;
    }
    if (line.front() == '~') {
        if (d.topic.empty()) prompt_optional("Topic:");
        else prompt_optional(BoundedString<80>(BoundedString<255>("[") + d.topic.view() + "] Subtopic:"));
        if (input_line.empty()) {
            d.fill = 0;
            d.found = true;
            return;
        }
        upcase_str(input_line);
        if (!d.topic.empty()) d.topic += ' ';
        d.topic += input_line;
        input_line.clear();
        d.found = false;
        rewind(d);
        return;
    }
    if (line.front() != ':') out_raw(line);
}

void flush_line(Display& d)
{
    if (d.macros_on) expand_macros(d.line);
    if (d.line == "$NOMACS$") d.macros_on = !d.macros_on;
    else if (d.line == "$HELPFILE$") d.mode = DISPLAY_HELP;
    else if (d.mode == DISPLAY_HELP) help_line(d);
    else out_raw(d.line);
    d.line.clear();
}

void end_of_line(Display& d)
{
    ++d.line_number;
    check_more(d);
    if (d.mode == DISPLAY_LOGOFF) {
        if (d.line.front() == ';') d.line[0] = ' ';
        out_expand_line(d.line);
        d.line.clear();
        return;
    }
    flush_line(d);
    if (d.found) out_newline();
}

// A byte of an ordinary character: appended, @X codes converted as soon as they are whole,
// overlong lines sent in pieces.
void add_byte(Display& d, char c)
{
    auto& line = d.line;
    line.append(c);
    std::size_t n = line.length();
    if (n > 3 && line[n - 4] == '@' && line[n - 3] == 'X') {
        BoundedString<20> code(line.substr(n - 4));
        line.set_length(n - 4);
        line += pcb_colour(code);
    }
    if (line.length() > MAX_PIECE) {
        check_more(d);
        if (d.fill != 0) flush_line(d);
    }
}

// An ordinary character: not a line end, a dropped carriage return, the end of the file, or
// the start of an @X code.
bool plain_byte(std::uint8_t b) { return b != LF && b != CR && b != CTRL_Z && b != '@'; }

// A run of ordinary characters from the buffer goes onto the line in one piece, up to the
// length at which add_byte sends the line out in pieces. Only where no @X code can complete
// inside the run: neither the run nor the line's last three characters hold an '@'. False
// (nothing taken) when the next byte does not start such a run.
bool add_plain_run(Display& d)
{
    auto& line = d.line;
    std::size_t n = line.length();
    if (n > MAX_PIECE || !plain_byte(d.buffer[d.index - 1])) return false;
    for (std::size_t i = n > 3 ? n - 3 : 0; i < n; ++i)
        if (line[i] == '@') return false;
    std::size_t start = d.index - 1;
    std::size_t limit = std::min<std::size_t>(d.fill, start + (MAX_PIECE + 1 - n));
    std::size_t end = start + 1;
    while (end < limit && plain_byte(d.buffer[end])) ++end;
    line.append(std::string_view(reinterpret_cast<const char*>(d.buffer) + start, end - start));
    d.index = static_cast<std::uint16_t>(end + 1);
    if (line.length() > MAX_PIECE) {
        check_more(d);
        if (d.fill != 0) flush_line(d);
    }
    return true;
}

void run_display(Display& d)
{
    auto& input_line = door.input.input_line;
    if (d.mode == DISPLAY_HELP && !input_line.empty()) {
        d.found = false;
        d.topic = input_line;
    } else {
        d.found = true;
        d.topic.clear();
    }

    do {
        door.out.last_colour.clear();
        if (d.index > d.fill) {
            d.buffer[0] = CTRL_Z;
            d.index = 1;
            std::int32_t got = dos_read(d.handle, d.buffer, d.buffer_size);
            // A failed read counts as an empty one: the Ctrl-Z placed above ends the display.
            d.fill = static_cast<std::uint16_t>(std::max<std::int32_t>(got, 0));
        }
        if (!add_plain_run(d)) {
            char c = static_cast<char>(d.buffer[d.index - 1]);
            ++d.index;
            if (c == LF) {
                end_of_line(d);
            } else if (c == CTRL_Z) {
                // A last line "~" or "~~" without a line end moves the file back to its start
                // like any other; only then does the display go on past the end of the file.
                d.rewound = false;
                flush_line(d);
                if (!d.rewound) d.fill = 0;
            } else if (c != CR) {  // a carriage return is dropped: a line ends at its line feed
                add_byte(d, c);
            }
        }
        if (d.mode == DISPLAY_HELP && !d.found && d.fill == 0 && !d.stopped) {
            // The file ended without the topic.
            out_line("Sorry, help topic not available.");
            rewind(d);
            d.topic.clear();
            d.found = true;
        }
    } while (d.fill != 0);
}

// Looks work_line up in the table file: the first line that applies replaces it. True on a
// match. Each line: level, the word, the replacement; ';' starts a comment.
bool translate_word(const BoundedString<50>& table)
{
    auto& work_line = door.input.work_line;
    TextFile file;
    assign_text(file, table);
    if (text_reset(file) != 0) return false;
    door.readbas.comment_char = ';';
    bool matched = false;
    for (;;) {
        BoundedString<255> line;
        read_buffered_line(file, line, TABLE_LINE_SIZE);
        if (is_eof_line(line)) break;
        strip_comment(line);
        if (line.empty()) continue;
        BoundedString<255> level;
        BoundedString<255> from;
        split_token(level, line);
        split_token(from, line);
        // The replacement is the third part: the blanks that line it up go too.
        trim_left(line);
        if (door.user.security_level < digits_int(level) || !(work_line == from)) continue;
        if (door.out.file_out_open) {
            BoundedString<255> trace("[xlat: from=");
            trace += work_line;
            trace += " to=";
            trace += line;
            trace += " ";
            trace += door.input.input_line;
            trace += "]";
            check_file_out(text_writeln(door.out.file_out, trace));
        }
        work_line = line;
        matched = true;
        break;
    }
    text_close(file);
    return matched;
}

}  // namespace

void display_file(const BoundedString<50>& name, std::uint8_t mode)
{
    if (name.empty() || (mode != DISPLAY_LOGOFF && more_prompt())) return;

    Display d;
    d.name = name;
    d.mode = mode;
    d.level_prefix = level_prefix();
    const auto& language = door.sys.language;
    if (door.sys.ansi_graphics) {
        find_variant(d, BoundedString<50>(BoundedString<255>("G") + language.view()));
        find_variant(d, "G");
    }
    find_variant(d, language);
    find_variant(d, "");
    if (!d.found) return;

    d.handle = dos_open(d.file_name, 0);
    if (d.handle == -1) return;

    default_colour();
    std::int32_t size = std::min<std::int32_t>(dos_maxavail() / 4, DISPLAY_BUFFER_MAX);
    if (size < 1) {
        display_and_log("Can't allocate DISPLAY_FILE buffer!", true);
        dos_close(d.handle);
        return;
    }
    d.buffer_size = static_cast<std::uint16_t>(size);
    dos_getmem(d.buffer, d.buffer_size);

    run_display(d);

    flush_line(d);
    dos_close(d.handle);
    dos_freemem(d.buffer);
    draw_status_line(0);
    if (door.out.line_count >= LINE_COUNT_ABORTED) door.out.line_count = LINE_COUNT_PAGE_START;
}

void show_file(const BoundedString<50>& name) { display_file(name, DISPLAY_SHOW); }

void show_help(const BoundedString<50>& name) { display_file(name, DISPLAY_HELP); }

void translate_command(const BoundedString<50>& table)
{
    auto& work_line = door.input.work_line;
    next_token();
    if (!work_line.empty() && !table.empty()) {
        BoundedString<50> name = table;
        name += door.sys.language;
        if (!dos_exists(name)) name = table;
        if (dos_exists(name) && translate_word(name) && work_line.starts_with(DISP_PREFIX)) {
            work_line.erase(0, DISP_PREFIX.size());
            BoundedString<255> file_name;
            split_token(file_name, work_line);
            display_request(file_name);
            if (door.out.line_count >= LINE_COUNT_STOPPED) press_enter();
        }
    }
    unget_token();
}

void display_request(const BoundedString<50>& file_name)
{
    if (dos_exists(file_name) && check_file_request(file_name, heap_str(door.config.download_security_path))) {
        show_file(file_name);
    } else {
        display_and_log(BoundedString<128>(BoundedString<255>("Rejected DISP request: ") + file_name.view()), true);
    }
}
