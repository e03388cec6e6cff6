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

// Moves the window so that the platform's screen, centred on the monitor, puts the
// dialog's client area where the platform's geometry has it.
void PlaceWindow(Dialog& dialog);

// A label as the toolkit marks its mnemonic: "&Username:" is "_Username:", "&&" is "&",
// and a '_' of the text is doubled. Input and output in UTF-8.
std::string MnemonicLabel(const std::string& text);

// UTF-8 of a code page 1252 text.
std::string ToUtf8(const std::string& text);

}
