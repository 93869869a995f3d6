#pragma once

// The sysop breaks in and chats with the caller keyboard to keyboard.
void sysop_chat();
