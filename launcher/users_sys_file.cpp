// users_sys_file: the caller's record in USERS.SYS, and the raised level written back.
#include "users_sys_file.h"

#include <cstdint>

#include "formats/field.h"
#include "formats/users_sys.h"
#include "kit/util/numbers.h"

namespace launcher {

namespace {

namespace us = formats::users_sys;

// A NUL-terminated text (a full field has no NUL), its trailing blanks removed.
std::string c_string(std::string_view f, const formats::Field& field)
{
    return std::string(formats::ztext_at(f, field));
}

// A 16-bit count, as the caller's fields hold it.
int count(std::string_view f, const formats::Field& field) { return formats::uint16_at(f, field); }

// Days since 1900-01-01 to a civil date (the proleptic Gregorian calendar).
void civil_from_days(long days_since_1900, int& year, int& month, int& day)
{
    // Years are counted from 1 March, so a leap day falls at the end of its year. Day 36583 gives
    // z = 730484, and the steps below turn that into 2000-02-29.
    long z = days_since_1900 + 693901;  // days from 0000-03-01 to 1900-01-01, as the algorithm counts
    long era = z / 146097;
    long doe = z - era * 146097;
    // The quotients take out the leap days before the division by 365. The last one matters only
    // on the final day of a 400-year era: doe 146096 gives 145999 / 365 = 399, where without it
    // the year would come out as 400.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March, and five months from there span 153 days. For doy 365, mp is 11 and the
    // day is 365 - 337 + 1 = 29.
    long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February (mp 10 and 11) belong to the next civil year: 399 + 1600 + 1 = 2000.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::string yymmdd_from_days(int days)
{
    // Day 0 stands for no date, and make_user_record writes the empty text as 000000.
    if (days <= 0) return {};
    int y = 0, m = 0, d = 0;
    civil_from_days(days, y, m, d);
    return two_digits(y).str() + two_digits(m).str() + two_digits(d).str();
}

std::string parse_users_sys(std::string_view file, Caller& caller)
{
    // The exact size is settled before any field is read, and a longer file is refused too. Up to
    // the name check nothing is stored, so a refused file leaves the caller as it was.
    if (file.size() != us::SIZE)
        return std::to_string(file.size()) + " bytes, " + std::to_string(us::SIZE) + " expected";
    if (formats::uint16_at(file, us::RECORD_SIZE) != us::FIXED_RECORD_SIZE)
        return "a fixed record of " + std::to_string(formats::uint16_at(file, us::RECORD_SIZE)) + " bytes, " +
               std::to_string(us::FIXED_RECORD_SIZE) + " expected";
    std::string name = c_string(file, us::NAME);
    if (name.empty()) return "no caller name at offset 40";
    // A name the caller already has wins over the file's; most other fields are overwritten.
    if (caller.name.empty()) caller.name = name;
    caller.city = c_string(file, us::CITY);
    caller.password = c_string(file, us::PASSWORD);
    caller.data_phone = c_string(file, us::DATA_PHONE);
    caller.home_phone = c_string(file, us::HOME_PHONE);
    caller.last_date_on = yymmdd_from_days(count(file, us::LAST_DATE_ON));
    caller.expert = formats::byte_at(file, us::EXPERT) != 0;
    // Read as signed and kept unclamped; make_user_record brings it within 0-255.
    caller.level = formats::int16_at(file, us::SECURITY_LEVEL);
    caller.times_on = count(file, us::TIMES_ON);
    // A zero length keeps the value already in the caller.
    if (formats::byte_at(file, us::PAGE_LENGTH) != 0) caller.page_length = formats::byte_at(file, us::PAGE_LENGTH);
    caller.uploads = count(file, us::UPLOADS);
    caller.downloads = count(file, us::DOWNLOADS);
    caller.bytes_today = formats::uint32_at(file, us::BYTES_TODAY);
    caller.comment1 = c_string(file, us::COMMENT1);
    caller.comment2 = c_string(file, us::COMMENT2);
    caller.minutes_today = count(file, us::MINUTES_ON);
    caller.expiry_date = yymmdd_from_days(count(file, us::EXPIRY));
    caller.expired_level = formats::int16_at(file, us::EXPIRED_LEVEL);
    caller.conference = count(file, us::LAST_CONFERENCE);
    caller.bytes_downloaded = formats::uint32_at(file, us::TOTAL_DOWNLOADED);
    caller.bytes_uploaded = formats::uint32_at(file, us::TOTAL_UPLOADED);
    return {};
}

int users_sys_level(std::string_view file) { return formats::int16_at(file, us::SECURITY_LEVEL); }

// Works on a copy and does not compare levels, so whether this is a raise is for the calling code
// to decide.
std::string users_sys_with_level(std::string_view file, int level)
{
    std::string out(file);
    formats::put_byte(out, us::UPDATED, 1);
    formats::put_int16(out, us::SECURITY_LEVEL, level);
    return out;
}

}  // namespace launcher
