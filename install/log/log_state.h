// The log's program-wide buffers. Each call overwrites them: the last line is that of the
// most recent log call only.
#pragma once

#include "install/log/log.h"

namespace inst::detail {

struct LogState {
    HINSTANCE instance;              // whose string table the log-open failure uses
    char lastLine[kLogTextSize];     // the text most recently formatted for the log
    char format[kLogTextSize];       // format loaded for the log or a box's text
    char boxText[kLogTextSize];      // the box that StringMessageBox shows
    char boxCaption[kLogTextSize];   // and its caption
};

// wvsprintf writes at most WSPRINTF_LIMIT bytes, and LoadString is given the whole buffer.
static_assert(kLogTextSize >= WSPRINTF_LIMIT, "a formatted line must fit every buffer");
static_assert(sizeof(LogState::lastLine) == 1026 && sizeof(LogState::boxCaption) == 1026);

LogState& TheLogState();

}
