// The keyboard held while a password is typed: as long as a password field has the focus
// of a dialog on the screen (and no message box is open over it), the dialog grabs the
// keyboard, so that a window another program opens meanwhile, and takes the focus with,
// gets none of the keys, and the rest of the password does not land in its field in clear
// text. pinentry holds the keyboard the same way. When the grab cannot be had (another
// program holds the keyboard), the dialog says so below its fields and tries again.
#pragma once

#include "platform/dialog_host/dialog_window.h"

namespace dlghost {

// Takes or lets go of the keyboard as the dialog's state now asks; call it after every
// change of its focus, its password fields, its visibility or the boxes over it.
void UpdateKeyboardHold(Dialog& dialog);

// Lets go whatever the state: the window goes.
void ReleaseKeyboardHold(Dialog& dialog);

// Connects the window's signals that the hold follows.
void FollowKeyboardHold(Dialog& dialog);

}
