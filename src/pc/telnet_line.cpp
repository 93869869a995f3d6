// telnet_line: the telnet protocol between a raw connection and the UART.
#include "pc/telnet_line.h"

#include <cstring>

#include "pc/line_layer.h"

namespace pc {

namespace {

constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
constexpr std::uint8_t NUL = 0;

// The options the door takes on: for its own side, and for the peer's.
bool wanted_for_us(std::uint8_t option)
{
    return option == TELNET_BINARY || option == TELNET_ECHO || option == TELNET_SGA;
}
bool wanted_for_him(std::uint8_t option) { return option == TELNET_BINARY || option == TELNET_SGA; }

void put_command(std::string& out, std::uint8_t verb, std::uint8_t option)
{
    out += static_cast<char>(TELNET_IAC);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

class TelnetLine final : public LineLayer {
public:
    explicit TelnetLine(std::unique_ptr<Line> inner) : LineLayer(std::move(inner))
    {
        std::string offers;
        decoder_.offer(offers);
        owe(offers);
    }

    std::size_t receive(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room) override
    {
        pay_owed();
        return receive_decoded(bytes, errors, room, [this](const std::uint8_t* raw, std::size_t n, std::string& data) {
            answers_.clear();
            decoder_.decode(raw, n, data, answers_);
            if (answers_.empty()) return;
            owe(answers_);
            pay_owed();
        });
    }

    std::size_t transmit(const std::uint8_t* bytes, std::size_t count) override
    {
        return transmit_encoded(bytes, count, append_wire_telnet);
    }

private:
    TelnetDecoder decoder_;
    std::string answers_;
};

}  // namespace

// A subnegotiation is taken out whole, however long: its bytes up to the IAC that may end it
// are skipped at once, and none is kept (the door needs nothing a peer says in one).
void TelnetDecoder::decode(const std::uint8_t* bytes, std::size_t count, std::string& data, std::string& answers)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (mode_ == Mode::SUB) {
            const void* iac = std::memchr(bytes + i, TELNET_IAC, count - i);
            if (!iac) return;
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(iac) - bytes);
        }
        std::uint8_t byte = bytes[i];
        switch (mode_) {
        case Mode::DATA:
        case Mode::AFTER_CR: data_byte(byte, data); break;
        case Mode::COMMAND:
            command_byte(byte);
            if (mode_ == Mode::DATA && byte == TELNET_IAC) data += static_cast<char>(TELNET_IAC);
            break;
        case Mode::OPTION:
            negotiate(verb_, byte, answers);
            mode_ = Mode::DATA;
            break;
        case Mode::SUB:
            mode_ = Mode::SUB_COMMAND;  // the byte is the IAC found above
            break;
        case Mode::SUB_COMMAND:
            if (byte == TELNET_SE) {
                mode_ = Mode::DATA;
            } else if (byte == TELNET_IAC) {
                mode_ = Mode::SUB;  // an escaped FFh inside the subnegotiation
            } else {
                // IAC and something else: the subnegotiation was cut short; the byte is
                // a command of its own.
                mode_ = Mode::COMMAND;
                command_byte(byte);
            }
            break;
        }
    }
}

// Plain data. A CR is handed on at once (the door must not wait for the next byte to see
// Enter); the NUL or LF that follows it in the telnet form of Enter is dropped.
void TelnetDecoder::data_byte(std::uint8_t byte, std::string& data)
{
    bool after_cr = mode_ == Mode::AFTER_CR;
    mode_ = Mode::DATA;
    if (byte == TELNET_IAC) {
        mode_ = Mode::COMMAND;
        return;
    }
    if (after_cr && (byte == NUL || byte == LF)) return;
    data += static_cast<char>(byte);
    if (byte == CR) mode_ = Mode::AFTER_CR;
}

// The byte after IAC. IAC IAC is the data byte FFh (the caller of this adds it); the
// four verbs wait for their option; SB opens a subnegotiation; every other command (NOP,
// GA, AYT, BRK, IP ...) has nothing to do with a door and is dropped.
void TelnetDecoder::command_byte(std::uint8_t byte)
{
    switch (byte) {
    case TELNET_WILL:
    case TELNET_WONT:
    case TELNET_DO:
    case TELNET_DONT:
        verb_ = byte;
        mode_ = Mode::OPTION;
        break;
    case TELNET_SB: mode_ = Mode::SUB; break;
    default: mode_ = Mode::DATA; break;
    }
}

// One request of the peer. DO and DONT are about the door's side, WILL and WONT about the
// peer's. Agreeing to what the door asked for, or to what is in force, needs no answer.
void TelnetDecoder::negotiate(std::uint8_t verb, std::uint8_t option, std::string& answers)
{
    bool about_us = verb == TELNET_DO || verb == TELNET_DONT;
    bool enable = verb == TELNET_DO || verb == TELNET_WILL;
    State& state = about_us ? us_[option] : him_[option];
    bool wanted = about_us ? wanted_for_us(option) : wanted_for_him(option);
    std::uint8_t yes = about_us ? TELNET_WILL : TELNET_DO;
    std::uint8_t no = about_us ? TELNET_WONT : TELNET_DONT;
    if (enable) {
        if (state == State::YES) return;
        if (wanted) {
            if (state == State::NO) put_command(answers, yes, option);
            state = State::YES;
        } else {
            put_command(answers, no, option);
            state = State::NO;
        }
    } else {
        if (state == State::YES) put_command(answers, no, option);
        state = State::NO;
    }
}

void TelnetDecoder::ask(std::uint8_t verb, std::uint8_t option, std::string& answers)
{
    put_command(answers, verb, option);
    (verb == TELNET_WILL ? us_ : him_)[option] = State::ASKED;
}

void TelnetDecoder::offer(std::string& answers)
{
    ask(TELNET_WILL, TELNET_ECHO, answers);
    ask(TELNET_WILL, TELNET_SGA, answers);
    ask(TELNET_WILL, TELNET_BINARY, answers);
    ask(TELNET_DO, TELNET_SGA, answers);
    ask(TELNET_DO, TELNET_BINARY, answers);
}

void append_wire_telnet(std::uint8_t byte, std::string& out)
{
    out += static_cast<char>(byte);
    if (byte == TELNET_IAC) out += static_cast<char>(TELNET_IAC);
}

std::unique_ptr<Line> make_telnet_line(std::unique_ptr<Line> inner)
{
    return std::make_unique<TelnetLine>(std::move(inner));
}

}  // namespace pc
