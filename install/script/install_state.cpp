// The installer's state, set up at start and never freed.
#include "install/script/install_state.h"

namespace inst {

InstallState& TheInstallState()
{
    static InstallState state{};
    return state;
}

bool EndsInBackslash(LPCSTR text)
{
    int length = lstrlen(text);
    return length > 0 && text[length - 1] == '\\';
}

}
