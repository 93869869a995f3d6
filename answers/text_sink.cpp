// text_sink: fwrite in pieces of about a megabyte.
#include "answers/text_sink.h"

namespace answers {

void Sink::write(std::string_view bytes)
{
    // Nothing resets failed_, so one short write anywhere makes finish() return false. Callers
    // check file_ first.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void Sink::write_held()
{
    write(text_);
    text_.clear();
}

void Sink::spill()
{
    if (file_ && text_.size() >= SPILL_AT) write_held();
}

void Sink::put(std::string_view bytes)
{
    if (!file_ || bytes.size() < WRITE_AS_IT_IS) {
        text_ += bytes;
        spill();
        return;
    }
    // What is held goes first, even when it is small, or the large piece would overtake text put
    // before it.
    write_held();
    write(bytes);
}

bool Sink::finish()
{
    if (!file_) return true;
    write_held();
    if (std::fflush(file_) != 0) failed_ = true;
    return !failed_;
}

}  // namespace answers
