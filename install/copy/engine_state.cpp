// The copy engine's state, set up at start and never freed.
#include "install/copy/engine_state.h"

namespace inst::detail {

CopyEngineState& TheCopyEngine()
{
    static CopyEngineState state{HFILE_ERROR, HFILE_ERROR, 0, 0, 0, 0, 0};
    return state;
}

}
