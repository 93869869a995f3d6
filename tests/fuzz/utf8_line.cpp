// Any bytes from a UTF-8 caller: however they are split between reads (by the decoder's caller,
// or by the room the layer over a host line is given), the door gets the same CP437 bytes,
// never more than came in, and only ASCII or the upper half of CP437; and every
// byte of the door's output that leaves as UTF-8 comes back as itself.
//
// Input: the first byte seeds the split points, the rest is what the caller types.
#include "pc/utf8_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "line_pieces.h"
#include "pc/line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    unsigned seed = data[0];
    const std::uint8_t* typed = data + 1;
    std::size_t n = size - 1;

    pc::Utf8Decoder whole;
    std::string at_once;
    whole.decode(typed, n, at_once);

    pc::Utf8Decoder pieces;
    std::string split;
    for (std::size_t at = 0; at < n;) {
        seed = seed * 1103515245u + 12345u;
        std::size_t piece = 1 + (seed >> 16) % 5;
        if (piece > n - at) piece = n - at;
        pieces.decode(typed + at, piece, split);
        at += piece;
    }
    if (split != at_once || at_once.size() > n) std::abort();
    // ASCII always gets through, whatever surrounds it.
    std::size_t ascii_in = 0, ascii_out = 0;
    for (std::size_t i = 0; i < n; ++i) ascii_in += typed[i] < 0x80;
    for (char c : at_once) ascii_out += static_cast<std::uint8_t>(c) < 0x80;
    if (ascii_in != ascii_out) std::abort();

    // The layer gives the same bytes however little room each read has.
    auto scripted = std::make_unique<pc::ScriptedLine>();
    pc::ScriptedLine& host = *scripted;
    std::unique_ptr<pc::Line> line = pc::make_utf8_line(std::move(scripted), true, false);
    host.inject(std::string_view(reinterpret_cast<const char*>(typed), n));
    std::string received = fuzz::receive_in_pieces(*line, host, seed);
    if (received != at_once) std::abort();
    line->release();

    std::string wire;
    for (std::size_t i = 0; i < n; ++i) pc::append_wire_utf8(typed[i], wire);
    pc::Utf8Decoder back;
    std::string round;
    back.decode(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size(), round);
    if (round != std::string(reinterpret_cast<const char*>(typed), n) || back.pending()) std::abort();
    return 0;
}
