// record_fields: little-endian numbers and fixed-width texts in a byte record.
#include "record_fields.h"

#include <cstdint>

namespace launcher {

// The cast keeps 0xC8 at 200 where char is signed. Nothing here checks bounds: the record must
// reach past the field.
unsigned byte_at(std::string_view record, std::size_t off) { return static_cast<std::uint8_t>(record[off]); }

unsigned word_at(std::string_view record, std::size_t off) { return byte_at(record, off) | (byte_at(record, off + 1) << 8); }

// The bytes FF FF give -1 here, 65535 from word_at.
int int16_at(std::string_view record, std::size_t off) { return static_cast<std::int16_t>(word_at(record, off)); }

long dword_at(std::string_view record, std::size_t off)
{
    // The low word comes first: bytes 00 00 01 00 give 65536.
    return static_cast<long>(word_at(record, off) | (static_cast<unsigned long>(word_at(record, off + 2)) << 16));
}

void put_byte(std::string& record, std::size_t off, int value) { record[off] = static_cast<char>(value & 0xFF); }

void put_word(std::string& record, std::size_t off, int value)
{
    // Bits above the sixteenth are dropped; -1 becomes FF FF.
    put_byte(record, off, value);
    put_byte(record, off + 1, value >> 8);
}

void put_text(std::string& record, std::size_t off, std::string_view text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) record[off + i] = i < text.size() ? text[i] : ' ';
}

std::string two_digits(int n)
{
    // A full year works too: 1991 gives "91". n must not be negative.
    n %= 100;
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace launcher
