// user_record: the USERS record a door of the board reads, from the caller's facts.
#include "user_record.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "record_fields.h"

namespace launcher {

namespace {

constexpr std::size_t NAME = 0;                // 25
constexpr std::size_t CITY = 25;               // 24
constexpr std::size_t PASSWORD = 49;           // 12
constexpr std::size_t DATA_PHONE = 61;         // 13
constexpr std::size_t HOME_PHONE = 74;         // 13
constexpr std::size_t LAST_DATE_ON = 87;       // 6, YYMMDD
constexpr std::size_t LAST_TIME_ON = 93;       // 5, HH:MM
constexpr std::size_t EXPERT = 98;             // 'Y' / 'N'
constexpr std::size_t TIMES_ON = 108;          // 16-bit
constexpr std::size_t PAGE_LENGTH = 110;
constexpr std::size_t UPLOADS = 111;           // 16-bit
constexpr std::size_t DOWNLOADS = 113;         // 16-bit
constexpr std::size_t BYTES_TODAY = 115;       // 8-byte real
constexpr std::size_t COMMENT1 = 123;          // 30
constexpr std::size_t COMMENT2 = 153;          // 30
constexpr std::size_t MINUTES_TODAY = 183;     // 16-bit
constexpr std::size_t EXPIRY_DATE = 185;       // 6, YYMMDD; "000000" for none
constexpr std::size_t EXPIRED_LEVEL = 191;
constexpr std::size_t CONFERENCE_BYTE = 192;   // 255: the conference is the word at 398
constexpr std::size_t BYTES_DOWNLOADED = 208;  // 8-byte real
constexpr std::size_t BYTES_UPLOADED = 216;    // 8-byte real
constexpr std::size_t BINARY_TAIL = 393;       // 393-399: numbers, zero for a new caller
constexpr std::size_t CONFERENCE_WORD = 398;
constexpr int CONFERENCE_IN_WORD = 255;

// A whole number as the 8-byte real of the BBS's files: the mantissa 0.1xxx in binary (its
// leading 1 implied, its place holding the sign) times 2 to the power of the last byte
// minus 128. Zero is all zeros.
void put_real(std::string& r, std::size_t off, long value)
{
    for (std::size_t i = 0; i < 8; ++i) r[off + i] = 0;
    if (value <= 0) return;
    auto v = static_cast<std::uint64_t>(value);
    int bits = 64 - __builtin_clzll(v);
    std::uint64_t mantissa = v << (56 - bits);       // the leading 1 at bit 55
    mantissa &= ~(std::uint64_t{1} << 55);           // positive
    for (std::size_t i = 0; i < 7; ++i) r[off + i] = static_cast<char>((mantissa >> (8 * i)) & 0xFF);
    r[off + 7] = static_cast<char>(128 + bits);
}

int clamp_level(int level) { return std::clamp(level, 0, USER_RECORD_MAX_LEVEL); }

}  // namespace

std::string make_user_record(const Caller& c)
{
    std::string r(USER_RECORD_SIZE, ' ');
    put_text(r, NAME, c.name, 25);
    put_text(r, CITY, c.city, 24);
    put_text(r, PASSWORD, c.password, 12);
    put_text(r, DATA_PHONE, c.data_phone, 13);
    put_text(r, HOME_PHONE, c.home_phone, 13);
    put_text(r, LAST_DATE_ON, c.last_date_on.empty() ? "000000" : c.last_date_on, 6);
    put_text(r, LAST_TIME_ON, "00:00", 5);
    r[EXPERT] = c.expert ? 'Y' : 'N';
    put_byte(r, USER_RECORD_LEVEL, clamp_level(c.level));
    put_word(r, TIMES_ON, c.times_on);
    put_byte(r, PAGE_LENGTH, c.page_length);
    put_word(r, UPLOADS, c.uploads);
    put_word(r, DOWNLOADS, c.downloads);
    put_real(r, BYTES_TODAY, c.bytes_today);
    put_text(r, COMMENT1, c.comment1, 30);
    put_text(r, COMMENT2, c.comment2, 30);
    put_word(r, MINUTES_TODAY, c.minutes_today);
    put_text(r, EXPIRY_DATE, c.expiry_date.empty() ? "000000" : c.expiry_date, 6);
    put_byte(r, EXPIRED_LEVEL, clamp_level(c.expired_level));
    put_real(r, BYTES_DOWNLOADED, c.bytes_downloaded);
    put_real(r, BYTES_UPLOADED, c.bytes_uploaded);
    for (std::size_t i = BINARY_TAIL; i < USER_RECORD_SIZE; ++i) r[i] = 0;
    if (c.conference >= 0 && c.conference < CONFERENCE_IN_WORD) {
        put_byte(r, CONFERENCE_BYTE, c.conference);
    } else {
        put_byte(r, CONFERENCE_BYTE, CONFERENCE_IN_WORD);
        put_word(r, CONFERENCE_WORD, c.conference);
    }
    return r;
}

int user_record_level(const std::string& record)
{
    return record.size() > USER_RECORD_LEVEL ? static_cast<std::uint8_t>(record[USER_RECORD_LEVEL]) : 0;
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
    if (static_cast<std::size_t>(n) < USER_RECORD_SIZE) return path + ": record " + std::to_string(index + 1) + " is gone";
    return {};
}

}  // namespace launcher
