// users_sys_file: the caller's record in USERS.SYS, and the raised level written back.
#include "users_sys_file.h"

#include <cstdint>

#include "record_fields.h"

namespace launcher {

namespace {

using namespace users_sys;

// A NUL-terminated string of a field of `width` bytes (a full field has no NUL).
std::string c_string(std::string_view f, std::size_t off, std::size_t width)
{
    std::string_view field = f.substr(off, width);
    std::size_t nul = field.find('\0');
    // Without a NUL, find answers npos and the whole width is taken.
    std::string s(field.substr(0, nul));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Days since 1900-01-01 to a civil date (the proleptic Gregorian calendar).
void civil_from_days(long days_since_1900, int& year, int& month, int& day)
{
    // Years are counted from 1 March, which puts the leap day at the end of a year. Day 33327
    // gives z = 727228.
    long z = days_since_1900 + 693901;  // days from 0000-03-01 to 1900-01-01, as the algorithm counts
    // 400 years are 146097 days. Plain division suffices because the one call passes positive
    // days; here era is 4 and doe 142840.
    long era = z / 146097;
    long doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365: yoe is 391, and doy below
    // becomes 31.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March run in groups of five with 153 days; mp 1 is April, and the day comes out
    // as 1.
    long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year. The example ends at 1991-04-01.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::string yymmdd_from_days(int days)
{
    // make_user_record turns an empty date into "000000".
    if (days <= 0) return {};
    int y = 0, m = 0, d = 0;
    civil_from_days(days, y, m, d);
    return two_digits(y) + two_digits(m) + two_digits(d);
}

std::string parse_users_sys(std::string_view file, Caller& caller)
{
    // The exact size makes every fixed offset below valid.
    if (file.size() != USERS_SYS_SIZE)
        return std::to_string(file.size()) + " bytes, " + std::to_string(USERS_SYS_SIZE) + " expected";
    if (word_at(file, RECORD_SIZE_FIELD) != USERS_SYS_FIXED_RECORD_SIZE)
        return "a fixed record of " + std::to_string(word_at(file, RECORD_SIZE_FIELD)) + " bytes, " +
               std::to_string(USERS_SYS_FIXED_RECORD_SIZE) + " expected";
    std::string name = c_string(file, NAME, 26);
    if (name.empty()) return "no caller name at offset 40";
    // A name the caller already has is kept; the file's name must be present even so.
    if (caller.name.empty()) caller.name = name;
    caller.city = c_string(file, CITY, 25);
    caller.password = c_string(file, PASSWORD, 13);
    caller.data_phone = c_string(file, DATA_PHONE, 14);
    caller.home_phone = c_string(file, HOME_PHONE, 14);
    caller.last_date_on = yymmdd_from_days(static_cast<int>(word_at(file, LAST_DATE_ON)));
    caller.expert = byte_at(file, EXPERT) != 0;
    // Signed, so a negative level stays negative until make_user_record clamps it to 0; the
    // counters are read unsigned.
    caller.level = int16_at(file, SECURITY_LEVEL);
    caller.times_on = static_cast<int>(word_at(file, TIMES_ON));
    // A zero leaves the page length the caller already had.
    if (byte_at(file, PAGE_LENGTH) != 0) caller.page_length = static_cast<int>(byte_at(file, PAGE_LENGTH));
    caller.uploads = static_cast<int>(word_at(file, UPLOADS));
    caller.downloads = static_cast<int>(word_at(file, DOWNLOADS));
    caller.bytes_today = dword_at(file, BYTES_TODAY);
    caller.comment1 = c_string(file, COMMENT1, 31);
    caller.comment2 = c_string(file, COMMENT2, 31);
    caller.minutes_today = static_cast<int>(word_at(file, MINUTES_ON));
    caller.expiry_date = yymmdd_from_days(static_cast<int>(word_at(file, EXPIRY)));
    caller.expired_level = int16_at(file, EXPIRED_LEVEL);
    caller.conference = static_cast<int>(word_at(file, LAST_CONFERENCE));
    caller.bytes_downloaded = dword_at(file, TOTAL_DOWNLOADED);
    caller.bytes_uploaded = dword_at(file, TOTAL_UPLOADED);
    return {};
}

// There is no size check here: the file must hold at least 147 bytes, as one accepted by
// parse_users_sys does.
int users_sys_level(std::string_view file) { return int16_at(file, SECURITY_LEVEL); }

std::string users_sys_with_level(std::string_view file, int level)
{
    // The changes go into a copy, so the bytes passed in stay as they were.
    std::string out(file);
    put_byte(out, UPDATED, 1);
    put_word(out, SECURITY_LEVEL, level);
    return out;
}

}  // namespace launcher
