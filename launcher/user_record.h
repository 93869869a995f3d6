// user_record: the caller's 400-byte USERS record, as the door reads it, made from what the
// BBS told (a BBS of today keeps no such file; the launcher gives the door one of a single
// record for each call). Its layout: formats/users_record.h.
#pragma once

#include <cstddef>
#include <string>

#include "caller.h"
#include "formats/users_record.h"

namespace launcher {

constexpr std::size_t USER_RECORD_SIZE = formats::users_record::SIZE;
constexpr int USER_RECORD_MAX_LEVEL = 255;  // the stored security level is one unsigned byte

// The record for the caller. A level outside 0-255 is stored as the nearest the byte holds.
std::string make_user_record(const Caller& caller);
// The stored level of a record.
int user_record_level(const std::string& record);
// Reads record `index` (from 0) of the USERS file at `path`. Answers "" or "path: what is
// wrong" (a file too short for it: "record N is gone").
std::string read_user_record(const std::string& path, long index, std::string& record);

}  // namespace launcher
