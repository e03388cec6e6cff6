// What a host needs to show a dialog: its caption and its controls, read from the windows.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::win {

struct ControlView {
    enum class Kind { Static,
                      Edit,
                      Button,
                      Other };
    HWND handle;
    Kind kind;
    int id;
    std::string text;   // as the control holds it (mnemonic '&' kept)
    DWORD style;
    RECT rect;           // in the dialog's client coordinates
    int limit;           // edit fields: EM_LIMITTEXT, 0 for none
    char passwordChar;   // edit fields: 0 when characters show
    bool isDefault;      // buttons: BS_DEFPUSHBUTTON
};

struct DialogView {
    std::string caption;
    std::vector<ControlView> controls;   // in creation order
    HWND focus;                          // the control with the focus, or 0
};

DialogView DescribeDialog(HWND dialog);

// The label as a person reads it: "&Username:" is "Username:", "&&" is "&".
std::string WithoutMnemonic(const std::string& label);

// The static text that a person reads as a field's prompt: the nearest static text before
// it in the template, unless another field or a button comes between them; nullptr for
// none. `field` is one of view.controls.
const ControlView* PromptOf(const DialogView& view, const ControlView& field);

// The button that Enter presses: the default push button, else OK.
int DefaultButton(const DialogView& view);

// Writes a line to stderr when VLM_UI_LOG is set, so unattended runs can be followed.
void UiLog(const std::string& line);

// Overwrites and empties a text that may hold what was typed into a password field.
void WipeText(std::string& text);

}
