// date_window: fixed-shape dates, checked against the calendar.
#include "answers/date_window.h"

#include <array>
#include <charconv>

namespace answers {

namespace {

constexpr int CENTURY = 100;
constexpr int MONTHS = 12;
constexpr int HOURS = 24;
constexpr int MINUTES = 60;
constexpr int LAST_HOUR = 23;
constexpr int LAST_MINUTE = 59;

// Two digits at text[at]; -1 when they are not.
int two_digits(std::string_view text, std::size_t at)
{
    // Written as an addition because size() - 2 would wrap round on a text shorter than two
    // characters.
    if (at + 2 > text.size()) return -1;
    char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

// Century years are leap only when 400 divides them: 2000 is, 1900 is not, and an ISO date can
// name either.
bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in(int year, int month)
{
    static constexpr int DAYS[MONTHS] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, since it indexes the table unchecked.
    return month == 2 && leap(year) ? 29 : DAYS[month - 1];
}

bool real_date(int year, int month, int day)
{
    // The month is tested first so that the && keeps a month of 0 or 13 from reaching the table in
    // days_in.
    return month >= 1 && month <= MONTHS && day >= 1 && day <= days_in(year, month);
}

// "mm-dd-yy" exactly.
bool parse_file_date(std::string_view text, Stamp& s)
{
    if (text.size() != 8 || text[2] != '-' || text[5] != '-') return false;
    int month = two_digits(text, 0), day = two_digits(text, 3), year = two_digits(text, 6);
    if (month < 0 || day < 0 || year < 0) return false;
    // The fields are filled before the calendar check, so on false the stamp may hold a date such
    // as 02-30 and the caller must drop it.
    s.year = full_year(year);
    s.month = month;
    s.day = day;
    return real_date(s.year, month, day);
}

// "yyyy-mm-dd" exactly.
bool parse_iso_date(std::string_view text, Stamp& s)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    int high = two_digits(text, 0), low = two_digits(text, 2), month = two_digits(text, 5), day = two_digits(text, 8);
    if (high < 0 || low < 0 || month < 0 || day < 0) return false;
    s.year = high * CENTURY + low;
    s.month = month;
    s.day = day;
    return real_date(s.year, month, day);
}

}  // namespace

std::int64_t Stamp::key() const
{
    // Widened before the first multiplication, as the result outgrows 32 bits: 1991-04-01 14:07
    // gives 199104011407. Each field below the year stays under 100, so none carries into the
    // next.
    return ((((static_cast<std::int64_t>(year) * CENTURY + month) * CENTURY + day) * CENTURY + hour) * CENTURY) +
           minute;
}

int full_year(int two_digits)
{
    // With a first year of 1980 this is 80 and the century 1900: 91 gives 1991, 80 gives 1980, and
    // 79 falls to the next century, 2079.
    int first = WINDOW_FIRST_YEAR % CENTURY;
    int century = WINDOW_FIRST_YEAR - first;
    return two_digits >= first ? century + two_digits : century + CENTURY + two_digits;
}

Stamp parse_record_stamp(std::string_view date, std::string_view time)
{
    Stamp s;
    // A fresh stamp is answered on failure, so no half-filled date gets out.
    if (!parse_file_date(date, s) || time.size() != 5 || time[2] != ':') return Stamp{};
    s.hour = two_digits(time, 0);
    s.minute = two_digits(time, 3);
    // A pair that is not two digits came back as -1 and fails here with the hours and minutes out
    // of range.
    s.valid = s.hour >= 0 && s.hour < HOURS && s.minute >= 0 && s.minute < MINUTES;
    return s.valid ? s : Stamp{};
}

Stamp parse_given_date(std::string_view text, bool end_of_day)
{
    Stamp s;
    // The shapes differ in length, ten characters against eight, so a text can match only one of
    // them.
    if (!parse_iso_date(text, s) && !parse_file_date(text, s)) return Stamp{};
    s.hour = end_of_day ? LAST_HOUR : 0;
    s.minute = end_of_day ? LAST_MINUTE : 0;
    s.valid = true;
    return s;
}

void append_digits(std::string& out, long value, int width)
{
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    int length = static_cast<int>(end - digits);
    // Zeros only fill up to the width: 7 at width 3 gives 007, while 1234 at width 3 stays whole.
    if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
    out.append(digits, end);
}

namespace {

// "00" to "99", for the fields of a date and time two digits at a time: an export writes one
// for every record.
constexpr std::array<std::array<char, 2>, CENTURY> TWO_DIGITS = [] {
    std::array<std::array<char, 2>, CENTURY> table{};
    for (int n = 0; n < CENTURY; ++n)
        table[static_cast<std::size_t>(n)] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    return table;
}();

// The two digits of `value` (0 to 99) at `into`.
void put_two_digits(char* into, int value)
{
    // Nothing checks the range here; the parsers keep years within 0 to 9999, so both halves of a
    // year fit the table.
    const std::array<char, 2>& digits = TWO_DIGITS[static_cast<std::size_t>(value)];
    into[0] = digits[0];
    into[1] = digits[1];
}

}  // namespace

char* put_iso_text(char* into, const Stamp& s, char between)
{
    put_two_digits(into, s.year / CENTURY);
    put_two_digits(into + 2, s.year % CENTURY);
    into[4] = '-';
    put_two_digits(into + 5, s.month);
    into[7] = '-';
    put_two_digits(into + 8, s.day);
    into[10] = between;
    put_two_digits(into + 11, s.hour);
    into[13] = ':';
    put_two_digits(into + 14, s.minute);
    return into + ISO_TEXT_LENGTH;
}

void append_iso_text(std::string& out, const Stamp& s, char between)
{
    // Exactly the text's length, with no closing null: the end that put_iso_text answers bounds
    // the append.
    char text[ISO_TEXT_LENGTH];
    out.append(text, put_iso_text(text, s, between));
}

std::string iso_text(const Stamp& s, char between)
{
    std::string out;
    append_iso_text(out, s, between);
    return out;
}

}  // namespace answers
