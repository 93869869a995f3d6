// The call's time limit, the scheduled event, the disconnect warnings and time credits.
// Everything counts whole minutes of the day; after midnight "now" runs on past 1439 against
// the logon minute. The figures live in the PCBOARD.SYS image, so the BBS sees every cut and
// credit made here.
#pragma once

#include <cstdint>

// Minutes since logon (PCBOARD.SYS logon minute).
std::int16_t minutes_used();
// Allowed - used + conference-added + credit + prior-use minutes; also stored as PCBOARD.SYS's
// minutes left (what $TIME$ and @TIMELEFT@ show).
std::int16_t time_left();
// Minutes until the caller must be off for the event (its time less the lead minutes; an
// event before the logon minute is the next day's); 9999 without an event.
std::int16_t event_minutes();
// False, doing nothing, without an event. Otherwise, unless the board keeps the limit for
// events, cuts the limit to event_minutes when the event comes first (showing "Time limit
// reduced from ..." the first time only). Then answers: mode 1, whether the event bounds the
// call (time_left >= event_minutes); any other mode, whether the event's time has come.
bool check_event(std::int16_t mode);
// With mode letter '-' or 'N', no chat running and no time left: sets forced_logoff and shows
// and logs "Time Limit Exceeded!" (once: nothing when forced_logoff is already set). Nested
// calls return at once.
void check_time_exceeded();
// "(<used> used, <left> left) " (with_used) or "(<left> left) " in colour, no new line.
void show_time_left(bool with_used);
// Adds seconds / 60 (towards zero) to the credit minutes; a positive credit then runs
// check_event(1), so it cannot carry the caller past the event. Nested calls return at once.
void add_time_credit(std::int32_t seconds);
// Mode letter '-' only, once per new value of time_left: below 5 minutes, wipes the line,
// warns (warn_disconnect), rings, and sets line_count to 2000 so the line editor repaints its
// prompt and the text typed so far.
void check_disconnect_warning();
// "Warning: Automatic disconnect in (<n>) minute! " ("minutes! " unless n is 1; a negative
// n shows 0) in red, then a new line.
void warn_disconnect(std::int16_t minutes);
