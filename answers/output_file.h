// output_file: a file the sysop names for quizzel-answers to write (the summary page, the
// bookmark), written as other tools write the file they are given: through a symbolic link to
// the file it names (a page a web server shows, kept elsewhere), into a FIFO or a device as it
// stands (a reader waiting there, /dev/stdout), and otherwise whole, beside and renamed over,
// so that a reader never sees half of it.
#pragma once

#include <string>

namespace answers {

// Writes `bytes` to the file `path` names as above. Answers "" or the system's reason.
std::string write_output_file(const std::string& path, const std::string& bytes);

}  // namespace answers
