// Dates, times and the clock, from the DOS date and time services; waiting that releases the
// time slice.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// Module initialisation (process start): the multitasker is marked not yet detected, so the
// first give_up_slice probes for it; a door that never waits never probes.
void util_init();

// Today's day of the month and month, two digits each ("04").
BoundedString<2> day_str();
BoundedString<2> month_str();
BoundedString<2> year_str();  // year - 1900, two digits: 1991 gives "91", 2026 gives "26"
BoundedString<8> date_str();  // mm-dd-yy: 1 April 1991 gives "04-01-91"
BoundedString<8> time_str();  // hh:mm, 24-hour clock
// Time of day since midnight: whole seconds; milliseconds to the hundredth (steps of 10);
// minutes.
std::int32_t seconds_now();
std::int32_t ms_now();
std::int16_t minutes_now();
constexpr std::int16_t MINUTES_PER_DAY = 1440;  // minutes_now runs from 0 to 1439
// Waits ms milliseconds, releasing the time slice all the while (no key, time or carrier
// checks run). Ends early at midnight, when the clock starts again from 0.
void delay_ms(std::int32_t ms);
// Gives the rest of the time slice to the multitasker: the first call probes which one runs
// (door.util.multitasker_kind), every call then uses its idle call, or does nothing without
// one. Every waiting loop of the kit calls it; on this machine it is where the door sleeps.
void give_up_slice();
