// Lines to the platform: field, press, close, mapped, answer.
#include "platform/dialog_host/events.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dialog_host/channel.h"
#include "platform/dialog_host/code_page.h"
#include "platform/dialog_host/secure_memory.h"
#include "platform/window/host_protocol.h"

namespace dlghost {

namespace {

// Two locked slots: the field's text in code page 1252, then the line that carries it.
class SecretScratch {
public:
    // Either slot may come back null when none is free, so callers check ready() before using the
    // buffers.
    SecretScratch() : text_(TakeSecureSlot()), line_(TakeSecureSlot()) {}
    ~SecretScratch()
    {
        GiveSecureSlot(text_);
        GiveSecureSlot(line_);
    }
    // A copy would give the same two slots back twice.
    SecretScratch(const SecretScratch&) = delete;
    SecretScratch& operator=(const SecretScratch&) = delete;
    bool ready() const { return text_ != nullptr && line_ != nullptr; }
    char* text() { return text_; }
    char* line() { return line_; }

private:
    char* text_;
    char* line_;
};

void SendField(const Dialog& dialog, const Control& field, SecretScratch& scratch)
{
    const char* typed = gtk_entry_get_text(GTK_ENTRY(field.widget));
    size_t length = 0;
    if (!Utf8ToCp1252(typed, std::strlen(typed), scratch.text(), kSecureSlotBytes, &length))
        return;
    int head = std::snprintf(scratch.line(), kSecureSlotBytes, "field %d %d ", dialog.handle, field.id);
    if (head <= 0)
        return;
    size_t encoded = plat::hostproto::EncodeInto(scratch.text(), length, scratch.line() + head,
                                                 kSecureSlotBytes - static_cast<size_t>(head));
    if (encoded > 0)
        SendSecretLine(scratch.line(), static_cast<size_t>(head) + encoded);
    Wipe(scratch.text(), kSecureSlotBytes);
    Wipe(scratch.line(), kSecureSlotBytes);
}

// Every field holds only what code page 1252 has (each refuses anything else as it is
// typed); a field that did not would be sent as no text at all, never as a guess.
bool FieldsConvert(const Dialog& dialog)
{
    for (const Control& control : dialog.controls) {
        if (control.kind != ControlKind::Edit || control.widget == nullptr)
            continue;
        const char* typed = gtk_entry_get_text(GTK_ENTRY(control.widget));
        if (!Cp1252Takes(typed, std::strlen(typed)))
            return false;
    }
    return true;
}

}

void SendPress(const Dialog& dialog, int buttonId)
{
    if (!FieldsConvert(dialog)) {
        gtk_widget_error_bell(dialog.window);
        return;
    }
    SecretScratch scratch;
    if (scratch.ready())
        for (const Control& control : dialog.controls)
            if (control.kind == ControlKind::Edit && control.widget != nullptr)
                SendField(dialog, control, scratch);
    SendLine("press " + std::to_string(dialog.handle) + " " + std::to_string(buttonId));
}

void SendClose(const Dialog& dialog)
{
    SendLine("close " + std::to_string(dialog.handle));
}

void SendMapped(const Dialog& dialog)
{
    SendLine("mapped " + std::to_string(dialog.handle));
}

void SendAnswer(int box, int button)
{
    SendLine("answer " + std::to_string(box) + " " + std::to_string(button));
}

}
