// The questionnaire program's entry: boots the virtual PC, runs the kit's module
// initialisations and the program's main sequence. Never returns: the process ends inside
// end_door (exit code 0) or on the fatal path (99).
#pragma once

int quizzel_main(int argc, char** argv);
