// The two status rows at the bottom of the sysop's screen, below the caller's text window.
//
//   writing .......... put, pad_to, new_line (the console device, never the caller)
//   pages ............ draw_main_page (0), draw_key_help (1), draw_areas (2), draw_record (3)
//   entry points ..... draw_status_line, open_status_line, close_status_line
//
// Every page draws with the whole screen as the window and then puts the caller's window
// and cursor back, so caller output never notices a redraw.
#include "kit/sysop/status_line.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/input/key_wait.h"
#include "kit/util/dates.h"
#include "kit/util/mbf.h"
#include "kit/util/numbers.h"

namespace {

constexpr std::uint8_t PAGE_MAIN = 0;
constexpr std::uint8_t PAGE_KEYS = 1;
constexpr std::uint8_t PAGE_AREAS = 2;
constexpr std::uint8_t PAGE_RECORD = 3;

constexpr std::int16_t AREAS_PER_PAGE = 70;
constexpr std::uint8_t LAST_STATUS_COLUMN = 79;

// Six blanks, then a mark for each of the 70 conferences of the page.
constexpr char AREAS_RULER[] = "      M.........1.........2.........3.........4.........5.........6.........";
static_assert(sizeof AREAS_RULER - 1 == 76);

// Text on a status row. Nothing reaches the 80th column: the cursor would wrap past the
// bottom row and scroll the whole screen, status rows and all. Every page fits within 79
// columns; only overlong record figures would reach it, and they are cut.
void put(std::string_view text)
{
    std::uint8_t column = cursor_column();
    if (column > LAST_STATUS_COLUMN) return;
    std::size_t room = static_cast<std::size_t>(LAST_STATUS_COLUMN - column + 1);
    console_write(text.substr(0, room));
}

void put(char c) { put(std::string_view(&c, 1)); }

// Pad to column c: back to it when past it (later text overwrites), else blanks up to it.
void pad_to(int c)
{
    int column = cursor_column();
    if (column > c) goto_xy(static_cast<std::int16_t>(c), cursor_row());
    else if (column < c) put(std::string(static_cast<std::size_t>(c - column), ' '));
}

void new_line() { console_write("\r\n"); }

char sys_flag(const formats::Field& f) { return door.sys.flag(f); }

std::string_view user_field(const formats::Field& f) { return door.user.text(f); }

std::string_view sys_field(const formats::Field& f) { return door.sys.text(f); }

// Bytes of an 8-byte real in the USERS record, in kilobytes: decimal, at most 8 characters.
std::string kilobytes(const formats::Field& f)
{
    double bytes = real6_to_double(mbf_double_to_real(door.user.at(f)));
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::trunc(bytes / 1024.0) + 0.0);
    return std::string(text).substr(0, 8);
}

// YYMMDD as MM-DD-YY.
std::string us_date(std::string_view yymmdd)
{
    std::string d;
    d.append(yymmdd.substr(2, 2)).append("-").append(yymmdd.substr(4, 2)).append("-").append(yymmdd.substr(0, 2));
    return d;
}

void node_field()
{
    if (door.config.network_mode) {
        status_normal();
        put(heap_view(door.config.node_id));
        put(' ');
        status_reverse();
    } else {
        put(' ');
    }
}

void draw_key_help()
{
    put("  Alt-  N=Next  X=Exit  F=File-Out  I=File-In  P=Prt-On   ");
    put("\x18\x19");
    put("=+/-5min  v");
    put(door.life.banner_version.view());
    pad_to(79);
    new_line();
    put("  F2=Lkout F3=Print F4=Page F5=DOS           F7=Alarm F8=Dump F9=Disp F10=Chat ");
}

void draw_record()
{
    put(' ');
    put(user_field(USR_DATA_PHONE));
    put(" /  ");
    put(user_field(USR_HOME_PHONE));
    put("  E/D: ");
    put(user_field(USR_EXPIRY_DATE));
    // The password never reaches the screen: twelve stars stand in for its field.
    put("  P/W: ");
    put("************");
    pad_to(79);
    new_line();
    put("  C1: ");
    put(user_field(USR_COMMENT1));
    put("   C2: ");
    put(user_field(USR_COMMENT2));
    pad_to(79);
}

// Nothing loads the conferences a caller has joined; the one known is the current one.
bool registered_in(std::int32_t conference) { return conference == door.user.current_conference; }

void draw_areas()
{
    std::int16_t& base = door.sysop.areas_base;
    if (door.sysop.status_page == PAGE_AREAS && base + AREAS_PER_PAGE < door.user.max_conference)
        base = static_cast<std::int16_t>(base + AREAS_PER_PAGE);
    else base = 0;

    // Ruler positions count from 1: 1-6 the margin, 7 + i the mark of conference base + i.
    std::string ruler(AREAS_RULER, sizeof AREAS_RULER - 1);
    ruler[6 - 1] = ' ';
    for (int i = 0; i < AREAS_PER_PAGE; ++i) {
        std::int32_t n = base + i;
        char& mark = ruler[static_cast<std::size_t>(7 + i - 1)];
        if (n == 0) {
            mark = 'M';
        } else if (n > door.user.max_conference) {
            mark = ' ';
        } else if (n % 10 == 0) {
            mark = static_cast<char>('0' + (n / 10) % 10);
            int hundreds = (n / 100) % 10;
            if (hundreds > 0) ruler[static_cast<std::size_t>(6 + i - 1)] = static_cast<char>('0' + hundreds);
        } else {
            mark = '.';
        }
    }
    put(ruler);
    pad_to(79);
    new_line();

    put(" Areas: ");
    std::string areas;
    for (int i = 0; i < AREAS_PER_PAGE; ++i) {
        std::int32_t n = base + i;
        bool shown = n <= door.user.max_conference && registered_in(n);
        areas += shown ? static_cast<char>('0' + i % 10) : ' ';
    }
    put(areas);
    pad_to(79);
}

void draw_main_page()
{
    put('(');
    put(door.sys.caller_baud.view());
    if (sys_flag(SYS_ERROR_CORRECTED_FLAG) == '-') put('E');
    put(") ");
    put(door.sys.user_name.view());
    put(" - ");
    put(user_field(USR_CITY));
    pad_to(67 - static_cast<int>(door.life.door_name.length()));
    put(door.life.door_name.view());
    put(' ');
    put(sys_field(SYS_LOGON_TIME));
    status_blink();
    put(sys_flag(SYS_SYSOP_FLAG));
    status_reverse();
    put(time_str().view());
    put(' ');
    new_line();

    if (door.user.security_level > 0) {
        put(" (");
        put(us_date(user_field(USR_LAST_DATE_ON)));
        put(")  #On=");
        put(int_str(door.user.int16(USR_TIMES_ON)).view());
        put("  Sec");
        put(int_str(door.user.current_conference).view());
        put('=');
        put(int_str(door.user.security_level).view());
        put("  Up=");
        put(word_str(door.user.word(USR_UPLOADS)).view());
        put('/');
        put(kilobytes(USR_UL_BYTES));
        put('k');
        put("  Dn=");
        put(word_str(door.user.word(USR_DOWNLOADS)).view());
        put('/');
        put(kilobytes(USR_DL_BYTES));
        put('k');
    }
    put("  (");
    if (sys_flag(SYS_PRINTER_FLAG) == '-') put('P');
    if (sys_flag(SYS_PAGE_BELL_FLAG) == '-') put('B');
    if (sys_flag(SYS_ALARM_FLAG) == '-') put('A');
    put(')');
    if (door.log.printer_echo) put('P');
    if (door.out.file_out_open) put('F');
    pad_to(66);
    put(door.sysop.activity_code);
    put(" (Home)=Help ");
}

}  // namespace

void draw_status_line(std::uint8_t page)
{
    std::uint8_t text_rows = door.console.text_rows;
    save_text_attr();
    check_carrier();
    std::uint8_t column = cursor_column();
    std::uint8_t row = cursor_row();
    if (row > text_rows) row = text_rows;

    full_window();
    goto_xy(1, static_cast<std::int16_t>(text_rows + 1));
    status_reverse();

    if (sys_flag(SYS_DISPLAY_FLAG) != '-') {
        // The local display is off: the sysop's screen stays blank.
        status_normal();
        clear_window();
        column = 1;
        row = 1;
        hide_cursor();
    } else if (page == PAGE_KEYS) {
        draw_key_help();
    } else {
        node_field();
        if (page == PAGE_RECORD) draw_record();
        else if (page == PAGE_AREAS) draw_areas();
        else draw_main_page();
    }

    text_window(text_rows);
    goto_xy(column, row);
    door.sysop.status_page = page;
    restore_text_attr();
}

void open_status_line()
{
    std::uint8_t text_rows = door.console.text_rows;
    if (cursor_row() > text_rows) console_write("\r\n\r\n");
    text_window(text_rows);
    goto_xy(1, text_rows);
    draw_status_line(PAGE_MAIN);
}

void close_status_line()
{
    std::uint8_t text_rows = door.console.text_rows;
    full_window();
    goto_xy(1, static_cast<std::int16_t>(text_rows + 2));
    clear_to_eol();
    goto_xy(1, static_cast<std::int16_t>(text_rows + 1));
    clear_to_eol();
    goto_xy(1, text_rows);
}
