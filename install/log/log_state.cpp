// The log's buffers, set up at start and never freed.
#include "install/log/log_state.h"

namespace inst::detail {

LogState& TheLogState()
{
    static LogState state{};
    return state;
}

}
