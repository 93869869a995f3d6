// line_layer: a Line that stands in front of another and changes the bytes on their way,
// the base of the utf8 and telnet layers. Everything but the bytes (modem lines,
// descriptors, hang-ups, release) passes straight to the line beneath.
//
// Input that a layer decodes (telnet commands taken out, UTF-8 made CP437) may come to nothing
// for a while: a long subnegotiation, a character split between reads, characters dropped.
// The layer then reads on until data comes of it or the line has nothing more, so that the
// UART never takes a read of nothing for a quiet line.
//
// Output that a layer makes longer (a byte that becomes two or three on the wire) may be
// taken only in part by a busy host: the rest is owed and goes out first the next time,
// so a byte is either wholly on the wire or not yet taken. A layer may owe bytes of its
// own as well (a telnet answer); they go out in the same order, before later output.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/line.h"

namespace pc {

class LineLayer : public Line {
public:
    explicit LineLayer(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}

    std::uint8_t modem_status() override { return inner_->modem_status(); }
    void set_modem_control(std::uint8_t lines) override { inner_->set_modem_control(lines); }
    std::uint8_t initial_modem_control() const override { return inner_->initial_modem_control(); }
    int input_fd() const override { return inner_->input_fd(); }
    int output_fd() const override { return inner_->output_fd(); }
    void poll_result(short revents) override { inner_->poll_result(revents); }
    void release() override;
    bool uses_stdio() const override { return inner_->uses_stdio(); }
    bool receive_gone() const override { return inner_->receive_gone(); }
    bool transmit_gone() const override { return inner_->transmit_gone(); }
    int write_calls() const override { return inner_->write_calls(); }
    bool has_modem() const override { return inner_->has_modem(); }
    bool changes_unannounced() const override { return inner_->changes_unannounced(); }
    void hang_up_by_host() override
    {
        hung_up_by_host_ = true;
        inner_->hang_up_by_host();
    }

    Line& inner() { return *inner_; }

protected:
    // Input through `decode` (raw bytes and their count in, data bytes appended to the string),
    // which never makes more data bytes than it reads, so reads of at most `room` raw bytes
    // always fit: they go on until data comes of one, the line has nothing more, or
    // MAX_DECODED_READ raw bytes came to nothing (a peer that sends nothing but commands
    // cannot hold the door; the rest is read at the next call). Answers the data bytes.
    template <typename Decode>
    std::size_t receive_decoded(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room, Decode decode);
    // Output in the wire form that `encode` gives each byte (it appends one byte's form to
    // the string): whatever is owed goes first; answers how many of the bytes were taken.
    template <typename Encode>
    std::size_t transmit_encoded(const std::uint8_t* bytes, std::size_t count, Encode encode);
    // Queues bytes to go out before any later output (at most MAX_OWED are kept).
    void owe(std::string_view bytes);
    // Sends what is owed, as far as the host takes it now; true when nothing is left.
    bool pay_owed();

    static constexpr std::size_t MAX_OWED = 4096;
    static constexpr std::size_t RAW_READ = 256;
    static constexpr std::size_t MAX_DECODED_READ = 65536;

private:
    std::unique_ptr<Line> inner_;
    std::string owed_;
    std::string received_;           // scratch: one receive's data bytes
    std::string wire_;               // scratch: one transmit's wire form
    std::vector<std::size_t> ends_;  // scratch: where each byte's form ends in wire_
};

template <typename Decode>
std::size_t LineLayer::receive_decoded(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room, Decode decode)
{
    std::uint8_t raw[RAW_READ], raw_errors[RAW_READ];
    std::size_t want = room < RAW_READ ? room : RAW_READ;
    received_.clear();
    for (std::size_t read = 0; received_.empty() && read < MAX_DECODED_READ;) {
        std::size_t n = inner_->receive(raw, raw_errors, want);
        if (n == 0) break;
        read += n;
        decode(raw, n, received_);
    }
    std::memcpy(bytes, received_.data(), received_.size());
    std::memset(errors, 0, received_.size());
    return received_.size();
}

template <typename Encode>
std::size_t LineLayer::transmit_encoded(const std::uint8_t* bytes, std::size_t count, Encode encode)
{
    if (!pay_owed()) return inner_->transmit_gone() ? count : 0;
    wire_.clear();
    ends_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        encode(bytes[i], wire_);
        ends_.push_back(wire_.size());
    }
    std::size_t sent = inner_->transmit(reinterpret_cast<const std::uint8_t*>(wire_.data()), wire_.size());
    if (sent >= wire_.size()) return count;
    // The bytes whose whole form left are taken; the one cut short is taken as well, and
    // the rest of its form is owed.
    std::size_t taken = 0;
    while (taken < count && ends_[taken] <= sent) ++taken;
    if (taken < count && (taken == 0 ? 0 : ends_[taken - 1]) < sent) {
        owed_.append(wire_, sent, ends_[taken] - sent);
        ++taken;
    }
    return taken;
}

}  // namespace pc
