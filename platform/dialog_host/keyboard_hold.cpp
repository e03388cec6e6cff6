// Grabbing the keyboard for a dialog's password field, and letting it go.
//
// The grab reports the keys of this program's own windows as usual (a message box over
// the dialog, say) and sends every other key to the dialog: a focus that another program
// takes does not move the keys. It follows the dialog's focus widget, not the toplevel
// focus that the X server reports, since a program that takes the focus away is exactly
// what the grab is for. It goes when the focus leaves the password field, the field stops
// hiding its text, a box opens over the dialog, the window is hidden, unmapped or
// destroyed, and with the process.
#include "platform/dialog_host/keyboard_hold.h"

namespace dlghost {

namespace {

constexpr guint kRetryMs = 250;

bool FocusIsPassword(const Dialog& dialog)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog.window));
    return focus != nullptr && GTK_IS_ENTRY(focus) && !gtk_entry_get_visibility(GTK_ENTRY(focus));
}

bool WantsHold(const Dialog& dialog)
{
    return dialog.window != nullptr && dialog.shown && gtk_widget_get_mapped(dialog.window) &&
           dialog.boxesOver == 0 && FocusIsPassword(dialog);
}

GdkSeat* SeatOf(const Dialog& dialog)
{
    return gdk_display_get_default_seat(gtk_widget_get_display(dialog.window));
}

void ShowWarning(Dialog& dialog, bool shown)
{
    if (dialog.warning != nullptr)
        gtk_widget_set_visible(dialog.warning, shown);
}

void StopRetrying(Dialog& dialog)
{
    if (dialog.holdRetry != 0)
        g_source_remove(dialog.holdRetry);
    dialog.holdRetry = 0;
}

gboolean Retry(gpointer data)
{
    auto& dialog = *static_cast<Dialog*>(data);
    dialog.holdRetry = 0;
    UpdateKeyboardHold(dialog);
    return G_SOURCE_REMOVE;
}

// A grab of the toolkit's own (a field's context menu) takes the keyboard from the
// dialog for a moment; the dialog takes it back once that grab has gone.
bool ToolkitGrabElsewhere(const Dialog& dialog)
{
    GtkWidget* current = gtk_grab_get_current();
    return current != nullptr && current != dialog.window;
}

void TryToHold(Dialog& dialog)
{
    GdkWindow* window = gtk_widget_get_window(dialog.window);
    GdkGrabStatus status = ToolkitGrabElsewhere(dialog)
                               ? GDK_GRAB_ALREADY_GRABBED
                               : gdk_seat_grab(SeatOf(dialog), window, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE, nullptr,
                                               nullptr, nullptr, nullptr);
    dialog.holding = status == GDK_GRAB_SUCCESS;
    // A toolkit grab of our own is no other program: nothing to warn of meanwhile.
    ShowWarning(dialog, !dialog.holding && !ToolkitGrabElsewhere(dialog));
    if (!dialog.holding && dialog.holdRetry == 0)
        dialog.holdRetry = g_timeout_add(kRetryMs, Retry, &dialog);
}

void OnSetFocus(GtkWindow*, GtkWidget*, gpointer data)
{
    UpdateKeyboardHold(*static_cast<Dialog*>(data));
}

gboolean OnStateEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    UpdateKeyboardHold(*static_cast<Dialog*>(data));
    return FALSE;
}

gboolean OnGrabBroken(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& dialog = *static_cast<Dialog*>(data);
    dialog.holding = false;
    if (dialog.holdRetry == 0)
        dialog.holdRetry = g_timeout_add(kRetryMs, Retry, &dialog);
    return FALSE;
}

}

void UpdateKeyboardHold(Dialog& dialog)
{
    if (!WantsHold(dialog)) {
        ReleaseKeyboardHold(dialog);
        return;
    }
    if (!dialog.holding)
        TryToHold(dialog);
}

void ReleaseKeyboardHold(Dialog& dialog)
{
    StopRetrying(dialog);
    if (dialog.window == nullptr)
        return;
    ShowWarning(dialog, false);
    if (dialog.holding)
        gdk_seat_ungrab(SeatOf(dialog));
    dialog.holding = false;
}

void FollowKeyboardHold(Dialog& dialog)
{
    g_signal_connect_after(dialog.window, "set-focus", G_CALLBACK(OnSetFocus), &dialog);
    g_signal_connect_after(dialog.window, "map-event", G_CALLBACK(OnStateEvent), &dialog);
    g_signal_connect(dialog.window, "unmap-event", G_CALLBACK(OnStateEvent), &dialog);
    g_signal_connect(dialog.window, "focus-in-event", G_CALLBACK(OnStateEvent), &dialog);
    g_signal_connect(dialog.window, "grab-broken-event", G_CALLBACK(OnGrabBroken), &dialog);
}

}
