// The door's file names: scratch and mail archives, $DOOR.RES and the file-out log.
#include <gtest/gtest.h>

#include "fixtures/door_test.h"
#include "kit/bbs/door_files.h"
#include "kit/door_state.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/env.h"

namespace {

using DoorFiles = fixtures::DoorTest;

// Checks the names that build_door_file_names() derives from the CAPFILE variable, the node
// settings and the user record. Each test boots, puts its settings in door, calls the builder and
// reads the results back from door. A CAPFILE with text in it gives the file-out name, up to 50
// characters; without one the name is DEBUG.OUT, and network mode adds the node id if one is
// loaded.
struct NameCase {
    const char* capfile;  // nullptr: not set
    bool network_mode;
    const char* node_id;  // nullptr: never loaded
    const char* expected;
};

TEST_F(DoorFiles, FileOutName)
{
    const NameCase cases[] = {
        {"C:\\LOGS\\node1.cap", false, nullptr, "C:\\LOGS\\node1.cap"},  // used as typed
        {nullptr, false, "3", "DEBUG.OUT"},
        {"", false, nullptr, "DEBUG.OUT"},
        {nullptr, true, "3", "DEBUG3.OUT"},
        {nullptr, true, nullptr, "DEBUG.OUT"},
    };
    for (const NameCase& c : cases) {
        // Settings of the row before must not leak in: the last row expects no digit although the
        // one before it had node 3.
        reset_door_state();
        pc::EnvList env;
        if (c.capfile) env.push_back({"CAPFILE", c.capfile});
        boot({}, env);
        door.config.network_mode = c.network_mode;
        if (c.node_id) savestr(door.config.node_id, c.node_id);
        build_door_file_names();
        EXPECT_EQ(door.out.file_out_name.str(), c.expected) << (c.capfile ? c.capfile : "(unset)");
        free_str(door.config.node_id);
    }
}

TEST_F(DoorFiles, LongCapfileIsCutToFifty)
{
    std::string name(70, 'x');
    boot({}, {{"CAPFILE", name}});
    build_door_file_names();
    EXPECT_EQ(door.out.file_out_name.str(), name.substr(0, 50));
}

TEST_F(DoorFiles, CallerFilesFollowTheUserRecord)
{
    boot();
    door.user.set_byte(USR_FILE_NUMBER, 17);
    build_door_file_names();
    EXPECT_EQ(door.names.caller_file_number.str(), "17");
    EXPECT_EQ(door.names.scratch_name.str(), "17.ZIP");
    EXPECT_EQ(door.names.mail_name.str(), "17.ZIP");
    EXPECT_EQ(door.names.door_res_path.str(), "\\$DOOR.RES");

    // 255 is the largest number the one-byte field can hold. The second build must replace 17.ZIP,
    // and the extension comes out in upper case.
    door.user.set_byte(USR_FILE_NUMBER, 255);
    door.config.archive_ext = ".arj";
    build_door_file_names();
    EXPECT_EQ(door.names.scratch_name.str(), "255.ARJ");
}

}  // namespace
