// Message boxes: the text with the icon that MB_ICON* names, the buttons of the box's
// type in Windows' order, the default button that MB_DEFBUTTONn names.
#pragma once

#include <gtk/gtk.h>
#include <string>

namespace dlghost {

// Shows box number `box` over the dialog `owner` (0 for none) and its ownerWindow (may
// be nullptr); the answer is sent when the person picks a button, and the box then goes.
// For assistive technologies the box is an alert. Texts in code page 1252.
void ShowMessageBox(int box, int owner, GtkWindow* ownerWindow, unsigned type, const std::string& caption,
                    const std::string& text);

}
