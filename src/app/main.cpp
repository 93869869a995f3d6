// The process entry: hands the command line to the virtual PC and runs the program.
#include "app/program.h"

#ifndef QUIZZEL_BUILD
#define QUIZZEL_BUILD "unknown"
#endif

// Which build this binary is (build type, compiler), for the benchmarks to report.
[[gnu::used]] static const char BUILD_MARKER[] = "quizzel build: " QUIZZEL_BUILD;

int main(int argc, char** argv) { return quizzel_main(argc, argv); }
