// One dialog of the platform as a window of the toolkit: a GtkWindow holding a GtkLayout,
// each control placed where the template puts it, in dialog units scaled from the font.
#pragma once

#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace dlghost {

enum class ControlKind { Static,
                         Edit,
                         Button,
                         Other };

// Window styles of the platform that the host looks at.
inline constexpr unsigned long kVisible = 0x10000000;     // WS_VISIBLE
inline constexpr unsigned long kDisabled = 0x08000000;    // WS_DISABLED
inline constexpr unsigned long kBorder = 0x00800000;      // WS_BORDER
inline constexpr unsigned long kTabStop = 0x00010000;     // WS_TABSTOP
inline constexpr unsigned long kStaticAlignMask = 0x03;   // SS_LEFT, SS_CENTER, SS_RIGHT
inline constexpr unsigned long kEditPassword = 0x0020;    // ES_PASSWORD
inline constexpr unsigned long kButtonTypeMask = 0x0F;
inline constexpr unsigned long kDefaultPushButton = 0x01;   // BS_DEFPUSHBUTTON
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct Control {
    int handle;   // the platform's window handle
    int id;       // control identifier
    ControlKind kind;
    unsigned long style;
    int x, y, cx, cy;   // dialog units in the dialog's client area
    int limit;          // edit fields: EM_LIMITTEXT, 0 for none
    int passwordChar;   // edit fields: the character shown for each typed one, 0 for none
    std::string text;   // statics and buttons, in code page 1252
    GtkWidget* widget;
};

struct Dialog {
    int handle;                      // the platform's window handle of the dialog
    int owner;                       // the dialog that owns it, when the host shows that one; else 0
    int x, y, cx, cy;                // client area in dialog units of the platform's screen
    std::string caption;             // code page 1252
    std::vector<Control> controls;   // in the template's order
    double unitX, unitY;             // pixels per dialog unit, fixed when the window is shown
    GtkWidget* window;
    GtkWidget* fixed;   // the GtkLayout of the client area
    bool shown;
};

// Makes the (hidden) window for a dialog the platform has begun to describe.
void CreateDialogWindow(Dialog& dialog, GtkWindow* ownerWindow);
// Adds a control; an edit field's text (which may be a password) is given apart.
void AddControl(Dialog& dialog, const Control& control, const char* editText, size_t editLength);
// Lays the controls out, places the window as the platform's geometry says, and shows it.
void ShowDialog(Dialog& dialog, int focusHandle);
void DestroyDialogWindow(Dialog& dialog);

// Live changes; handle names the dialog itself or one of its controls.
void ChangeText(Dialog& dialog, int handle, const char* text, size_t length);
void ChangeStyle(Dialog& dialog, int handle, unsigned long style);
void ChangeEdit(Dialog& dialog, int handle, int limit, int passwordChar);
void ChangePlace(Dialog& dialog, int handle, int x, int y, int cx, int cy);
void ChangeFocus(Dialog& dialog, int handle);
// An edit field's text replaced; the old one is wiped.
void ChangeEditText(Control& control, const char* text, size_t length);

// The control with a handle, or nullptr.
Control* FindControl(Dialog& dialog, int handle);

}
