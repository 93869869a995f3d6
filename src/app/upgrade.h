#pragma once

// The reward for a completed questionnaire: the configured security level and its limits.
void upgrade_security();
void apply_level_limits();
