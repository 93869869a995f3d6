// BoundedString<N>: the kit's string. A length byte and up to N 8-bit characters (CP437),
// N at most 255. Every assignment and every append truncates silently to the capacity:
// strings never fail. The byte after the last character is always 0, and so is every byte
// of a cleared string, which some callers rely on (the word taken by next_token).
//
// Positions inside the kit's algorithms count from 1; the accessors here count from 0
// (operator[]) unless the name says otherwise (at1). Convert where a 1-based step of the kit
// meets them, and say so there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
class BoundedString {
    static_assert(N >= 1 && N <= 255, "a BoundedString holds 1 to 255 characters");

public:
    static constexpr std::size_t capacity = N;

    BoundedString() { clear(); }
    BoundedString(const char* s) { assign(std::string_view(s ? s : "")); }
    BoundedString(std::string_view s) { assign(s); }
    BoundedString(const std::string& s) { assign(std::string_view(s)); }
    template <std::size_t M>
    BoundedString(const BoundedString<M>& other)
    {
        assign(other.view());
    }

    BoundedString& operator=(std::string_view s)
    {
        assign(s);
        return *this;
    }
    BoundedString& operator=(const char* s)
    {
        assign(std::string_view(s ? s : ""));
        return *this;
    }
    BoundedString& operator=(const std::string& s)
    {
        assign(std::string_view(s));
        return *this;
    }
    template <std::size_t M>
    BoundedString& operator=(const BoundedString<M>& other)
    {
        assign(other.view());
        return *this;
    }

    // Whole-string operations.
    void clear()
    {
        std::memset(data_, 0, sizeof data_);
        len_ = 0;
    }
    void assign(std::string_view s)
    {
        // s may alias our own buffer (s = s.substr(...)): move, then terminate.
        std::size_t n = std::min(s.size(), N);
        if (n) std::memmove(data_, s.data(), n);  // an empty view may have no data at all
        len_ = static_cast<std::uint8_t>(n);
        data_[n] = 0;
    }
    void assign(char c, std::size_t count) { assign(std::string(std::min(count, N), c)); }

    // Size.
    std::size_t length() const { return len_; }
    std::size_t size() const { return len_; }
    bool empty() const { return len_ == 0; }
    bool full() const { return len_ == N; }
    // Sets the length byte as a DOS program would (characters beyond the old end keep whatever
    // bytes they held); cut to the capacity.
    void set_length(std::size_t n)
    {
        len_ = static_cast<std::uint8_t>(std::min(n, N));
        data_[len_] = 0;
    }

    // Characters. operator[] counts from 0 and does not check; at1 counts from 1, as the
    // kit's algorithms do, and answers 0 for a position outside the string; front and back
    // answer 0 for an empty string.
    char& operator[](std::size_t i) { return data_[i]; }
    char operator[](std::size_t i) const { return data_[i]; }
    char at1(std::size_t pos) const { return (pos >= 1 && pos <= len_) ? data_[pos - 1] : '\0'; }
    std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(data_[i]); }
    char front() const { return len_ ? data_[0] : '\0'; }
    char back() const { return len_ ? data_[len_ - 1] : '\0'; }

    const char* data() const { return data_; }
    char* data() { return data_; }
    const char* c_str() const { return data_; }
    // The length byte never exceeds N; saying so lets the compiler see every copy stays in bounds.
    std::string_view view() const { return std::string_view(data_, std::min<std::size_t>(len_, N)); }
    std::string str() const { return std::string(data_, len_); }
    operator std::string_view() const { return view(); }

    // Appending (truncating at the capacity).
    BoundedString& append(std::string_view s)
    {
        std::size_t room = N - len_;
        std::size_t n = std::min(s.size(), room);
        if (n) std::memmove(data_ + len_, s.data(), n);
        len_ = static_cast<std::uint8_t>(len_ + n);
        data_[len_] = 0;
        return *this;
    }
    BoundedString& append(char c)
    {
        if (len_ < N) {
            data_[len_++] = c;
            data_[len_] = 0;
        }
        return *this;
    }
    BoundedString& operator+=(std::string_view s) { return append(s); }
    BoundedString& operator+=(const char* s) { return append(std::string_view(s)); }
    BoundedString& operator+=(char c) { return append(c); }
    template <std::size_t M>
    BoundedString& operator+=(const BoundedString<M>& s)
    {
        return append(s.view());
    }

    // Editing, counting from 0 (clamped to the string).
    void erase(std::size_t from, std::size_t count = std::string_view::npos)
    {
        if (from >= len_) return;
        std::size_t n = std::min(count, static_cast<std::size_t>(len_) - from);
        std::memmove(data_ + from, data_ + from + n, len_ - from - n);
        set_length(len_ - n);
    }
    void insert(std::size_t at, std::string_view s)
    {
        at = std::min(at, static_cast<std::size_t>(len_));
        std::string t(view().substr(0, at));
        t.append(s);
        t.append(view().substr(at));
        assign(t);
    }
    void pop_back()
    {
        if (len_) set_length(len_ - 1);
    }
    std::string_view substr(std::size_t from, std::size_t count = std::string_view::npos) const
    {
        if (from >= len_) return {};
        return view().substr(from, count);
    }
    // Offset (from 0) of the first occurrence, or npos.
    std::size_t find(std::string_view s, std::size_t from = 0) const { return view().find(s, from); }
    std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }
    bool starts_with(std::string_view s) const { return view().starts_with(s); }

    friend bool operator==(const BoundedString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const BoundedString& a, const char* b) { return a.view() == std::string_view(b); }
    template <std::size_t M>
    friend bool operator==(const BoundedString& a, const BoundedString<M>& b)
    {
        return a.view() == b.view();
    }

private:
    std::uint8_t len_ = 0;
    char data_[N + 1];
};

// Concatenation yields a full-capacity string, cut at 255 whatever the capacities of its parts.
template <std::size_t N>
BoundedString<255> operator+(const BoundedString<N>& a, std::string_view b)
{
    BoundedString<255> r(a.view());
    r.append(b);
    return r;
}
template <std::size_t N>
BoundedString<255> operator+(std::string_view a, const BoundedString<N>& b)
{
    BoundedString<255> r(a);
    r.append(b.view());
    return r;
}
template <std::size_t N, std::size_t M>
BoundedString<255> operator+(const BoundedString<N>& a, const BoundedString<M>& b)
{
    BoundedString<255> r(a.view());
    r.append(b.view());
    return r;
}

using String255 = BoundedString<255>;
