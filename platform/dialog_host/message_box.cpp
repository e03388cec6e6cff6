// A message box as a small window of its own. Keys: Enter presses the focused button
// (the default one at first), the first letter of a button's name presses it (as in
// Windows' boxes, without Alt), Escape answers Cancel where the box has it and OK where
// OK is its only button; closing the window counts as Escape, and is refused where
// Escape means nothing.
#include "platform/dialog_host/message_box.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/dialog_host/dialog_window.h"
#include "platform/dialog_host/events.h"
#include "platform/dialog_host/layout.h"

namespace dlghost {

namespace {

// Puts up one modal GTK window per message box and sends back one button number for it.
// ShowMessageBox reads the type word for the buttons, icon and default button, builds the window
// and returns without waiting. Clicks, keys and the window's close request then all lead to
// Answer, which sends the number once and destroys the window. The handlers share one Box record,
// which belongs to the window and is freed with it, so none of them may use it after Answer.
enum Button { kOk = 1,
              kCancel = 2,
              kAbort = 3,
              kRetry = 4,
              kIgnore = 5,
              kYes = 6,
              kNo = 7 };

// Each mask cuts one hexadecimal digit out of the type. With 0x0123 the 3 gives Yes, No and
// Cancel, the 0x20 the question icon, and the 0x100 makes the second button, No, the default.
constexpr unsigned kTypeMask = 0x000F;
constexpr unsigned kIconMask = 0x00F0;
constexpr unsigned kDefaultMask = 0x0F00;
constexpr int kTextWidthChars = 60;

struct Box {
    int number;
    int owner;   // the dialog it is shown over, 0 for none
    std::vector<int> buttons;
    GtkWidget* window;
    bool answered;
};

std::vector<int> ButtonsOf(unsigned type)
{
    // A type without a case of its own gets a single OK, so the list is never empty;
    // ShowMessageBox relies on that to find a default button.
    switch (type & kTypeMask) {
    case 1:
        return {kOk, kCancel};
    case 2:
        return {kAbort, kRetry, kIgnore};
    case 3:
        return {kYes, kNo, kCancel};
    case 4:
        return {kYes, kNo};
    case 5:
        return {kRetry, kCancel};
    default:
        return {kOk};
    }
}

// The underscore must stay the first character: GTK makes the next letter the mnemonic, and OnKey
// reads that letter at index 1.
const char* LabelOf(int button)
{
    switch (button) {
    case kCancel:
        return "_Cancel";
    case kAbort:
        return "_Abort";
    case kRetry:
        return "_Retry";
    case kIgnore:
        return "_Ignore";
    case kYes:
        return "_Yes";
    case kNo:
        return "_No";
    default:
        return "_OK";
    }
}

const char* IconOf(unsigned type)
{
    switch (type & kIconMask) {
    case 0x10:
        return "dialog-error";   // MB_ICONHAND
    case 0x20:
        return "dialog-question";   // MB_ICONQUESTION
    case 0x30:
        return "dialog-warning";   // MB_ICONEXCLAMATION
    case 0x40:
        return "dialog-information";   // MB_ICONASTERISK
    default:
        return nullptr;
    }
}

void Answer(Box* box, int button)
{
    if (box->answered)
        return;
    box->answered = true;
    SendAnswer(box->number, button);
    int owner = box->owner;
    gtk_widget_destroy(box->window);
    BoxClosedOver(owner);
}

gboolean OnMapped(GtkWidget* window, GdkEvent*, gpointer)
{
    TakeFocus(window);
    return FALSE;
}

// What Escape answers: Cancel, or OK alone; 0 when the box has neither.
int EscapeAnswer(const Box& box)
{
    for (int button : box.buttons)
        if (button == kCancel)
            return kCancel;
    // Yes and No alone (type 4) give 0, as do Abort, Retry and Ignore. No button has the number 0,
    // so callers can test the result as a condition.
    return box.buttons.size() == 1 && box.buttons[0] == kOk ? kOk : 0;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* box = static_cast<Box*>(data);
    // Returning FALSE passes the key on to GTK's own handling, which deals with Alt and a
    // mnemonic, Tab and Enter.
    if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0)
        return FALSE;
    if (event->keyval == GDK_KEY_Escape) {
        if (int answer = EscapeAnswer(*box))
            Answer(box, answer);
        // Escape is consumed even when it answers nothing, so it goes no further.
        return TRUE;
    }
    guint32 character = gdk_keyval_to_unicode(event->keyval);
    // Keys without a character, and those outside ASCII, cannot match a label. The limit also
    // keeps the value within what tolower accepts.
    if (character == 0 || character > 0x7F)
        return FALSE;
    // The first letters differ within every type, so at most one button matches: in type 2, both r
    // and R press Retry and send 4.
    for (int button : box->buttons)
        if (std::tolower(static_cast<unsigned char>(LabelOf(button)[1])) == std::tolower(static_cast<int>(character))) {
            Answer(box, button);
            return TRUE;
        }
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* box = static_cast<Box*>(data);
    if (int answer = EscapeAnswer(*box))
        Answer(box, answer);
    // TRUE keeps GTK from destroying the window itself. Either Answer has already done so, or the
    // box has no answer for closing and must stay open.
    return TRUE;
}

// What one button's click handler needs. The signal connection owns it and frees it through
// FreePick; the Box it points to is only borrowed.
struct Pick {
    Box* box;
    int button;
};

void OnClicked(GtkButton*, gpointer data)
{
    auto* pick = static_cast<Pick*>(data);
    Answer(pick->box, pick->button);
}

void FreePick(gpointer data, GClosure*)
{
    delete static_cast<Pick*>(data);
}

void FreeBox(gpointer data)
{
    delete static_cast<Box*>(data);
}

GtkWidget* MakeBody(unsigned type, const std::string& text)
{
    GtkWidget* body = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    // A type without a known icon gives nullptr, and the text then stands alone.
    if (const char* icon = IconOf(type))
        gtk_box_pack_start(GTK_BOX(body), gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG), FALSE, FALSE, 0);
    GtkWidget* label = gtk_label_new(ToUtf8(text).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kTextWidthChars);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(body), label, TRUE, TRUE, 0);
    return body;
}

// Wide enough for the caption beside a title bar's buttons, as Windows sizes its boxes.
int LeastWidth(GtkWidget* widget, const std::string& caption)
{
    constexpr int kTitleBarButtons = 96;
    constexpr int kNarrowest = 200;
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, ToUtf8(caption).c_str());
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // A caption 300 pixels wide asks for 396; one of 80 would give 176 and is raised to 200.
    return std::max(width + kTitleBarButtons, kNarrowest);
}

}

void ShowMessageBox(int number, int owner, GtkWindow* ownerWindow, unsigned type, const std::string& caption,
                    const std::string& text)
{
    auto* box = new Box{number, owner, ButtonsOf(type), gtk_window_new(GTK_WINDOW_TOPLEVEL), false};
    GtkWindow* window = GTK_WINDOW(box->window);
    atk_object_set_role(gtk_widget_get_accessible(box->window), ATK_ROLE_ALERT);
    g_object_set_data_full(G_OBJECT(window), "vlm-box", box, FreeBox);
    gtk_window_set_title(window, ToUtf8(caption).c_str());
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_position(window, ownerWindow != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    if (ownerWindow != nullptr)
        gtk_window_set_transient_for(window, ownerWindow);
    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_pack_start(GTK_BOX(content), MakeBody(type, text), TRUE, TRUE, 0);
    GtkWidget* row = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(row), GTK_BUTTONBOX_CENTER);
    gtk_box_set_spacing(GTK_BOX(row), 8);
    size_t defaultIndex = (type & kDefaultMask) >> 8;
    if (defaultIndex >= box->buttons.size())
        defaultIndex = 0;
    GtkWidget* defaultButton = nullptr;
    for (size_t i = 0; i < box->buttons.size(); ++i) {
        GtkWidget* button = gtk_button_new_with_mnemonic(LabelOf(box->buttons[i]));
        g_signal_connect_data(button, "clicked", G_CALLBACK(OnClicked), new Pick{box, box->buttons[i]}, FreePick,
                              static_cast<GConnectFlags>(0));
        gtk_container_add(GTK_CONTAINER(row), button);
        // As in a dialog: the focused button is drawn as the default while it has the focus.
        gtk_widget_set_can_default(button, TRUE);
        if (i == defaultIndex)
            defaultButton = button;
    }
    gtk_box_pack_start(GTK_BOX(content), row, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), content);
    gtk_widget_set_size_request(content, LeastWidth(content, caption), -1);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), box);
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), box);
    g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), nullptr);
    gtk_widget_add_events(box->window, GDK_STRUCTURE_MASK);
    BoxOpenedOver(owner);
    // The default is set before the window is shown: the toolkit marks it as the default
    // only while no other button has the focus, and showing gives the first one the focus.
    gtk_window_set_default(window, defaultButton);
    gtk_widget_show_all(box->window);
    gtk_widget_grab_focus(defaultButton);
    gtk_window_present(window);
}

}
