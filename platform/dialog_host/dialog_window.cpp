// Building a dialog's window and its controls, the keys a dialog answers, live changes.
//
// Keys as in a Windows dialog: Tab and Shift+Tab walk the controls that have WS_TABSTOP
// in the template's order, Escape presses Cancel, Alt with a label's mnemonic letter
// moves to the control after that label. Enter ends a field as at any prompt: in an edit
// field with another after it in the tab order it moves there, in the last one it presses
// the default button (BS_DEFPUSHBUTTON, else OK); on a button it presses that button. So
// a dialog that asks a password twice is answered password, Enter, password, Enter, and
// Enter in the first field of three never presses OK with two empty ones.
#include "platform/dialog_host/dialog_window.h"

#include <algorithm>
#include <cstring>

#include "platform/dialog_host/code_page.h"
#include "platform/dialog_host/events.h"
#include "platform/dialog_host/keyboard_hold.h"
#include "platform/dialog_host/layout.h"
#include "platform/dialog_host/secure_buffer.h"
#include "platform/dialog_host/secure_memory.h"

namespace dlghost {

namespace {

constexpr int kMaxEditLength = 1023;   // what a window text holds
constexpr char kHoldWarning[] =
    "The keyboard could not be held for this password: another program may see what you type.";

// Static texts and controls without a widget never take the focus. The test reads the stored
// style, so ChangeStyle must update that as well as the widget.
bool Focusable(const Control& control)
{
    return control.widget != nullptr && (control.kind == ControlKind::Edit || control.kind == ControlKind::Button) &&
           (control.style & kVisible) != 0 && (control.style & kDisabled) == 0;
}

int DefaultButtonId(const Dialog& dialog)
{
    // The first button in template order with the default type wins; the stored id is returned
    // even if that button is hidden or disabled.
    for (const Control& control : dialog.controls)
        if (control.kind == ControlKind::Button && (control.style & kButtonTypeMask) == kDefaultPushButton)
            return control.id;
    return kIdOk;
}

// The next (or previous) tab stop after the focused control, wrapping round.
void MoveTabFocus(Dialog& dialog, bool backwards)
{
    // Collected afresh for each key, because styles can change while the dialog is open and
    // AddControl can move the controls in memory.
    std::vector<Control*> stops;
    for (Control& control : dialog.controls)
        if (Focusable(control) && (control.style & kTabStop) != 0)
            stops.push_back(&control);
    if (stops.empty())
        return;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog.window));
    auto at = std::find_if(stops.begin(), stops.end(), [&](Control* c) { return c->widget == focus; });
    // Going back adds size - 1 instead of subtracting 1, so the unsigned index can't drop below
    // zero: with three stops, back from 0 is (0 + 2) % 3 = 2. When the focus is on none of the
    // stops, the walk starts at the last or the first one.
    size_t index = at == stops.end() ? (backwards ? stops.size() - 1 : 0)
                                     : (static_cast<size_t>(at - stops.begin()) + (backwards ? stops.size() - 1 : 1)) %
                                           stops.size();
    gtk_widget_grab_focus(stops[index]->widget);
}

// The edit field after the one with the focus, in the tab order; nullptr after the last.
Control* NextField(Dialog& dialog, GtkWidget* focus)
{
    bool after = false;
    for (Control& control : dialog.controls) {
        if (after && control.kind == ControlKind::Edit && Focusable(control) && (control.style & kTabStop) != 0)
            return &control;
        if (control.widget == focus)
            after = true;
    }
    return nullptr;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    Dialog& dialog = *static_cast<Dialog*>(data);
    bool modified = (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0;
    switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
        if (modified)
            return FALSE;
        MoveTabFocus(dialog, event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK) != 0);
        return TRUE;
    case GDK_KEY_Escape:
        SendPress(dialog, kIdCancel);
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog.window));
        if (focus != nullptr && GTK_IS_BUTTON(focus))
            return FALSE;   // the focused button presses itself
        if (Control* next = focus != nullptr && GTK_IS_ENTRY(focus) ? NextField(dialog, focus) : nullptr) {
            gtk_widget_grab_focus(next->widget);
            return TRUE;
        }
        SendPress(dialog, DefaultButtonId(dialog));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// TRUE keeps GTK from destroying the window, so the widget pointers in the record stay valid until
// DestroyDialogWindow.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    SendClose(*static_cast<Dialog*>(data));
    return TRUE;   // the platform decides; it ends the dialog if the procedure does
}

gboolean OnMapped(GtkWidget* window, GdkEvent*, gpointer data)
{
    Dialog& dialog = *static_cast<Dialog*>(data);
    KeepOnScreen(dialog, OwnerOf(dialog));
    TakeFocus(window);
    SendMapped(dialog);
    return FALSE;
}

// A character that the Windows code page lacks is refused as it is typed (or pasted),
// with the bell, as the terminal host refuses it: a field holds only what the platform
// can keep, and nothing is ever stored in place of what the person meant.
void OnInsertText(GtkEditable* editable, gchar* text, gint length, gint*, gpointer)
{
    size_t bytes = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (Cp1252Takes(text, bytes))
        return;
    gtk_widget_error_bell(GTK_WIDGET(editable));
    g_signal_stop_emission_by_name(editable, "insert-text");
}

// What a button's handler needs. It holds the id rather than a Control pointer, because a later
// push_back in AddControl may move the controls.
struct Click {
    Dialog* dialog;
    int id;
};

void OnClicked(GtkButton*, gpointer data)
{
    auto* click = static_cast<Click*>(data);
    SendPress(*click->dialog, click->id);
}

// GLib calls this when the signal connection goes, at the latest with the button, so each Click is
// freed once.
void FreeClick(gpointer data, GClosure*)
{
    delete static_cast<Click*>(data);
}

// For statics and buttons that already have a widget. The conversion to UTF-8 comes first, because
// MnemonicLabel works on UTF-8 text.
void SetLabelText(Control& control)
{
    std::string label = MnemonicLabel(ToUtf8(control.text));
    if (control.kind == ControlKind::Button)
        gtk_button_set_label(GTK_BUTTON(control.widget), label.c_str());
    else
        gtk_label_set_text_with_mnemonic(GTK_LABEL(control.widget), label.c_str());
}

// A static text wraps at word ends where its cell has room for two lines or more, as
// SS_LEFT and SS_CENTER do; a one-line cell cuts a long text in the middle with an
// ellipsis, so a long path keeps its drive and its file name.
GtkWidget* MakeStatic(const Control& control)
{
    GtkWidget* label = gtk_label_new(nullptr);
    unsigned long align = control.style & kStaticAlignMask;
    // Alignment 1 centres and 2 goes right; 0 and 3 both go left. The xalign places the text block
    // in its cell, while the justify setting below lines up the wrapped lines among themselves.
    float x = align == 1 ? 0.5f : align == 2 ? 1.0f
                                             : 0.0f;
    gtk_label_set_xalign(GTK_LABEL(label), x);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_justify(GTK_LABEL(label), align == 1 ? GTK_JUSTIFY_CENTER : align == 2 ? GTK_JUSTIFY_RIGHT
                                                                                         : GTK_JUSTIFY_LEFT);
    // A line is about 8 dialog units high, so 16 is room for two. TextFits in layout.cpp reads the
    // wrap setting back from the label to decide how to measure it.
    if (control.cy >= 16) {
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    } else {
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    }
    return label;
}

// Brings the entry in line with the record's limit and password settings; used at creation and
// again by ChangeEdit. It needs control.widget to be set.
void ApplyEditState(Control& control)
{
    GtkEntry* entry = GTK_ENTRY(control.widget);
    // A limit of 0, a negative one or one of 1023 and more all give 1023. GTK cuts text already in
    // the entry when it is longer than the new limit.
    int limit = control.limit > 0 && control.limit < kMaxEditLength ? control.limit : kMaxEditLength;
    gtk_entry_set_max_length(entry, limit);
    // Either sign is enough: a password character, or the style bit alone, which then shows '*'.
    bool hidden = control.passwordChar != 0 || (control.style & kEditPassword) != 0;
    gtk_entry_set_visibility(entry, hidden ? FALSE : TRUE);
    gtk_entry_set_input_purpose(entry, hidden ? GTK_INPUT_PURPOSE_PASSWORD : GTK_INPUT_PURPOSE_FREE_FORM);
    if (hidden) {
        char shown = control.passwordChar != 0 ? static_cast<char>(control.passwordChar) : '*';
        // One 1252 byte takes at most three UTF-8 bytes and a terminator. For example, 0x95
        // becomes the three bytes of U+2022, which g_utf8_get_char reads back as one character.
        char utf8[8];
        Cp1252ToUtf8(&shown, 1, utf8, sizeof utf8);
        gtk_entry_set_invisible_char(entry, g_utf8_get_char(utf8));
    }
}

GtkWidget* MakeEdit(Control& control, const char* text, size_t length)
{
    GtkEntryBuffer* buffer = NewSecureBuffer();
    GtkWidget* entry = gtk_entry_new_with_buffer(buffer);
    g_object_unref(buffer);
    gtk_entry_set_has_frame(GTK_ENTRY(entry), (control.style & kBorder) != 0);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), FALSE);
    g_signal_connect(entry, "insert-text", G_CALLBACK(OnInsertText), nullptr);
    control.widget = entry;
    ApplyEditState(control);
    ChangeEditText(control, text, length);
    return entry;
}

bool HasMnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] != '&')
            return true;
        if (text[i] == '&')
            ++i;
    }
    return false;
}

// The control after a label that its mnemonic moves to: the next edit field or button.
// A text without a mnemonic (an explanation above the fields) moves nowhere, and so
// labels nothing for assistive technologies either.
GtkWidget* MnemonicTarget(Dialog& dialog, size_t labelIndex)
{
    if (!HasMnemonic(dialog.controls[labelIndex].text))
        return nullptr;
    for (size_t i = labelIndex + 1; i < dialog.controls.size(); ++i)
        if (dialog.controls[i].kind == ControlKind::Edit || dialog.controls[i].kind == ControlKind::Button)
            return dialog.controls[i].widget;
    return nullptr;
}

// Each field is labelled by its prompt, as the platform names it, for a screen reader.
void LabelFields(Dialog& dialog)
{
    for (Control& field : dialog.controls) {
        Control* prompt = field.kind == ControlKind::Edit ? FindControl(dialog, field.prompt) : nullptr;
        if (prompt == nullptr || prompt->kind != ControlKind::Static || prompt->widget == nullptr)
            continue;
        AtkObject* entry = gtk_widget_get_accessible(field.widget);
        AtkObject* label = gtk_widget_get_accessible(prompt->widget);
        atk_object_add_relationship(entry, ATK_RELATION_LABELLED_BY, label);
        atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, entry);
    }
}

bool IsDefaultButton(const Control& control)
{
    return control.kind == ControlKind::Button && (control.style & kButtonTypeMask) == kDefaultPushButton;
}

// The bar below the fields that says the keyboard could not be held; hidden until then.
GtkWidget* MakeWarning()
{
    GtkWidget* warning = gtk_label_new(kHoldWarning);
    gtk_label_set_line_wrap(GTK_LABEL(warning), TRUE);
    gtk_label_set_xalign(GTK_LABEL(warning), 0.0f);
    gtk_widget_set_margin_start(warning, 6);
    gtk_widget_set_margin_end(warning, 6);
    gtk_widget_set_margin_top(warning, 4);
    gtk_widget_set_margin_bottom(warning, 4);
    gtk_style_context_add_class(gtk_widget_get_style_context(warning), "warning");
    gtk_widget_set_no_show_all(warning, TRUE);
    return warning;
}

// Shows or hides the widget and enables or disables it from the stored style. Controls of kind
// Other have no widget and are passed over.
void ApplyStyle(Control& control)
{
    if (control.widget == nullptr)
        return;
    gtk_widget_set_visible(control.widget, (control.style & kVisible) != 0);
    gtk_widget_set_sensitive(control.widget, (control.style & kDisabled) == 0);
}

}

void ChangeEditText(Control& control, const char* text, size_t length)
{
    // The old text is deleted (and so wiped) first; the new one is converted in locked
    // memory and goes straight into the field's buffer.
    GtkEntryBuffer* buffer = gtk_entry_get_buffer(GTK_ENTRY(control.widget));
    // A length of -1 deletes everything. This happens before the slot is taken, so when no slot is
    // free the field ends up empty instead of keeping the old text.
    gtk_entry_buffer_delete_text(buffer, 0, -1);
    char* utf8 = TakeSecureSlot();
    if (utf8 == nullptr)
        return;
    size_t bytes = Cp1252ToUtf8(text, length, utf8, kSecureSlotBytes);
    // GTK counts characters here, not bytes: the single 1252 byte 0x80 is three bytes in UTF-8 but
    // a length of 1.
    gtk_entry_buffer_insert_text(buffer, 0, utf8, static_cast<gint>(g_utf8_strlen(utf8, static_cast<gssize>(bytes))));
    GiveSecureSlot(utf8);
}

void TakeFocus(GtkWidget* window)
{
    if (GdkWindow* shown = window != nullptr ? gtk_widget_get_window(window) : nullptr)
        gdk_window_focus(shown, GDK_CURRENT_TIME);
}

void CreateDialogWindow(Dialog& dialog, Dialog* owner)
{
    dialog.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(dialog.window), ToUtf8(dialog.caption).c_str());
    gtk_window_set_resizable(GTK_WINDOW(dialog.window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog.window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_modal(GTK_WINDOW(dialog.window), TRUE);
    atk_object_set_role(gtk_widget_get_accessible(dialog.window), ATK_ROLE_DIALOG);
    if (owner != nullptr && owner->window != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(dialog.window), GTK_WINDOW(owner->window));
    // A GtkLayout takes the size it is given, whatever its children would like.
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    dialog.fixed = gtk_layout_new(nullptr, nullptr);
    dialog.warning = MakeWarning();
    gtk_box_pack_start(GTK_BOX(column), dialog.fixed, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), dialog.warning, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(dialog.window), column);
    gtk_widget_show(column);
    g_signal_connect(dialog.window, "key-press-event", G_CALLBACK(OnKey), &dialog);
    g_signal_connect(dialog.window, "delete-event", G_CALLBACK(OnDelete), &dialog);
    g_signal_connect(dialog.window, "map-event", G_CALLBACK(OnMapped), &dialog);
    gtk_widget_add_events(dialog.window, GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);
    FollowKeyboardHold(dialog);
}

void AddControl(Dialog& dialog, const Control& described, const char* editText, size_t editLength)
{
    dialog.controls.push_back(described);
    Control& control = dialog.controls.back();
    control.widget = nullptr;
    switch (control.kind) {
    case ControlKind::Static:
        control.widget = MakeStatic(control);
        SetLabelText(control);
        break;
    case ControlKind::Edit:
        MakeEdit(control, editText, editLength);
        break;
    case ControlKind::Button:
        control.widget = gtk_button_new_with_mnemonic("");
        SetLabelText(control);
        // Every push button may be the default, as in Windows: the one with the focus
        // is drawn as the default while it has it, and the default one again after.
        gtk_widget_set_can_default(control.widget, TRUE);
        g_signal_connect_data(control.widget, "clicked", G_CALLBACK(OnClicked), new Click{&dialog, control.id},
                              FreeClick, static_cast<GConnectFlags>(0));
        break;
    case ControlKind::Other:
        return;
    }
    gtk_layout_put(GTK_LAYOUT(dialog.fixed), control.widget, 0, 0);
    ApplyStyle(control);
}

void ShowDialog(Dialog& dialog, Dialog* owner, int focusHandle)
{
    for (size_t i = 0; i < dialog.controls.size(); ++i)
        if (dialog.controls[i].kind == ControlKind::Static)
            gtk_label_set_mnemonic_widget(GTK_LABEL(dialog.controls[i].widget), MnemonicTarget(dialog, i));
    LabelFields(dialog);
    gtk_widget_show(dialog.fixed);
    LayOutControls(dialog);
    int width = 0;
    gtk_widget_get_size_request(dialog.fixed, &width, nullptr);
    gtk_widget_set_size_request(dialog.warning, width, -1);
    for (Control& control : dialog.controls)
        if (IsDefaultButton(control) && control.widget != nullptr)
            gtk_widget_grab_default(control.widget);
    PlaceWindow(dialog, owner);
    ChangeFocus(dialog, focusHandle);
    dialog.shown = true;
    gtk_window_present(GTK_WINDOW(dialog.window));
}

void DestroyDialogWindow(Dialog& dialog)
{
    ReleaseKeyboardHold(dialog);
    if (dialog.window != nullptr)
        gtk_widget_destroy(dialog.window);
    dialog.window = nullptr;
    dialog.fixed = nullptr;
    dialog.warning = nullptr;
    for (Control& control : dialog.controls)
        control.widget = nullptr;
}

// The pointer leads into the controls vector, so it must not be kept across AddControl.
Control* FindControl(Dialog& dialog, int handle)
{
    for (Control& control : dialog.controls)
        if (control.handle == handle)
            return &control;
    return nullptr;
}

void ChangeText(Dialog& dialog, int handle, const char* text, size_t length)
{
    if (handle == dialog.handle) {
        // The length counts, not a terminator. The dialog's own handle means the caption.
        dialog.caption.assign(text, length);
        gtk_window_set_title(GTK_WINDOW(dialog.window), ToUtf8(dialog.caption).c_str());
        return;
    }
    Control* control = FindControl(dialog, handle);
    if (control == nullptr || control->widget == nullptr)
        return;
    // Edit text takes its own path and never enters control->text, which is ordinary memory.
    if (control->kind == ControlKind::Edit) {
        ChangeEditText(*control, text, length);
        return;
    }
    control->text.assign(text, length);
    SetLabelText(*control);
}

void ChangeStyle(Dialog& dialog, int handle, unsigned long style)
{
    if (handle == dialog.handle) {
        // DialogBox shows a dialog whatever its template says; ShowWindow may hide it later.
        gtk_widget_set_sensitive(dialog.fixed, (style & kDisabled) == 0);
        if (dialog.shown)
            gtk_widget_set_visible(dialog.window, (style & kVisible) != 0);
        UpdateKeyboardHold(dialog);
        return;
    }
    Control* control = FindControl(dialog, handle);
    if (control == nullptr)
        return;
    control->style = style;
    ApplyStyle(*control);
    UpdateKeyboardHold(dialog);
}

void ChangeEdit(Dialog& dialog, int handle, int limit, int passwordChar)
{
    Control* control = FindControl(dialog, handle);
    if (control == nullptr || control->kind != ControlKind::Edit || control->widget == nullptr)
        return;
    control->limit = limit;
    control->passwordChar = passwordChar;
    ApplyEditState(*control);
    UpdateKeyboardHold(dialog);
}

void ChangePlace(Dialog& dialog, Dialog* owner, int handle, int x, int y, int cx, int cy, bool centred)
{
    if (handle == dialog.handle) {
        dialog.x = x, dialog.y = y, dialog.cx = cx, dialog.cy = cy, dialog.centred = centred;
        if (dialog.shown) {
            SizeClientArea(dialog);
            PlaceWindow(dialog, owner);
        }
        return;
    }
    Control* control = FindControl(dialog, handle);
    if (control == nullptr)
        return;
    control->x = x, control->y = y, control->cx = cx, control->cy = cy;
    if (dialog.shown)
        PlaceControl(dialog, *control);
}

// Requests for static texts and for hidden or disabled controls are ignored, so the focus stays
// where it was.
void ChangeFocus(Dialog& dialog, int handle)
{
    Control* control = FindControl(dialog, handle);
    if (control != nullptr && Focusable(*control))
        gtk_widget_grab_focus(control->widget);
}

}
