#pragma once

// The reward for a completed questionnaire (quiz.completed): a caller below the configured
// level is raised to it (the user record's byte 107 takes its low 8 bits), with "Security level
// upgraded to <n>!" shown and logged, and apply_level_limits. A caller whose level for this
// call differs from the stored one (expired, or a conference's extra level) is refused with
// "Expired users cannot be upgraded by Quizzel!". Nobody is ever lowered.
void upgrade_security();
// Sets PCBOARD.SYS's time and download limits from the first line of the board's
// security-level file ("name level minutes download-K") whose level is security_level; a
// level the file does not list gets 0 and 0. Fatal "[20000] Can't open: <file>" when the file
// cannot be opened (fatal_dat_file_error, pcboard_dat.h, when PCBOARD.DAT names none).
void apply_level_limits();
