// line_scripted: the test line. A queue of bytes "typed" by the far end, a record of
// what was sent, and modem lines the test drives.
#include <algorithm>

#include "pc/clock.h"
#include "pc/line.h"

namespace pc {

void ScriptedLine::inject(std::string_view bytes)
{
    input_.append(bytes);
    // One zero per byte keeps input_errors_ index for index with input_, as receive needs.
    input_errors_.insert(input_errors_.end(), bytes.size(), 0);
}

void ScriptedLine::inject_error(std::uint8_t byte, std::uint8_t errors)
{
    input_.push_back(static_cast<char>(byte));
    input_errors_.push_back(errors);
}

std::size_t ScriptedLine::pending_input() const { return input_.size() - input_pos_; }

std::string ScriptedLine::take_sent()
{
    std::string out;
    out.swap(sent_);
    return out;
}

std::size_t ScriptedLine::receive(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room)
{
    if (receive_gone_) return 0;
    std::size_t n = std::min(room, pending_input());
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(input_[input_pos_ + i]);
        errors[i] = input_errors_[input_pos_ + i];
    }
    input_pos_ += n;
    // Both lists and the position are reset together once drained; until then the bytes already
    // read stay before input_pos_.
    if (input_pos_ == input_.size()) {
        input_.clear();
        input_errors_.clear();
        input_pos_ = 0;
    }
    return n;
}

std::size_t ScriptedLine::transmit(const std::uint8_t* bytes, std::size_t count)
{
    // A gone line counts every byte as taken but records none.
    if (transmit_gone_) return count;
    std::size_t n = count;
    // A limit of zero or more is a budget over several calls, a negative one is no limit: with 5
    // left, 8 bytes offered give 5 taken, then 0.
    if (accept_limit_ >= 0) {
        n = std::min(n, static_cast<std::size_t>(accept_limit_));
        accept_limit_ -= static_cast<long>(n);
    }
    if (n == 0) return 0;
    std::string_view chunk(reinterpret_cast<const char*>(bytes), n);
    sent_.append(chunk);
    ++write_calls_;
    // Called last, so the responder finds the chunk already in sent_; chunk views the caller's
    // bytes, so take_sent does not disturb it.
    if (responder_) responder_(*this, chunk);
    return n;
}

void ScriptedLine::set_modem_control(std::uint8_t lines)
{
    std::uint8_t now = lines & (LINE_DTR | LINE_RTS);
    if (now == control_) return;
    control_ = now;
    changes_.push_back({ms_since_midnight(), now});
}

}  // namespace pc
