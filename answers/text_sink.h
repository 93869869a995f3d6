// text_sink: output built in memory and handed to a file in large pieces, so that a large
// export costs few system calls and a test can take the whole text instead.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace answers {

// The output is handed on in pieces of about this size.
constexpr std::size_t SPILL_AT = 1 << 20;
// A piece put of this size or more goes to the file as it is, not copied after what is held.
constexpr std::size_t WRITE_AS_IT_IS = 1 << 16;

class Sink {
public:
    // Writes to `file`; with none, everything stays in text().
    explicit Sink(std::FILE* file = nullptr) : file_(file) {}

    std::string& text() { return text_; }
    const std::string& text() const { return text_; }
    // Hands `bytes` on after what is held; a large piece (WRITE_AS_IT_IS) goes to the file at
    // once, after what was held.
    void put(std::string_view bytes);
    // Hands what is held to the file once it is large; called between records.
    void spill();
    // Hands the rest over and flushes. False when any write failed.
    bool finish();

private:
    // fwrite, a failure remembered.
    void write(std::string_view bytes);
    void write_held();

    std::FILE* file_;
    std::string text_;
    bool failed_ = false;
};

}  // namespace answers
