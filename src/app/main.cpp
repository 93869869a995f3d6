// The process entry: hands the command line to the virtual PC and runs the program.
#include "app/program.h"

int main(int argc, char** argv) { return quizzel_main(argc, argv); }
