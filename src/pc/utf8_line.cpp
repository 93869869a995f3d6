// utf8_line: UTF-8 in and out at the host line, CP437 at the UART.
#include "pc/utf8_line.h"

#include "pc/cp437.h"
#include "pc/line_layer.h"

namespace pc {

namespace {

// Wraps another line and converts its bytes, input and output each switched on separately; a
// direction that is off goes straight to the inner line. Received bytes run through a decoder that
// belongs to the layer, so its state lasts from one receive call to the next. Output is converted
// one byte at a time and needs no decoder.
constexpr std::uint8_t FIRST_HIGH_CODE = 0x80;

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

class Utf8Line final : public LineLayer {
public:
    Utf8Line(std::unique_ptr<Line> inner, bool decode_input, bool encode_output)
        : LineLayer(std::move(inner)), decode_(decode_input), encode_(encode_output)
    {}

    std::size_t receive(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room) override
    {
        if (!decode_) return inner().receive(bytes, errors, room);
        return receive_decoded(bytes, errors, room, [this](const std::uint8_t* raw, std::size_t n, std::string& out) {
            decoder_.decode(raw, n, out);
        });
    }

    std::size_t transmit(const std::uint8_t* bytes, std::size_t count) override
    {
        if (!encode_) return inner().transmit(bytes, count);
        return transmit_encoded(bytes, count, append_wire_utf8);
    }

private:
    bool decode_;
    bool encode_;
    Utf8Decoder decoder_;
};

}  // namespace

void Utf8Decoder::decode(const std::uint8_t* bytes, std::size_t count, std::string& out)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t byte = bytes[i];
        if (needed_ == 0) {
            start(byte, out);
            continue;
        }
        // After C3 0D the C3 is lost, but the carriage return still comes out, because the byte
        // that breaks a sequence is not consumed with it.
        if (!is_continuation(byte)) {
            // The sequence broke off: it is dropped, and this byte starts afresh.
            needed_ = 0;
            start(byte, out);
            continue;
        }
        // Each continuation byte adds six low bits: C3 leaves 3 in value_, then A9 gives (3 << 6)
        // | 29h = E9h, and needed_ reaches 0.
        value_ = (value_ << 6) | (byte & 0x3F);
        if (--needed_ == 0) finish(out);
    }
}

// A byte outside a sequence: ASCII as it is, a lead byte opens a sequence, anything else
// (a stray continuation, C0, C1, F5-FF) is dropped.
void Utf8Decoder::start(std::uint8_t byte, std::string& out)
{
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed_ = 1;
        value_ = byte & 0x1F;
        // The smallest character that needs this length; finish() compares against it.
        smallest_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        needed_ = 2;
        value_ = byte & 0x0F;
        smallest_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        needed_ = 3;
        value_ = byte & 0x07;
        smallest_ = 0x10000;
    }
}

void Utf8Decoder::finish(std::string& out)
{
    bool surrogate = value_ >= 0xD800 && value_ <= 0xDFFF;
    // The lead byte ranges alone do not exclude these: E0 82 A9 yields A9h, below 800h, ED A0 80
    // yields the surrogate D800h, and F4 90 80 80 yields 110000h.
    if (value_ < smallest_ || surrogate || value_ > 0x10FFFF) return;
    int code = unicode_to_cp437(value_);
    if (code >= FIRST_HIGH_CODE) out += static_cast<char>(code);
}

void append_wire_utf8(std::uint8_t c, std::string& out)
{
    if (c < FIRST_HIGH_CODE) out += static_cast<char>(c);
    else append_cp437_utf8(out, c);
}

std::unique_ptr<Line> make_utf8_line(std::unique_ptr<Line> inner, bool decode_input, bool encode_output)
{
    return std::make_unique<Utf8Line>(std::move(inner), decode_input, encode_output);
}

}  // namespace pc
