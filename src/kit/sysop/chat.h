#pragma once

// The sysop breaks in and chats with the caller keyboard to keyboard: the local display is
// turned on, "Sysop CHAT active at <time>" shown and logged, DURCHAT shown; every key is
// echoed to both sides (the sysop in green, the caller in white) with a word wrap, until the
// sysop's Esc or a lost call; then "Sysop CHAT ended at <time>". chat_active is set meanwhile
// (time and inactivity limits held off; a chat inside the chat does nothing) and the activity
// code becomes '7', which stays.
void sysop_chat();
