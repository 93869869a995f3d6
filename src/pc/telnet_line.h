// telnet_line: a raw telnet connection as the caller's line (a socket a BBS hands over).
//
//   input .... TelnetDecoder: a state machine over the incoming bytes. Commands and
//              option negotiation (IAC ...) and subnegotiations (IAC SB ... IAC SE, of any
//              length, none of it kept) are taken out, an escaped IAC IAC is the data byte
//              FFh, and CR NUL and CR LF are the one CR the caller's Enter key sent. No byte
//              of a command ever reaches the door (a lone FFh there would pause its output).
//   answers .. the decoder answers negotiation as the door needs it: it will do binary
//              and suppress-go-ahead, it will echo (the door echoes what is typed), and it
//              asks the peer for binary and suppress-go-ahead; every other option is
//              refused. A request for what is already in force is not answered, so two
//              ends never answer each other for ever.
//   output ... append_wire_telnet: a data byte FFh goes out as IAC IAC.
//   the layer  make_telnet_line: offers its options when the line opens.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/line.h"

namespace pc {

// Telnet command bytes.
constexpr std::uint8_t TELNET_SE = 240;  // end of subnegotiation
constexpr std::uint8_t TELNET_NOP = 241;
constexpr std::uint8_t TELNET_GA = 249;  // go ahead
constexpr std::uint8_t TELNET_SB = 250;  // subnegotiation begins
constexpr std::uint8_t TELNET_WILL = 251;
constexpr std::uint8_t TELNET_WONT = 252;
constexpr std::uint8_t TELNET_DO = 253;
constexpr std::uint8_t TELNET_DONT = 254;
constexpr std::uint8_t TELNET_IAC = 255;  // interpret as command
// Options.
constexpr std::uint8_t TELNET_BINARY = 0;
constexpr std::uint8_t TELNET_ECHO = 1;
constexpr std::uint8_t TELNET_SGA = 3;  // suppress go-ahead

class TelnetDecoder {
public:
    // Appends the data bytes that `count` more input bytes hold to `data`, and the
    // negotiation answers they call for to `answers`.
    void decode(const std::uint8_t* bytes, std::size_t count, std::string& data, std::string& answers);
    // The door's own offers at the start of the connection (marked as asked, so the
    // peer's agreement is not answered again).
    void offer(std::string& answers);
    // Whether an option is in force on the door's side ("us": WILL) or the peer's ("him": DO).
    bool ours(std::uint8_t option) const { return us_[option] == State::YES; }
    bool theirs(std::uint8_t option) const { return him_[option] == State::YES; }

private:
    enum class Mode : std::uint8_t { DATA, AFTER_CR, COMMAND, OPTION, SUB, SUB_COMMAND };
    enum class State : std::uint8_t { NO, YES, ASKED };

    void data_byte(std::uint8_t byte, std::string& data);
    void command_byte(std::uint8_t byte);
    void negotiate(std::uint8_t verb, std::uint8_t option, std::string& answers);
    void ask(std::uint8_t verb, std::uint8_t option, std::string& answers);

    Mode mode_ = Mode::DATA;
    std::uint8_t verb_ = 0;
    std::array<State, 256> us_{};
    std::array<State, 256> him_{};
};

// Appends the wire form of one data byte: FFh doubled, everything else as it is.
void append_wire_telnet(std::uint8_t byte, std::string& out);

std::unique_ptr<Line> make_telnet_line(std::unique_ptr<Line> inner);

}  // namespace pc
