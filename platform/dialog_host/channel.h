// The host program's end of the socket pair: lines in from the platform, lines out to it.
#pragma once

#include <cstddef>
#include <string>

namespace dlghost {

// Sends one line (the line feed is added). False when the platform has gone.
bool SendLine(const std::string& line);
// The same for a line held in locked memory: nothing of it is copied elsewhere.
bool SendSecretLine(const char* line, size_t length);

// Starts reading the channel in the toolkit's main loop; each whole line goes to
// HandleLine (session.cpp). The main loop ends when the platform closes its end.
void WatchChannel();

// One line from the platform, without its line feed.
void HandleLine(const char* line, size_t length);

}
