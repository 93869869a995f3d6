// Dates, times and the clock, from the DOS date and time services; waiting that releases the
// time slice.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

BoundedString<2> day_str();
BoundedString<2> month_str();
BoundedString<2> year_str();  // year - 1900, two digits
BoundedString<8> date_str();  // mm-dd-yy
BoundedString<8> time_str();  // hh:mm
std::int32_t seconds_now();
std::int32_t ms_now();
std::int16_t minutes_now();
void delay_ms(std::int32_t ms);
void give_up_slice();
