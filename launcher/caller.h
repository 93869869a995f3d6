// caller: what the launcher learns from the BBS about the caller and the call, whichever
// drop file told it. The node directory (node_dir.h) turns it into the files the door
// reads: PCBOARD.SYS and the caller's USERS record.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

enum class DropKind { PCBOARD_SYS, DOOR32_SYS, DOOR_SYS };

// How the BBS hands the caller's line over.
enum class CommType {
    STDIO,   // on standard input and output (or at the BBS's console)
    SERIAL,  // an inherited serial descriptor (DOOR32.SYS comm type 1)
    TELNET,  // an inherited raw telnet socket (DOOR32.SYS comm type 2)
};

struct Caller {
    std::string name;  // full name, as the BBS has it
    std::string city;
    std::string password;
    std::string data_phone;
    std::string home_phone;
    int level = 0;        // security level on the BBS
    int user_number = 0;  // the BBS's own user number; 0 when not given
    int node = 0;         // 0 when not given
    int minutes_left = 0;
    char graphics = 'N';               // 'Y' ANSI, '7' over a 7-bit line, 'N' none
    std::string port_speed = "38400";  // up to 5 characters, as PCBOARD.SYS holds them
    std::string connect_speed = "38400";
    int times_on = 0;
    int page_length = 23;
    int uploads = 0;
    int downloads = 0;
    long bytes_today = 0;       // downloaded today
    long bytes_downloaded = 0;  // in total
    long bytes_uploaded = 0;
    int minutes_today = 0;
    bool expert = false;
    std::string last_date_on;  // YYMMDD; "" when not given
    std::string expiry_date;   // YYMMDD; "" for none
    int expired_level = 0;
    int conference = 0;
    std::string comment1, comment2;
    CommType comm = CommType::STDIO;
    int comm_handle = -1;  // the descriptor of SERIAL and TELNET
    bool local = false;    // the BBS says the caller sits at its console (DOOR32.SYS
                           // comm type 0, DOOR.SYS COM0:, PCBOARD.SYS "Local")
};

}  // namespace launcher
