// user_record: the USERS record a door of the board reads, from the caller's facts.
#include "user_record.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "formats/field.h"

namespace launcher {

namespace {

namespace usr = formats::users_record;

constexpr const char* NO_DATE = "000000";  // YYMMDD of a date not given (no expiry)
constexpr const char* NO_TIME = "00:00";

// A byte count as the 8-byte real of the BBS's files; a count below zero is none.
void put_bytes_count(std::string& r, const formats::Field& f, long value)
{
    formats::put_mbf_double(r, f, static_cast<double>(std::max(0L, value)));
}

int clamp_level(int level) { return std::clamp(level, 0, USER_RECORD_MAX_LEVEL); }

}  // namespace

std::string make_user_record(const Caller& c)
{
    std::string r(usr::SIZE, ' ');
    formats::put_text(r, usr::NAME, c.name);
    formats::put_text(r, usr::CITY, c.city);
    formats::put_text(r, usr::PASSWORD, c.password);
    formats::put_text(r, usr::DATA_PHONE, c.data_phone);
    formats::put_text(r, usr::HOME_PHONE, c.home_phone);
    formats::put_text(r, usr::LAST_DATE_ON, c.last_date_on.empty() ? NO_DATE : c.last_date_on);
    formats::put_text(r, usr::LAST_TIME_ON, NO_TIME);
    formats::put_text(r, usr::EXPERT_MODE, c.expert ? "Y" : "N");
    formats::put_byte(r, usr::SECURITY_LEVEL, static_cast<std::uint32_t>(clamp_level(c.level)));
    formats::put_int16(r, usr::TIMES_ON, c.times_on);
    formats::put_byte(r, usr::PAGE_LENGTH, static_cast<std::uint32_t>(c.page_length));
    formats::put_int16(r, usr::UPLOADS, c.uploads);
    formats::put_int16(r, usr::DOWNLOADS, c.downloads);
    put_bytes_count(r, usr::DAY_BYTES, c.bytes_today);
    formats::put_text(r, usr::COMMENT1, c.comment1);
    formats::put_text(r, usr::COMMENT2, c.comment2);
    formats::put_int16(r, usr::MINUTES_TODAY, c.minutes_today);
    formats::put_text(r, usr::EXPIRY_DATE, c.expiry_date.empty() ? NO_DATE : c.expiry_date);
    formats::put_byte(r, usr::EXPIRED_LEVEL, static_cast<std::uint32_t>(clamp_level(c.expired_level)));
    put_bytes_count(r, usr::DL_BYTES, c.bytes_downloaded);
    put_bytes_count(r, usr::UL_BYTES, c.bytes_uploaded);
    // From the $CONF$ number on, the record holds numbers: zero for a new caller.
    std::fill(r.begin() + usr::CONF_MACRO.offset, r.end(), '\0');
    if (c.conference >= 0 && c.conference < usr::CONFERENCE_IN_WORD) {
        formats::put_byte(r, usr::CONFERENCE_BYTE, static_cast<std::uint32_t>(c.conference));
    } else {
        formats::put_byte(r, usr::CONFERENCE_BYTE, usr::CONFERENCE_IN_WORD);
        formats::put_int16(r, usr::CONFERENCE_WORD, c.conference);
    }
    return r;
}

int user_record_level(const std::string& record)
{
    return formats::byte_at(record, usr::SECURITY_LEVEL);  // 0 for a record too short to hold it
}

std::string read_user_record(const std::string& path, long index, std::string& record)
{
    record.assign(USER_RECORD_SIZE, '\0');
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return path + ": " + std::strerror(errno);
    ssize_t n = pread(fd, record.data(), USER_RECORD_SIZE, static_cast<off_t>(index) * USER_RECORD_SIZE);
    std::string why = n < 0 ? std::strerror(errno) : "";
    close(fd);
    if (!why.empty()) return path + ": " + why;
    if (static_cast<std::size_t>(n) < USER_RECORD_SIZE)
        return path + ": record " + std::to_string(index + 1) + " is gone";
    return {};
}

}  // namespace launcher
