// The pointers through which a dialog procedure reaches the record of the call that runs
// it. They are this process's own: a dialog waits in the process whose call showed it, and
// the library lock guards them as it guards the state.
#include "security/login/login_attempt.h"

namespace vlm {

namespace {

LoginAttempt* gAttempt = nullptr;
PasswordChange* gChange = nullptr;

}

LoginAttempt* AttemptInDialog()
{
    return gAttempt;
}

PasswordChange* ChangeInDialog()
{
    return gChange;
}

DialogRecord::DialogRecord(LoginAttempt& attempt) : login_(true)
{
    gAttempt = &attempt;
}

DialogRecord::DialogRecord(PasswordChange& change) : login_(false)
{
    gChange = &change;
}

DialogRecord::~DialogRecord()
{
    if (login_)
        gAttempt = nullptr;
    else
        gChange = nullptr;
}

}
