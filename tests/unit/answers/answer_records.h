// Records of the answers file for the tests, written by hand as the door appends them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "answers/answers_reader.h"

namespace answers_test {

// The line of 62 asterisks with its CR LF.
inline const std::string SEP = std::string(answers::SEPARATOR) + "\r\n";

// One record: the asterisks, "From: " + from, then a Q: and an A: line for each pair.
inline std::string record(const std::string& from, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string text = SEP + "From: " + from + "\r\n";
    for (const auto& [q, a] : pairs) text += "Q: " + q + "\r\nA: " + a + "\r\n";
    return text;
}

}  // namespace answers_test
