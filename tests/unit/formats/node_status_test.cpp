// The node status record's layout against a record written out byte by byte from its document.
#include <gtest/gtest.h>

#include <string>

#include "formats/node_status.h"
#include "unit/formats/layout_check.h"

namespace {

namespace ns = formats::node_status;

// Offsets in the comments.
const std::string HAND_WRITTEN = std::string("R3")              //  0 status 'R', or chat to node "R3"
                                 + "12"                         //  2 node number text
                                 + "MARY JONES               "  //  4 caller's name, 25
                                 + "RIVERTON, UT            ";  // 29 caller's city, 24

const fixtures::FieldValue VALUES[] = {
    {ns::CHAT_NODE, "R3"},
    {ns::NODE_NUMBER, "12"},
    {ns::CALLER_NAME, "MARY JONES"},
    {ns::CALLER_CITY, "RIVERTON, UT"},
};

TEST(NodeStatusLayout, ReadsAndWritesTheHandWrittenRecord)
{
    ASSERT_EQ(HAND_WRITTEN.size(), ns::RECORD_SIZE);
    fixtures::check_layout(ns::FIELDS, ns::RECORD_SIZE, VALUES);
    fixtures::check_reads(HAND_WRITTEN, VALUES);
    EXPECT_EQ(formats::char_at(HAND_WRITTEN, ns::STATUS_LETTER), 'R');
    fixtures::check_writes(std::string(ns::RECORD_SIZE, '.'), HAND_WRITTEN, VALUES);
}

}  // namespace
