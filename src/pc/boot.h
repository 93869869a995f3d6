// boot: the machine's start-up.
//
// boot() is the first thing the program does: it takes the command line, copies the
// host environment as the DOS environment, and reads the machine's PC_* settings once
// (drives and current directories, DOS memory and heap sizes, the clock, printers);
// the devices read theirs through getenv(). Tests boot with boot_for_test instead.
#pragma once

#include <string>
#include <vector>

#include "pc/env.h"

namespace pc {

// Refuses to start (exit code EXIT_BAD_SETTING, with a message on the terminal) when a
// PC_* setting of the host environment is wrong; otherwise sets every device up.
void boot(int argc, char** argv);

// Boots without a real command line or environment: `args` are the parameters
// (param_str(1) onwards; param_str(0) is "C:\QUIZZEL.EXE"), the DOS environment holds
// only `env` (no host variables leak into a test), and the PC_* settings come from it.
void boot_for_test(const std::vector<std::string>& args, const EnvList& env = {});

}  // namespace pc
