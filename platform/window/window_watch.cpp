// Telling the dialog host of window changes.
#include "platform/window/window_watch.h"

namespace plat::win {

namespace {

thread_local int tQuiet = 0;   // QuietWindowChanges alive in this thread

}

void TellWindowChanged(HWND window, WindowChange change)
{
    if (tQuiet > 0 || window == 0)
        return;
    if (DialogHost* host = ExistingDialogHost())
        host->WindowChanged(window, change);
}

QuietWindowChanges::QuietWindowChanges()
{
    ++tQuiet;
}

QuietWindowChanges::~QuietWindowChanges()
{
    --tQuiet;
}

}
