// board_users: the board's own USERS file (users = board, PCBOARD.DAT line 29), for a BBS of
// today that reads nothing back (ENiGMA½, Mystic, WWIV): the caller's record lies at the
// BBS's user number and stays there from call to call, so a level the door raised stays
// raised and the caller is upgraded once. The file needs no preparing: a number's record is
// made from the drop file the first time it calls (blank records fill the numbers before it
// that have not called yet), and the file itself the first time anyone does. A record that
// holds another caller's name is that caller's, whose number the BBS has given to someone new
// (a deleted user's, used again): it is made anew too, so that the new caller neither takes
// the old one's level nor misses the upgrade the questionnaire earns.
#pragma once

#include <string>

#include "caller.h"

namespace launcher {

constexpr int MAX_USER_NUMBER = 32767;  // the door keeps the user number in 16 signed bits

struct BoardRecord {
    std::string path;      // the USERS file on the host
    long index = 0;        // the caller's record in it, from 0
    std::string made;      // the record to put there when it is still missing; "" when it is there
    std::string replaced;  // the other caller's name the record held, when it is made anew
};

// Looks at record `index` of the file at `path` (which may not exist yet) without changing
// anything: fills `record` (with `made` when the record is missing, blank or, unless
// `any_name`, another caller's) and `level`, the record's stored level once it is there.
// Answers "" or "path: what is wrong".
std::string look_up_board_record(const std::string& path, long index, const Caller& caller, BoardRecord& record,
                                 int& level, bool any_name = false);
// Puts record.made in place when the record is still missing, blank or another caller's.
// Every launcher does that under one lock, so two nodes on which a number first calls at once
// make it once; no other record of the file is written (a door may be writing its own).
// Answers "" or "path: what went wrong" (the file then holds no part of the record).
std::string make_board_record(const BoardRecord& record);

}  // namespace launcher
