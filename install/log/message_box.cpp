// Message boxes built from the string table.
#include "install/log/log.h"

#include "install/log/log_state.h"

namespace inst {

int StringMessageBoxV(HWND owner, HINSTANCE instance, UINT textNumber, UINT captionNumber,
                      UINT type, va_list arguments)
{
    detail::LogState& state = detail::TheLogState();
    // Either load failing ends the call before anything is formatted, though the shared format
    // buffer may already be overwritten.
    if (LoadString(instance, textNumber, state.format, kLogTextSize) == 0 ||
        LoadString(instance, captionNumber, state.boxCaption, kLogTextSize) == 0)
        return 0;
    // The text goes into boxText, not lastLine, so a box reporting a failed log write leaves the
    // line LogLastText returns intact.
    wvsprintf(state.boxText, state.format, arguments);
    return MessageBox(owner, state.boxText, state.boxCaption, type);
}

int StringMessageBox(HWND owner, HINSTANCE instance, UINT textNumber, UINT captionNumber,
                     unsigned type, ...)
{
    va_list arguments;
    va_start(arguments, type);
    // The callee consumes the list without ending it; va_end stays with this function, which
    // started it.
    int answer = StringMessageBoxV(owner, instance, textNumber, captionNumber, type, arguments);
    va_end(arguments);
    return answer;
}

}
