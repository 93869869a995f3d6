// The node status file: the record reader's blocks, the sysop's node list as the caller sees
// it, and chat requests from other nodes with their polling interval.
#include <cstring>
#include <vector>

#include "board_files/node_status_file.h"
#include "kit/sysop/node_status.h"
#include "kit/sysop/sysop_keys.h"
#include "pc/files.h"
#include "sysop_fixture.h"

namespace {

using board_files::NodeRecord;

// A record as the BBS writes it. The node number text is left-aligned: a blank first
// character marks an empty slot.
NodeRecord rec(std::string code, std::string node, std::string name, std::string city = "")
{
    NodeRecord r;
    r.code = std::move(code);
    r.node = std::move(node);
    r.name = std::move(name);
    r.city = std::move(city);
    return r;
}

// The dashes set the columns that listed() has to match: the caller's name starts after 4 + 3 + 21
// + 3 = 31 characters. The leading CR LF belongs to the heading and takes a line of the page too.
const std::string LIST_HEAD = "\r\nNode          Status                     Caller\r\n"
                              "----   ---------------------   -------------------------\r\n";
const std::string CLEAR_EOL = "\x1b[K";

// The search goes on one character after the last hit, so overlapping hits count too. The chat
// tests need the number of hits to tell a request shown once from one shown again.
std::size_t count_of(const std::string& haystack, std::string_view needle)
{
    std::size_t n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// Bytes handed out by the host's read calls: whether a file was read to its end.
long bytes_read = 0;
// Goes in place of the host's read call. A failed read returns a negative number, which must not
// lower the total, so just positive results are added.
long counting_read(int fd, void* buffer, unsigned long count)
{
    long got = ::read(fd, buffer, count);
    if (got > 0) bytes_read += got;
    return got;
}

// Names a node status file in the configuration without creating it: until a test calls nodes(),
// the code under test meets a missing file.
class NodeStatus : public SysopFixture {
protected:
    void SetUp() override
    {
        SysopFixture::SetUp();
        savestr(door.config.node_status_path, "C:\\NODES.DAT");
    }
    void TearDown() override
    {
        // Without this the counting read would stay installed for the tests that run later in the
        // same process.
        pc::reset_host_calls();
        SysopFixture::TearDown();
    }

    // Writes the whole file anew, so a second call in one test replaces the records, as when
    // another node changes its status between two polls.
    void nodes(const std::vector<NodeRecord>& records) const
    {
        write_host_file("NODES.DAT", board_files::node_status_file(records));
    }

    // Call it directly before the code under test: the total starts again at 0, and reads made
    // earlier are left out.
    static void count_reads()
    {
        bytes_read = 0;
        pc::host_calls().read = counting_read;
    }

    // One line of the node list as the caller sees it.
    static std::string listed(const std::string& node, const std::string& status, const std::string& caller)
    {
        std::string padded = status;
        // The longest status text, "Unavailable for Chat", has 20 characters, so this adds blanks
        // and cuts nothing.
        padded.resize(21, ' ');
        return " " + node + "    " + padded + "   " + caller + CLEAR_EOL + "\r\n";
    }
};

// Blocks of 20 make 45 records two full blocks and a third with five records, so the reads cross a
// block border after records 20 and 40. The position must keep counting over both.
TEST_F(NodeStatus, RecordsComeInBlocksAndAShortTailCountsWholeRecordsOnly)
{
    std::string bytes;
    // A record is one letter repeated, so a read that starts some bytes off comes back with mixed
    // letters.
    for (int i = 0; i < 45; ++i) bytes += std::string(53, static_cast<char>('A' + i % 26));
    write_host_file("NODES.DAT", bytes + "tail");
    BufferedFile file;
    record_open(file, "C:\\NODES.DAT", 20, 53);
    ASSERT_FALSE(door.sysop.record_eof);
    EXPECT_EQ(file.block_records, 20);
    std::uint8_t record[53];
    for (int i = 0; i < 45; ++i) {
        record_read(file, record);
        ASSERT_FALSE(door.sysop.record_eof) << i;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 53), bytes.substr(53 * i, 53));
        EXPECT_EQ(record_position(file), i + 1);
    }
    // The third block holds 5 * 53 + 4 = 269 bytes, which is five whole records. The four bytes of
    // "tail" are dropped, and the 46th read sets end of file instead of handing out part of a
    // record.
    record_read(file, record);
    EXPECT_TRUE(door.sysop.record_eof);
    record_close(file);
}

TEST_F(NodeStatus, BlockIsCutToWhatOneDosBlockHolds)
{
    write_host_file("NODES.DAT", "");
    BufferedFile file;
    record_open(file, "C:\\NODES.DAT", 2000, 53);
    // 65024 / 53 gives 1226 records, or 64978 bytes; the remaining 46 bytes are too few for
    // another record.
    EXPECT_EQ(file.block_records, 65024 / 53);
    std::uint8_t record[53];
    record_read(file, record);  // an empty file has no record
    EXPECT_TRUE(door.sysop.record_eof);
    record_close(file);
}

TEST_F(NodeStatus, AFileThatCannotBeOpenedIsEndOfFileAtOnce)
{
    BufferedFile file;
    record_open(file, "C:\\NOSUCH.DAT", 20, 53);
    EXPECT_TRUE(door.sysop.record_eof);
    EXPECT_EQ(file.handle, -1);
    EXPECT_EQ(file.block, nullptr);
    record_close(file);  // nothing to close

    // No node status file was written here, so both functions meet the same failed open and send
    // nothing, not even the heading of the list.
    node_status();
    check_chat_request();
    EXPECT_EQ(file_out_captured(), "");
}

TEST_F(NodeStatus, ListShowsEveryOccupiedSlot)
{
    // The last record has a blank status letter but a node number, so it is an occupied slot
    // without a caller and still gets its row.
    nodes({rec("A", "1 ", "JOHN SMITH", "ANYTOWN, USA"), rec("A", "  ", "NOT LISTED"),  // an empty slot
           rec("C", "3 ", "JANE DOE"), rec(" ", "12", "")});
    node_status();
    // The " - " appears with a city only, and the empty slot leaves no blank row between nodes 1
    // and 3.
    EXPECT_EQ(file_out_captured(), LIST_HEAD + listed("1 ", "Available for Chat", "JOHN SMITH - ANYTOWN, USA") +
                                       listed("3 ", "Chatting with Node ", "JANE DOE") +
                                       listed("12", "No Caller this Node", ""));
}

TEST_F(NodeStatus, StatusTexts)
{
    // The last two cases show the default: a letter without a text of its own, such as lower-case
    // "a" or "7", is listed like "C".
    struct {
        const char* letter;
        const char* text;
    } cases[] = {{" ", "No Caller this Node"}, {"A", "Available for Chat"},  {"D", "Out of Code in Door"},
                 {"L", "Auto Logoff Pending"}, {"R", "Chat Request Sent"},   {"U", "Unavailable for Chat"},
                 {"T", "Transferring a File"}, {"E", "Entering a Message"},  {"G", "Chatting with Group"},
                 {"X", "Drop to DOS Pending"}, {"C", "Chatting with Node "}, {"a", "Chatting with Node "},
                 {"7", "Chatting with Node "}};
    std::vector<NodeRecord> records;
    std::string expected = LIST_HEAD;
    int node = 0;
    for (const auto& c : cases) {
        std::string number = std::to_string(++node);
        if (number.size() < 2) number += " ";
        records.push_back(rec(c.letter, number, "X"));
        expected += listed(number, c.text, "X");
    }
    door.user.set_byte(USR_PAGE_LENGTH, 0);  // no pause in this list
    nodes(records);
    node_status();
    EXPECT_EQ(file_out_captured(), expected);
}

TEST_F(NodeStatus, NoAtTheMorePromptHidesTheRestButReadsToTheEnd)
{
    std::vector<NodeRecord> records;
    for (int i = 1; i <= 25; ++i) records.push_back(rec("A", std::to_string(i) + (i < 10 ? " " : ""), "CALLER"));
    nodes(records);
    // The heading's three line ends and three rows make six lines, so the prompt comes after node
    // 3 and the "n" hides nodes 4 to 25.
    door.user.set_byte(USR_PAGE_LENGTH, 6);
    pc::keyboard_push("n\r");
    count_reads();
    node_status();
    // 25 * 53 = 1325 bytes: the answer stops the output, while the loop still reads the file to
    // its end.
    EXPECT_EQ(bytes_read, 25 * 53);
    std::string caller = file_out_captured();
    EXPECT_TRUE(contains(caller, listed("3 ", "Available for Chat", "CALLER")));
    EXPECT_TRUE(contains(caller, "More:"));
    EXPECT_FALSE(contains(caller, listed("4 ", "Available for Chat", "CALLER")));
    EXPECT_FALSE(contains(caller, "25"));
}

TEST_F(NodeStatus, AltMListsTheNodes)
{
    nodes({rec("U", "2 ", "JANE DOE", "OTHERTON")});
    door.out.type_ahead = "typed before";
    sysop_key(0x32);
    EXPECT_EQ(file_out_captured(), LIST_HEAD + listed("2 ", "Unavailable for Chat", "JANE DOE - OTHERTON"));
    EXPECT_EQ(door.out.type_ahead, "");
    EXPECT_EQ(door.out.line_count, 2000);
}

// Chat requests: this is node 2; a record whose first two bytes read 2 asks it for a chat.
class ChatRequests : public NodeStatus {
protected:
    void SetUp() override
    {
        NodeStatus::SetUp();
        door.config.network_mode = true;
        savestr(door.config.node_id, " 2");
        door.config.node_poll_seconds = 10;
        write_host_file("DURREQ", "Press F10 to answer\r\n");
    }

    static void at(int day, int hour, int minute, int second) { pc::set_clock(1991, 4, day, hour, minute, second); }

    // The number is the record's place in the file counted from 1, not its node text: JANE DOE in
    // the second record is shown as (2) although her node text is "3 ".
    static std::string request(const std::string& name, int record)
    {
        return "(" + name + ") on node (" + std::to_string(record) + ") wants to CHAT with you!\x07\r\n";
    }
};

TEST_F(ChatRequests, EveryMatchingRecordOfOneCheckIsShownOnce)
{
    // Both " 2" and "02" match, so the code is compared as a number. The third record matches as
    // well but is skipped, because its blank node text marks an empty slot.
    nodes({rec("A", "1 ", "JOHN SMITH"), rec(" 2", "3 ", "JANE DOE"), rec(" 2", "  ", "EMPTY SLOT"),
           rec("02", "4 ", "BOB"), rec(" 3", "5 ", "FOR NODE THREE")});
    door.out.type_ahead = "typed before";
    check_chat_request();
    std::string caller = file_out_captured();
    std::size_t jane = caller.find(request("JANE DOE", 2));
    EXPECT_EQ(caller.substr(0, jane), "\r\r");  // the empty current line erased
    // A missing request gives npos, the largest value, and fails here. For BOB the comparison
    // below would pass with npos, so he is looked up once more after it.
    EXPECT_LT(jane, caller.find("Press F10 to answer\r\n"));
    EXPECT_LT(caller.find("Press F10 to answer\r\n"), caller.find(request("BOB", 4)));
    EXPECT_NE(caller.find(request("BOB", 4)), std::string::npos);
    EXPECT_EQ(count_of(caller, "wants to CHAT"), 2u);
    EXPECT_FALSE(door.sysop.chat_check_armed);
    EXPECT_EQ(door.out.type_ahead, "");
    EXPECT_EQ(door.out.line_count, 2000);
}

TEST_F(ChatRequests, TheRequestBreaksIntoTheLineBeingTyped)
{
    nodes({rec(" 2", "1 ", "JOHN SMITH")});
    // This leaves 15 characters on the open line. The erase is a CR, 15 blanks and another CR, so
    // the request starts in the first column.
    out_text("Your answer: ab");
    check_chat_request();
    EXPECT_EQ(file_out_captured(),
              "Your answer: ab\r" + std::string(15, ' ') + "\r" + request("JOHN SMITH", 1) + "Press F10 to answer\r\n");
}

TEST_F(ChatRequests, WithoutANetworkNothingIsLookedFor)
{
    nodes({rec(" 2", "1 ", "JOHN SMITH")});
    door.config.network_mode = false;
    count_reads();
    check_chat_request();
    EXPECT_EQ(bytes_read, 0);
    // The time of the last check is not stamped either: the test for a network comes before the
    // timer is touched.
    EXPECT_EQ(door.sysop.last_chat_check, 0);
    EXPECT_TRUE(door.sysop.chat_check_armed);
    EXPECT_EQ(file_out_captured(), "");
}

TEST_F(ChatRequests, TheFileIsReadOncePerPollingInterval)
{
    nodes({rec("A", "1 ", "JOHN SMITH")});
    at(1, 14, 7, 0);
    check_chat_request();
    EXPECT_EQ(door.sysop.last_chat_check, 14 * 3600 + 7 * 60);

    // The request is now in the file, but 14:07:09 is 9 seconds after the last check, so the file
    // is not even read.
    nodes({rec(" 2", "1 ", "JOHN SMITH")});
    count_reads();
    at(1, 14, 7, 9);
    check_chat_request();
    EXPECT_EQ(bytes_read, 0);
    EXPECT_EQ(file_out_captured(), "");

    start_file_out_capture();
    // Exactly 10 seconds after the last check is already due.
    at(1, 14, 7, 10);
    check_chat_request();
    EXPECT_EQ(file_out_captured(), "\r\r" + request("JOHN SMITH", 1) + "Press F10 to answer\r\n");
}

// Four seconds past midnight counts as 86404, and 86404 - 86395 = 9 is too soon; a second later
// the difference is 10. The stamp stays at 86405 and is not brought back to 5.
TEST_F(ChatRequests, TheIntervalCountsAcrossMidnight)
{
    nodes({rec(" 2", "1 ", "JOHN SMITH")});
    door.sysop.last_chat_check = 86400 - 5;  // 23:59:55
    at(2, 0, 0, 4);
    check_chat_request();
    EXPECT_TRUE(door.sysop.chat_check_armed);
    at(2, 0, 0, 5);
    check_chat_request();
    EXPECT_FALSE(door.sysop.chat_check_armed);
    EXPECT_EQ(door.sysop.last_chat_check, 86400 + 5);
}

TEST_F(ChatRequests, OnlyOneCheckPerRunShowsRequests)
{
    nodes({rec(" 2", "1 ", "JOHN SMITH")});
    check_chat_request();
    ASSERT_FALSE(door.sysop.chat_check_armed);
    // The interval ran out long ago, so it is the cleared flag that keeps the file from being
    // read.
    at(1, 15, 0, 0);
    count_reads();
    check_chat_request();
    EXPECT_EQ(bytes_read, 0);
    EXPECT_EQ(count_of(file_out_captured(), "wants to CHAT"), 1u);
}

TEST_F(ChatRequests, ARequestWhileItsOwnDisplayPausesIsNotShownAgain)
{
    // The request file is longer than a page: its More prompt reads a line, and every line
    // read looks for requests. With no polling interval the same request is still there.
    std::string long_file;
    for (int i = 1; i <= 12; ++i) long_file += "line " + std::to_string(i) + "\r\n";
    write_host_file("DURREQ", long_file);
    // With an interval of 0 the timer holds nothing back, so the flag must be cleared before the
    // request is displayed. Cleared afterwards, the input read by the More prompt would find the
    // same request and start a second display inside the first.
    door.config.node_poll_seconds = 0;
    door.user.set_byte(USR_PAGE_LENGTH, 6);
    nodes({rec(" 2", "1 ", "JOHN SMITH")});
    pc::keyboard_push("\r\r\r\r");
    check_chat_request();
    std::string caller = file_out_captured();
    EXPECT_TRUE(contains(caller, "line 12\r\n"));
    EXPECT_EQ(count_of(caller, "wants to CHAT"), 1u);
}

}  // namespace
