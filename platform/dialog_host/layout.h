// Dialog units to pixels, as Windows' dialog manager turns them: a quarter of the
// font's average character width across, an eighth of its height down. The font is the
// toolkit's own (the person's desktop font and scale); if a control's text would still
// be cut at that size, every unit grows until each one fits.
#pragma once

#include "platform/dialog_host/dialog_window.h"

namespace dlghost {

// Pixels per dialog unit of the window's font.
void FontUnits(GtkWidget* window, double* unitX, double* unitY);

// Sets the dialog's units (the font's, grown until every control fits) and places and
// sizes every control in the client area.
void LayOutControls(Dialog& dialog);
void SizeClientArea(Dialog& dialog);
void PlaceControl(Dialog& dialog, Control& control);

// Moves the window where a person looks for it. Over a dialog that the host shows, it
// keeps the place that the platform gives it in that dialog's client area. When its
// owner has no window on the screen (a hidden main window, or none), the platform's
// screen is taken to be the monitor's work area: a dialog centred over its owner (or
// the screen) is centred on it, any other lies where its place on the platform's screen
// puts it, measured in the dialog's own units from the work area's top left corner. In
// every case the window is kept on the work area, its frame included.
void PlaceWindow(Dialog& dialog, const Dialog* owner);

// Once the window is on the screen and its frame is known: centres the frame of a
// dialog that PlaceWindow centred (window managers read the centre of a window that
// has no frame yet in ways of their own), and moves any frame that reaches out of the
// work area back inside it.
void KeepOnScreen(Dialog& dialog, const Dialog* owner);

// A label as the toolkit marks its mnemonic: "&Username:" is "_Username:", "&&" is "&",
// and a '_' of the text is doubled. Input and output in UTF-8.
std::string MnemonicLabel(const std::string& text);

// UTF-8 of a code page 1252 text.
std::string ToUtf8(const std::string& text);

}
