// The platform's lines, handled: the dialogs open in this program and what changes in them.
// A line that does not parse is ignored: the platform and this program come from one
// build, so such a line is a fault to survive, not a request to answer.
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/dialog_host/channel.h"
#include "platform/dialog_host/dialog_window.h"
#include "platform/dialog_host/keyboard_hold.h"
#include "platform/dialog_host/message_box.h"
#include "platform/dialog_host/secure_memory.h"
#include "platform/window/host_protocol.h"

namespace dlghost {

namespace {

using plat::hostproto::Decode;
using plat::hostproto::ParseNumber;
using Words = std::vector<std::string_view>;

// Upper bound for a window handle. Zero passes the range checks too, and as an owner it means that
// there is none.
constexpr long kMaxHandle = 0xFFFF;
// Default bound of Numbers in both directions, so a place or size is taken from -32767 to 32767.
constexpr long kMaxUnits = 32767;

// Owns the open dialogs in the order they were opened. Each is held by pointer, so a Dialog keeps
// its address when the vector grows or another entry is erased.
std::vector<std::unique_ptr<Dialog>> gDialogs;

Dialog* FindDialog(long handle)
{
    for (auto& dialog : gDialogs)
        if (dialog->handle == handle)
            return dialog.get();
    return nullptr;
}

// The dialog that a window handle belongs to: the dialog itself or one of its controls.
Dialog* DialogOf(long handle)
{
    // Dialogs are tried before controls, so a number that names both means the dialog.
    if (Dialog* dialog = FindDialog(handle))
        return dialog;
    for (auto& dialog : gDialogs)
        if (FindControl(*dialog, static_cast<int>(handle)) != nullptr)
            return dialog.get();
    return nullptr;
}

// The GTK window of an open dialog, or nullptr for handle zero, an unknown handle or a dialog
// without a window.
GtkWindow* WindowOf(long handle)
{
    Dialog* dialog = handle != 0 ? FindDialog(handle) : nullptr;
    return dialog != nullptr && dialog->window != nullptr ? GTK_WINDOW(dialog->window) : nullptr;
}

// Numbers words[first .. first + count - 1] into values.
bool Numbers(const Words& words, size_t first, size_t count, long* values, long low = -kMaxUnits,
             long high = kMaxUnits)
{
    // Only too few words fail here; extra ones pass, so callers compare words.size() with the
    // exact count themselves.
    if (words.size() < first + count)
        return false;
    // A failure part way leaves the earlier values written, so callers use the array only after
    // true.
    for (size_t i = 0; i < count; ++i)
        if (!ParseNumber(words[first + i], low, high, &values[i]))
            return false;
    return true;
}

// A text that may be a password is decoded into locked memory and wiped after use.
class SecretText {
public:
    explicit SecretText(std::string_view word) : slot_(TakeSecureSlot())
    {
        // With no slot free nothing is decoded and ok() stays false, so the line is dropped
        // instead of its text going into ordinary memory.
        ok_ = slot_ != nullptr && plat::hostproto::DecodeInto(word, slot_, kSecureSlotBytes, &length_);
    }
    // Runs on every way out of the handler, early returns included, so no path leaves the text in
    // its slot.
    ~SecretText() { GiveSecureSlot(slot_); }
    // A copy would give the same slot back twice, the second time perhaps while another text is
    // using it.
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    bool ok() const { return ok_; }
    // Valid only while this object lives, since the slot is wiped and given back with it.
    const char* data() const { return slot_; }
    size_t length() const { return length_; }

private:
    char* slot_;
    size_t length_ = 0;
    bool ok_ = false;
};

// A place word: centred (true), placed (false); false in *known for anything else.
bool PlaceWord(std::string_view word, bool* centred)
{
    *centred = word == plat::hostproto::kCentred;
    return *centred || word == plat::hostproto::kPlaced;
}

void OpenDialog(const Words& words)
{
    long n[6];
    bool centred = false;
    std::string caption;
    // Words 1 and 2 are handle and owner, 3 to 6 the place and size (n[2] to n[5]), 7 the place
    // word and 8 the caption. The size test comes first because it guards the indexing after it. A
    // handle already open is refused, which keeps handles unique in the list.
    if (words.size() != 9 || !Numbers(words, 1, 2, n, 0, kMaxHandle) || !Numbers(words, 3, 4, n + 2) ||
        !PlaceWord(words[7], &centred) || !Decode(words[8], &caption) || FindDialog(n[0]) != nullptr)
        return;
    auto dialog = std::make_unique<Dialog>();
    dialog->handle = static_cast<int>(n[0]);
    dialog->owner = static_cast<int>(n[1]);
    dialog->x = static_cast<int>(n[2]), dialog->y = static_cast<int>(n[3]);
    dialog->cx = static_cast<int>(n[4]), dialog->cy = static_cast<int>(n[5]);
    dialog->centred = centred;
    dialog->caption = caption;
    // The dialog is not in the list yet, so one that names itself as owner gets no owner here.
    CreateDialogWindow(*dialog, OwnerOf(*dialog));
    gDialogs.push_back(std::move(dialog));
}

ControlKind KindNamed(std::string_view word)
{
    if (word == "static")
        return ControlKind::Static;
    if (word == "edit")
        return ControlKind::Edit;
    if (word == "button")
        return ControlKind::Button;
    // An unknown kind still becomes a control instead of making the line fail.
    return ControlKind::Other;
}

void AddDescribedControl(const Words& words)
{
    long head[3], style[1], place[4], edit[3];
    // Word 4, skipped by the number checks, is the kind. The style may use all 32 bits, hence its
    // own upper bound.
    if (words.size() != 14 || !Numbers(words, 1, 3, head, -kMaxHandle, kMaxHandle) ||
        !Numbers(words, 5, 1, style, 0, 0xFFFFFFFFL) || !Numbers(words, 6, 4, place) ||
        !Numbers(words, 10, 3, edit, 0, kMaxHandle))
        return;
    Dialog* dialog = FindDialog(head[0]);
    SecretText text(words[13]);
    // Controls are taken only between the "dialog" line and the "show" line of their dialog.
    if (dialog == nullptr || dialog->shown || !text.ok())
        return;
    Control control = {static_cast<int>(head[1]), static_cast<int>(head[2]), KindNamed(words[4]), static_cast<unsigned long>(style[0]), static_cast<int>(place[0]), static_cast<int>(place[1]), static_cast<int>(place[2]), static_cast<int>(place[3]), static_cast<int>(edit[0]), static_cast<int>(edit[1]), static_cast<int>(edit[2]), {}, nullptr};
    if (control.kind == ControlKind::Edit) {
        // An edit's text may be a password, so it is passed straight from the locked slot and
        // control.text stays empty. Other kinds copy theirs into an ordinary string below.
        AddControl(*dialog, control, text.data(), text.length());
        return;
    }
    control.text.assign(text.data(), text.length());
    AddControl(*dialog, control, nullptr, 0);
}

void EndDialogWindow(long handle)
{
    auto at = std::find_if(gDialogs.begin(), gDialogs.end(), [&](auto& d) { return d->handle == handle; });
    if (at == gDialogs.end())
        return;
    // The window goes first, because erasing the entry frees the Dialog that it is destroyed
    // through.
    DestroyDialogWindow(**at);
    gDialogs.erase(at);
}

void ShowBox(const Words& words)
{
    long n[3];
    std::string caption, text;
    if (words.size() != 6 || !Numbers(words, 1, 3, n, 0, 0xFFFFFFFFL) || !Decode(words[4], &caption) ||
        !Decode(words[5], &text))
        return;
    // An owner that is not open gives a null window, and the box is still shown.
    ShowMessageBox(static_cast<int>(n[0]), static_cast<int>(n[1]), WindowOf(n[1]), static_cast<unsigned>(n[2]),
                   caption, text);
}

// The program that the host shows dialogs for: its windows' class and the application's
// name for assistive technologies are that program's, not this one's.
void NameProgram(const Words& words)
{
    // Counted in bytes of UTF-8, not in characters.
    constexpr size_t kLongestName = 64;
    std::string name;
    if (words.size() != 2 || !Decode(words[1], &name) || name.empty() || name.size() > kLongestName ||
        !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return;
    g_set_prgname(name.c_str());
    g_set_application_name(name.c_str());
    std::string windowClass = name;
    // Only an ASCII letter changes: "editor" gives the class "Editor", while a name that starts
    // with a multi-byte character stays as it is.
    windowClass[0] = g_ascii_toupper(windowClass[0]);
    gdk_set_program_class(windowClass.c_str());
}

// Lines that change a window the host already shows: text, style, edit, move, focus.
void ChangeWindow(std::string_view verb, const Words& words)
{
    long handle = 0;
    if (words.size() < 2 || !ParseNumber(words[1], 0, kMaxHandle, &handle))
        return;
    Dialog* dialog = DialogOf(handle);
    // Covers both an unknown handle and a dialog that has no window.
    if (dialog == nullptr || dialog->window == nullptr)
        return;
    int h = static_cast<int>(handle);
    long n[4];
    if (verb == "text" && words.size() == 3) {
        // Any field's new text may be a password, so every text passes through a locked slot,
        // captions included.
        SecretText text(words[2]);
        if (text.ok())
            ChangeText(*dialog, h, text.data(), text.length());
    } else if (verb == "style" && Numbers(words, 2, 1, n, 0, 0xFFFFFFFFL) && words.size() == 3) {
        ChangeStyle(*dialog, h, static_cast<unsigned long>(n[0]));
    } else if (verb == "edit" && Numbers(words, 2, 2, n, 0, kMaxHandle) && words.size() == 4) {
        ChangeEdit(*dialog, h, static_cast<int>(n[0]), static_cast<int>(n[1]));
    } else if (verb == "move" && Numbers(words, 2, 4, n) && words.size() == (h == dialog->handle ? 7u : 6u)) {
        bool centred = false;
        if (h == dialog->handle && !PlaceWord(words[6], &centred))
            return;
        ChangePlace(*dialog, OwnerOf(*dialog), h, static_cast<int>(n[0]), static_cast<int>(n[1]),
                    static_cast<int>(n[2]), static_cast<int>(n[3]), centred);
    } else if (verb == "focus" && words.size() == 2) {
        ChangeFocus(*dialog, h);
    }
}

}

Dialog* OwnerOf(const Dialog& dialog)
{
    // Looked up by handle at each call and never stored as a pointer, so an owner that has ended
    // simply counts as none.
    Dialog* owner = dialog.owner != 0 ? FindDialog(dialog.owner) : nullptr;
    return owner != nullptr && owner->window != nullptr ? owner : nullptr;
}

void BoxOpenedOver(int dialogHandle)
{
    if (Dialog* dialog = dialogHandle != 0 ? FindDialog(dialogHandle) : nullptr) {
        // A count and not a flag, since several boxes can be open over one dialog.
        ++dialog->boxesOver;
        UpdateKeyboardHold(*dialog);
    }
}

void BoxClosedOver(int dialogHandle)
{
    Dialog* dialog = dialogHandle != 0 ? FindDialog(dialogHandle) : nullptr;
    // The dialog may have ended while the box was open.
    if (dialog == nullptr || dialog->window == nullptr)
        return;
    // Held at zero, so a close without a matching open cannot make the count negative and upset
    // later boxes.
    dialog->boxesOver = std::max(0, dialog->boxesOver - 1);
    TakeFocus(dialog->window);
    UpdateKeyboardHold(*dialog);
}

void HandleLine(const char* line, size_t length)
{
    // The words are views, not copies, so the line's bytes have to stay unchanged until its
    // handler returns.
    Words words = plat::hostproto::Split(std::string_view(line, length));
    if (words.empty())
        return;
    std::string_view verb = words[0];
    long n[2];
    if (verb == "dialog") {
        OpenDialog(words);
    } else if (verb == "control") {
        AddDescribedControl(words);
    } else if (verb == "show" && words.size() == 3 && Numbers(words, 1, 2, n, 0, kMaxHandle)) {
        // A second "show" for the same dialog does nothing.
        if (Dialog* dialog = FindDialog(n[0]); dialog != nullptr && !dialog->shown)
            ShowDialog(*dialog, OwnerOf(*dialog), static_cast<int>(n[1]));
    } else if (verb == "end" && words.size() == 2 && Numbers(words, 1, 1, n, 0, kMaxHandle)) {
        EndDialogWindow(n[0]);
    } else if (verb == "box") {
        ShowBox(words);
    } else if (verb == "program") {
        NameProgram(words);
    } else if (verb == "beep") {
        gdk_display_beep(gdk_display_get_default());
    } else {
        // Also reached by a "show" or "end" with the wrong words; ChangeWindow knows neither verb,
        // so they are ignored there.
        ChangeWindow(verb, words);
    }
}

}
