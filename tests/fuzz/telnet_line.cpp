// Any bytes from a telnet peer: however the input is split between reads, the door gets the
// same data and the peer the same answers, every answer is a whole negotiation command, and
// data that the door sends comes back out of the decoder as it went in; the layer over a host
// gives the decoder's data however little room each read has, and, when the host takes its
// output in odd pieces, never loses or reorders a byte.
//
// Input: the first byte seeds the split points, the rest is what the peer sends.
#include "pc/telnet_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "line_pieces.h"
#include "pc/line.h"

namespace {

constexpr std::size_t MAX_OUTPUT = 64;

struct Decoded {
    std::string data, answers;
};

Decoded decode_in_pieces(const std::uint8_t* bytes, std::size_t size, unsigned seed)
{
    pc::TelnetDecoder decoder;
    Decoded d;
    std::size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        std::size_t piece = 1 + (seed >> 16) % 7;
        if (piece > size - at) piece = size - at;
        decoder.decode(bytes + at, piece, d.data, d.answers);
        at += piece;
    }
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    unsigned seed = data[0];
    const std::uint8_t* peer = data + 1;
    std::size_t n = size - 1;

    Decoded whole = decode_in_pieces(peer, n, 0);
    pc::TelnetDecoder one_go;
    Decoded single;
    one_go.decode(peer, n, single.data, single.answers);
    Decoded pieces = decode_in_pieces(peer, n, seed);
    if (whole.data != single.data || pieces.data != single.data) std::abort();
    if (whole.answers != single.answers || pieces.answers != single.answers) std::abort();
    if (single.data.size() > n) std::abort();
    if (single.answers.size() % 3 != 0) std::abort();
    for (std::size_t i = 0; i < single.answers.size(); i += 3) {
        auto verb = static_cast<std::uint8_t>(single.answers[i + 1]);
        if (static_cast<std::uint8_t>(single.answers[i]) != pc::TELNET_IAC || verb < pc::TELNET_WILL) std::abort();
    }

    // The door's data on the wire and back: the same bytes, but for the NUL or LF that
    // follows a CR (the telnet form of Enter, which the decoder takes as the CR alone).
    std::string sent, expected;
    for (std::size_t i = 0; i < n; ++i) {
        bool after_cr = !expected.empty() && expected.back() == '\r';
        if (after_cr && (peer[i] == 0 || peer[i] == '\n')) continue;
        expected += static_cast<char>(peer[i]);
        pc::append_wire_telnet(peer[i], sent);
    }
    pc::TelnetDecoder back;
    Decoded round;
    back.decode(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size(), round.data, round.answers);
    if (round.data != expected || !round.answers.empty()) std::abort();

    // The layer: input taken in the UART's room at a time gives the decoder's data, and output
    // taken a few bytes at a time arrives whole and in order.
    auto scripted = std::make_unique<pc::ScriptedLine>();
    pc::ScriptedLine& host = *scripted;
    std::unique_ptr<pc::Line> line = pc::make_telnet_line(std::move(scripted));
    host.inject(std::string_view(reinterpret_cast<const char*>(peer), n));
    std::string received = fuzz::receive_in_pieces(*line, host, seed);
    if (received != single.data) std::abort();
    line->transmit(peer, 0);  // the offers and answers still owed go out
    host.take_sent();
    // Each transmit encodes all that is left: a few dozen bytes show every way of cutting.
    std::size_t out = n < MAX_OUTPUT ? n : MAX_OUTPUT;
    std::size_t at = 0;
    for (int round_trip = 0; at < out && round_trip < 100000; ++round_trip) {
        seed = seed * 1103515245u + 12345u;
        host.set_accept_limit(static_cast<long>((seed >> 16) % 4));
        at += line->transmit(peer + at, out - at);
    }
    host.set_accept_limit(-1);
    line->transmit(peer, 0);
    std::string wire;
    for (std::size_t i = 0; i < out; ++i) pc::append_wire_telnet(peer[i], wire);
    const std::string& got = host.sent();
    if (at != out || got != wire) std::abort();
    line->release();
    return 0;
}
