// The names of the caller's per-call files and of the file-out log.
#pragma once

void build_door_file_names();
