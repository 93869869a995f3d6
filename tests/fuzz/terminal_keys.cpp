// Arbitrary bytes from the sysop's terminal through the key decoder, whole and cut into
// reads at arbitrary points.
//
// Input: one control byte, then the bytes. Control bit 0: the VT220 forms instead of
// xterm's; bits 1-7: the length of each read less one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/keyboard.h"

namespace {

void collect(std::uint16_t key, void* context) { static_cast<std::u16string*>(context)->push_back(key); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::uint8_t control = data[0];
    pc::KeyForms forms = (control & 1) ? pc::KeyForms::VT220 : pc::KeyForms::XTERM;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    std::u16string whole = pc::decode_terminal_keys(bytes, forms);

    // Where a read ends makes no difference: a key cut in two is held until its rest comes.
    std::u16string pieces;
    pc::KeyDecoder decoder(forms);
    std::size_t piece = static_cast<std::size_t>(control >> 1) + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        decoder.feed(bytes.substr(at, std::min(piece, bytes.size() - at)), collect, &pieces);
    decoder.expire(collect, &pieces);
    if (pieces != whole || decoder.holding()) __builtin_trap();

    // Every key is a character or an extended key (character 0, a scan code), and no
    // more keys come out than bytes went in.
    if (whole.size() > bytes.size()) __builtin_trap();
    for (std::uint16_t key : whole)
        if (key > 0xFF && (key & 0xFF) != 0) __builtin_trap();
    return 0;
}
