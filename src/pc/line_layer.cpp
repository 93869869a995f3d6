// line_layer: what a layer owes the wire, and its end.
#include "pc/line_layer.h"

#include <poll.h>
#include <time.h>

namespace pc {

namespace {

// How long the end of the run waits for a busy host to take what a layer still owes.
constexpr int RELEASE_WAIT_MS = 500;

long long monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

void LineLayer::owe(std::string_view bytes)
{
    if (owed_.size() + bytes.size() > MAX_OWED) return;  // a peer that never reads loses answers
    owed_.append(bytes);
}

bool LineLayer::pay_owed()
{
    if (owed_.empty()) return true;
    std::size_t sent = inner_->transmit(reinterpret_cast<const std::uint8_t*>(owed_.data()), owed_.size());
    owed_.erase(0, sent);
    return owed_.empty();
}

void LineLayer::release()
{
    long long deadline = monotonic_ms() + RELEASE_WAIT_MS;
    while (!pay_owed() && !inner_->transmit_gone()) {
        long long left = deadline - monotonic_ms();
        int fd = inner_->output_fd();
        if (left <= 0 || fd < 0) break;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left));
    }
    inner_->release();
}

}  // namespace pc
