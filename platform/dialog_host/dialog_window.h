// One dialog of the platform as a window of the toolkit: a GtkWindow holding a GtkLayout,
// each control placed where the template puts it, in dialog units scaled from the font;
// for assistive technologies a dialog, each field labelled by its prompt.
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
    int prompt;         // edit fields: the handle of the static text that is its prompt, 0 for none
    std::string text;   // statics and buttons, in code page 1252
    GtkWidget* widget;
};

struct Dialog {
    int handle = 0;                     // the platform's window handle of the dialog
    int owner = 0;                      // the dialog that owns it, when the host shows that one; else 0
    int x = 0, y = 0, cx = 0, cy = 0;   // client area in dialog units of the platform's screen
    bool centred = false;               // centred over its owner's client area, or over the screen
    std::string caption;                // code page 1252
    std::vector<Control> controls;      // in the template's order
    double unitX = 1, unitY = 1;        // pixels per dialog unit, fixed when the window is shown
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;     // the GtkLayout of the client area
    GtkWidget* warning = nullptr;   // below it: the keyboard could not be held
    bool shown = false;
    int boxesOver = 0;      // message boxes open over the dialog
    bool holding = false;   // the dialog holds the keyboard
    guint holdRetry = 0;    // the source that tries again to hold it, 0 for none
};

// Makes the (hidden) window for a dialog the platform has begun to describe; owner is the
// shown dialog that owns it, or nullptr.
void CreateDialogWindow(Dialog& dialog, Dialog* owner);
// Adds a control; an edit field's text (which may be a password) is given apart.
void AddControl(Dialog& dialog, const Control& control, const char* editText, size_t editLength);
// Lays the controls out, places the window (over its owner, or on the monitor), and
// shows it.
void ShowDialog(Dialog& dialog, Dialog* owner, int focusHandle);
void DestroyDialogWindow(Dialog& dialog);

// Live changes; handle names the dialog itself or one of its controls.
void ChangeText(Dialog& dialog, int handle, const char* text, size_t length);
void ChangeStyle(Dialog& dialog, int handle, unsigned long style);
void ChangeEdit(Dialog& dialog, int handle, int limit, int passwordChar);
void ChangePlace(Dialog& dialog, Dialog* owner, int handle, int x, int y, int cx, int cy, bool centred);
void ChangeFocus(Dialog& dialog, int handle);
// An edit field's text replaced; the old one is wiped.
void ChangeEditText(Control& control, const char* text, size_t length);

// The control with a handle, or nullptr.
Control* FindControl(Dialog& dialog, int handle);

// The shown dialog that owns a dialog, or nullptr (session.cpp).
Dialog* OwnerOf(const Dialog& dialog);

// A message box opened over the dialog with this handle, or closed (session.cpp): the
// dialog lets the keyboard go meanwhile, and takes the focus back afterwards.
void BoxOpenedOver(int dialogHandle);
void BoxClosedOver(int dialogHandle);

// Gives a window the keyboard focus once it is on the screen: with a window manager
// this asks it to, and without one (a kiosk, a bare X server) nothing else would.
void TakeFocus(GtkWidget* window);

}
