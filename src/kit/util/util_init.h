#pragma once

// Module initialisation of the text, number and date utilities (process start).
void util_init();
