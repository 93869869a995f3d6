// State of the DOS-call layer and the fatal path, and the text stream record (text_file.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/util/bounded_string.h"

struct DosState {                       // dos_files.cpp
    std::int16_t retry_count = 5;       // attempts of dos_open and dos_read (RETRY_COUNT)
    BoundedString<64> dos_file_name;    // the latest name given to a call or to assign_text
    BoundedString<64> handle_names[9];  // handles 2 to 10: the name each was opened under
    std::uint16_t last_dos_error = 0;   // DOS error code of the latest call, 0 for success
    bool short_write = false;           // the latest write wrote fewer bytes than asked
    std::int32_t dos_position = 0;      // position left by the latest seek, -1 after a failure
};

// append is asked for by text_append and becomes output once the stream is open.
enum class TextMode : std::uint8_t { closed, input, output, append };

struct TextFile;
// A slot returns an I/O result: 0 for success, otherwise a DOS error code (or the runtime
// error number the standard layer reports).
using TextFunc = std::int16_t (*)(TextFile&);

constexpr std::size_t TEXT_OWN_BUFFER = 128;

struct TextFile {
    std::int16_t handle = -1;  // the DOS handle; -1 while not open
    TextMode mode = TextMode::closed;
    std::uint16_t buf_size = TEXT_OWN_BUFFER;
    // Input: the next byte to read and the end of the bytes filled. Output: the bytes waiting.
    std::uint16_t buf_pos = 0;
    std::uint16_t buf_end = 0;
    std::uint8_t* buf_ptr = nullptr;  // a buffer installed by the user; null: own_buffer
    TextFunc open_func = nullptr;     // set by assign_text; installs the other three
    TextFunc inout_func = nullptr;    // fills the buffer (input) or drains it (output)
    TextFunc flush_func = nullptr;    // called after every write
    TextFunc close_func = nullptr;
    std::uint8_t own_buffer[TEXT_OWN_BUFFER] = {};
    char name[80] = {};  // up to 64 characters, zero-terminated

    // The disk driver's writing. A write that fails or comes up short fails the stream: it
    // writes nothing more, and every later write and the close answer IO_DISK_WRITE_ERROR.
    bool write_failed = false;
    bool draining = false;  // a write is under way (diagnostics about it go elsewhere)
    // A stream opened with text_append_record: where the record began, the file's size then
    // and the bytes between the two (an end-of-file mark and what followed it in the last
    // block), so that a failed write can put the file back as it was.
    bool whole_record = false;
    std::int32_t record_start = 0;
    std::int32_t record_end = 0;
    std::uint8_t record_tail[TEXT_OWN_BUFFER] = {};
};

using ExitHandler = void (*)();

struct FatalState {  // fatal.cpp
    // The exit chain of the machine takes each procedure off before running it, which does what
    // putting the previous handler back did; nothing is chained by hand, so this stays null.
    ExitHandler previous_exit_handler = nullptr;
    bool exit_handler_installed = false;  // the kit's exit handler is still on the exit chain
    // The run-time error address, as the language runtime keeps it: set by a run-time error,
    // read and cleared by the kit's exit handler.
    bool error_addr_set = false;
    std::uint16_t error_code = 0;
    std::uint16_t error_segment = 0;
    std::uint16_t error_offset = 0;
    bool in_fatal_exit = false;        // a second fatal error on the way out ends the run at once
    std::int32_t exit_started_ms = 0;  // ms_now() when the fatal path began: its waits end 15 s on
};
