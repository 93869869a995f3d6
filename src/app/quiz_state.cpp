/*
 * Defines the single questionnaire state shared program-wide; its counters start at zero.
 */
#include "app/quiz_state.h"

QuizState quiz;
