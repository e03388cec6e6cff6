// The formatting routines of the log, and the last line they leave behind.
#include "install/log/log.h"

#include "install/log/log_state.h"
#include "install/resources/resources.h"

namespace inst {

namespace {

// Loads string `number` into the format buffer; when it is missing, string 1 (or the
// same text built in) filled with that number goes straight into the last line.
bool LoadLogFormat(HINSTANCE instance, UINT number)
{
    detail::LogState& state = detail::TheLogState();
    if (LoadString(instance, number, state.format, kLogTextSize) > 0)
        return true;
    if (LoadString(instance, kStrCantLoadFormat, state.format, kLogTextSize) == 0)
        lstrcpyn(state.format, kBuiltInCantLoadFormat, kLogTextSize);
    wsprintf(state.lastLine, state.format, static_cast<int>(number));
    return false;
}

}

WORD LogprintfStrV(WORD level, LPCSTR format, va_list arguments)
{
    detail::LogState& state = detail::TheLogState();
    wvsprintf(state.lastLine, format, arguments);
    return LogWrite(level, state.lastLine);
}

WORD LogprintfStr(WORD level, LPCSTR format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WORD result = LogprintfStrV(level, format, arguments);
    va_end(arguments);
    return result;
}

WORD LogprintfV(WORD level, HINSTANCE instance, UINT number, va_list arguments)
{
    detail::LogState& state = detail::TheLogState();
    if (LoadLogFormat(instance, number))
        wvsprintf(state.lastLine, state.format, arguments);
    return LogWrite(level, state.lastLine);
}

WORD Logprintf(WORD level, HINSTANCE instance, unsigned number, ...)
{
    va_list arguments;
    va_start(arguments, number);
    WORD result = LogprintfV(level, instance, number, arguments);
    va_end(arguments);
    return result;
}

WORD LogprintfShown(HINSTANCE instance, unsigned number, ...)
{
    va_list arguments;
    va_start(arguments, number);
    WORD result = LogprintfV(kLogWarning, instance, number, arguments);
    va_end(arguments);
    MessageBox(0, LogLastText(nullptr, 0), nullptr, MB_ICONEXCLAMATION);
    return result;
}

LPSTR LogLastText(LPSTR buffer, int size)
{
    detail::LogState& state = detail::TheLogState();
    if (buffer == nullptr)
        return state.lastLine;
    return lstrcpyn(buffer, state.lastLine, size);
}

}
