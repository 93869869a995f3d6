// READBAS: the BBS's line-oriented files (PCBOARD.DAT, the security-level file, the file-security
// list), one open at a time, through an 8704-byte buffer from DOS memory so that a file of some
// 150 lines comes in with one or two DOS reads and the heap is left for strings.
//
//   opening and closing ..... openfile, closefile, readbas_eof
//   the buffer .............. buffer_has_data, next_char, read_buffered_line
//   lines ................... read_line and the typed line readers, strip_comment
//   tokens .................. read_token, read_path_token, read_int_token
#include "kit/bbs/readbas.h"

#include "kit/bbs/caller_log.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/memory_blocks.h"
#include "kit/dos/text_file.h"
#include "kit/util/line_split.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"

namespace {

constexpr std::uint16_t MAX_LINE = 256;  // sizes count the length byte: 255 characters at most

// Makes sure the buffer holds an unread byte, refilling it with one DOS read when it is used
// up. A read that fails or brings nothing is the end of the file.
bool buffer_has_data(TextFile& f)
{
    if (f.buf_pos < f.buf_end) return true;
    f.buf_pos = 0;
    f.buf_end = 0;
    if (f.mode != TextMode::input || f.handle < 0) return false;
    std::int32_t n = dos_read(f.handle, text_buffer(f), f.buf_size);
    if (n <= 0) return false;
    f.buf_end = static_cast<std::uint16_t>(n);
    return true;
}

// The next byte of the file, Ctrl-Z at its end (which is not consumed).
char next_char(TextFile& f)
{
    if (!buffer_has_data(f)) return READBAS_EOF;
    return static_cast<char>(text_buffer(f)[f.buf_pos++]);
}

BoundedString<255> eof_line() { return BoundedString<255>(std::string_view(&READBAS_EOF, 1)); }

}  // namespace

void openfile(const BoundedString<50>& name)
{
    auto& rb = door.readbas;
    if (name.empty()) {
        door.life.ok_flag = false;
        return;
    }
    if (rb.readbas_buffer != nullptr) {
        BoundedString<128> warning("?READBAS: openfile ");
        warning += name;
        warning += " during ";
        warning += rb.readbas_name;
        warning += "!";
        display_and_log(warning, true);
        // The earlier file is not read any further; give back its handle and its DOS block
        // rather than leave them held for the rest of the run.
        closefile();
    }
    rb.readbas_name = name;
    assign_text(rb.readbas_file, name);
    door.life.ok_flag = text_reset(rb.readbas_file) == 0;
    if (!door.life.ok_flag) return;
    dos_getmem(rb.readbas_buffer, READBAS_BUFFER_SIZE);
    set_text_buffer(rb.readbas_file, rb.readbas_buffer, READBAS_BUFFER_SIZE);
}

bool readbas_eof()
{
    TextFile& f = door.readbas.readbas_file;
    return !buffer_has_data(f) || text_buffer(f)[f.buf_pos] == READBAS_EOF;
}

void closefile()
{
    auto& rb = door.readbas;
    if (rb.readbas_file.mode != TextMode::closed) io_check(text_close(rb.readbas_file));
    dos_freemem(rb.readbas_buffer);
}

void read_buffered_line(TextFile& f, BoundedString<255>& dest, std::uint16_t n)
{
    std::size_t room = n > MAX_LINE ? MAX_LINE - 1 : (n > 0 ? n - 1u : 0u);
    dest.clear();
    while (buffer_has_data(f)) {
        LineStep step = split_line_step(text_buffer(f) + f.buf_pos, f.buf_end - f.buf_pos, room, dest);
        f.buf_pos = static_cast<std::uint16_t>(f.buf_pos + step.taken);
        if (!step.ended) continue;
        if (step.at_mark && dest.empty()) dest = eof_line();
        return;
    }
    if (dest.empty()) dest = eof_line();
}

BoundedString<255> read_line(std::uint16_t n)
{
    if (readbas_eof()) return eof_line();
    BoundedString<255> line;
    read_buffered_line(door.readbas.readbas_file, line, MAX_LINE);
    if (n < 1) n = 1;
    if (line.length() > n - 1u) line.set_length(n - 1u);
    return line;
}

void strip_comment(BoundedString<255>& s)
{
    trim_left(s);
    std::int16_t at = char_pos(door.readbas.comment_char, s.view());
    if (at > 0) {
        s.set_length(static_cast<std::size_t>(at - 1));
        trim_right(s);
    }
}

BoundedString<255> read_string_line(std::uint16_t n)
{
    BoundedString<255> line = read_line(n);
    if (!is_eof_line(line)) strip_comment(line);
    return line;
}

std::int16_t read_int_line() { return static_cast<std::int16_t>(clean_number(read_line(10).view())); }

bool read_bool_line()
{
    char first = read_line(MAX_LINE).front();
    return first == '-' || first == 'Y';
}

void read_text_line(HeapString& dest) { savestr(dest, read_line(255)); }

void skip_line() { door.input.work_line = read_string_line(255); }

void skip_lines(std::int16_t count)
{
    for (std::int16_t i = 0; i < count; ++i) skip_line();
}

BoundedString<255> read_token(std::uint16_t m)
{
    if (readbas_eof()) return eof_line();
    TextFile& f = door.readbas.readbas_file;
    const char comment = door.readbas.comment_char;
    if (m > 255) m = 255;
    BoundedString<255> token;
    char c;
    for (;;) {
        c = next_char(f);
        while (c == ' ') c = next_char(f);
        if (c != comment) break;
        // A comment line between tokens: skip to the start of the next line.
        while (c != '\n' && c != READBAS_EOF) c = next_char(f);
    }
    while (c != ',' && c != '\r' && c != READBAS_EOF) {
        if (token.length() < m) token += c;
        else if (!token.empty()) token[token.length() - 1] = c;
        c = next_char(f);
    }
    if (c == '\r') next_char(f);  // the line feed after it
    return token;
}

BoundedString<65> read_path_token()
{
    BoundedString<65> token = read_token(65);
    upcase_str(token);
    if (token.back() == '\\') token.pop_back();
    return token;
}

std::int16_t read_int_token() { return digits_int(read_token(10)); }
