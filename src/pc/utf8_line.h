// utf8_line: a caller whose terminal speaks UTF-8, on a door that speaks CP437.
//
//   input .... Utf8Decoder: UTF-8 typed by the caller becomes the CP437 code of the same
//              character; a character CP437 has no code for is dropped, and so is anything
//              that is not well-formed UTF-8. Never half a character: a sequence split
//              between two reads is finished by the second.
//   output ... append_wire_utf8: the door's CP437 bytes as UTF-8. Codes below 80h stay as
//              they are (on the wire they are ASCII and controls, not the glyphs the local
//              screen shows for them).
//   the layer  make_utf8_line: either or both directions over another line.
//
// Only the upper half of CP437 is taken from UTF-8: a typed character whose CP437 code
// lies below 20h (a smiling face is 01h) would reach the door as a control key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/line.h"

namespace pc {

class Utf8Decoder {
public:
    // Appends the CP437 bytes that `count` more input bytes complete.
    void decode(const std::uint8_t* bytes, std::size_t count, std::string& out);
    // True while a sequence is unfinished (its first bytes were taken, not yet its last).
    bool pending() const { return needed_ > 0; }

private:
    void start(std::uint8_t byte, std::string& out);
    void finish(std::string& out);

    int needed_ = 0;         // continuation bytes still to come
    char32_t value_ = 0;     // the character so far
    char32_t smallest_ = 0;  // below this the sequence was longer than it had to be
};

// Appends the wire form of one CP437 byte: itself below 80h, else its character in UTF-8.
void append_wire_utf8(std::uint8_t c, std::string& out);

std::unique_ptr<Line> make_utf8_line(std::unique_ptr<Line> inner, bool decode_input, bool encode_output);

}  // namespace pc
