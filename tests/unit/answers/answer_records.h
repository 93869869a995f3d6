// Records of the answers file for the tests, written by hand as the door appends them, and
// files of every odd kind made from a seed.
#pragma once

#include <cstddef>
#include <random>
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

// A file of `pieces` pieces drawn from `seed`: whole records of two script versions, and
// every way a file goes wrong: torn records glued onto the next, lines of asterisks that are
// not quite the separator, text outside records, blank and Ctrl-Z lines, LF alone, a record
// without its From: line or with no real date, questions without answers and answers
// without questions, CP437 accents; its end may be a record cut short or asterisks begun.
inline std::string odd_answers(unsigned seed, int pieces)
{
    std::mt19937 pick(seed);
    auto one_of = [&pick](std::size_t n) { return static_cast<std::size_t>(pick() % n); };
    const std::string stars(answers::SEPARATOR);
    const std::vector<std::string> lines = {
        "Q: What is your phone number?\r\n",
        "A: 555-1234\r\n",
        "Q: How did you hear about us?\r\n",
        "A: a friend, \"really\"\r\n",
        "Q: Your modem?\r\n",
        "A: 2400\r\n",
        "Q: Caf\x82 \xC9\xCD\xBB?\r\n",
        "A: =1+1\r\n",
        "Q:\r\n",
        "A:\r\n",
        "hello there\r\n",
        "\r\n",
        "\x1A\r\n",
        "Q: lf alone\n",
        "A: lf\n",
        "A: " + stars + "\r\n",    // an answer of asterisks stays an answer
        stars.substr(1) + "\r\n",  // 61
        stars + "*\r\n",           // 63
        stars + "\r\r\n",          // a CR too many
        "From: NOT FIRST, 01-01-91 (10:00)\r\n",
    };
    const std::vector<std::string> froms = {
        "From: JOHN SMITH, 04-01-91 (14:07)\r\n",
        "From: J\x82R\x93ME, 12-31-25 (23:59)\r\n",
        "From: NO DATE\r\n",
        "From: BAD, 02-30-91 (10:00)\r\n",
        "From: LF, 01-02-90 (09:00)\n",
    };
    std::string file;
    for (int p = 0; p < pieces; ++p) {
        switch (one_of(10)) {
        case 0: file += lines[one_of(lines.size())]; break;
        case 1: file += stars + "\n"; break;  // the asterisks with LF alone
        case 2:                               // a torn record: its last line cut, the next glued on
            file += SEP + froms[one_of(froms.size())] + "Q: cut sh" + stars + "\r\n" + froms[0];
            break;
        case 3: file += "text" + stars + "\r\nnot a From: line\r\n"; break;  // asterisks after text, no glue
        default: {
            file += SEP;
            if (one_of(8) != 0) file += froms[one_of(froms.size())];
            std::size_t pairs = one_of(5);
            for (std::size_t k = 0; k < pairs; ++k)
                file += lines[(2 * k) % 8] + (one_of(9) != 0 ? lines[(2 * k + 1) % 8] : "");
            if (one_of(6) == 0) file += lines[one_of(lines.size())];
        }
        }
    }
    switch (one_of(4)) {
    case 0: file += SEP + froms[0] + "Q: half"; break;
    case 1: file += stars.substr(0, 1 + one_of(stars.size())); break;
    case 2: file += "\x1A"; break;
    default: break;
    }
    return file;
}

}  // namespace answers_test
