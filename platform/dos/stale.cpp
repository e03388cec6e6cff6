// The pauses between the attempts at a file that is being replaced (see stale.h).
#include "platform/dos/stale.h"

#include <chrono>
#include <thread>

namespace plat {

void PauseBeforeAttempt(int attempt)
{
    if (attempt >= 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1 << (attempt - 2)));
}

}
