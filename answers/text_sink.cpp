// text_sink: fwrite in pieces of about a megabyte.
#include "answers/text_sink.h"

namespace answers {

void Sink::spill()
{
    if (!file_ || text_.size() < SPILL_AT) return;
    if (std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size()) failed_ = true;
    text_.clear();
}

void Sink::put(std::string_view bytes)
{
    if (!file_ || bytes.size() < SPILL_AT) {
        text_ += bytes;
        spill();
        return;
    }
    if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size()) failed_ = true;
    text_.clear();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

bool Sink::finish()
{
    if (!file_) return true;
    if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size()) failed_ = true;
    text_.clear();
    if (std::fflush(file_) != 0) failed_ = true;
    return !failed_;
}

}  // namespace answers
