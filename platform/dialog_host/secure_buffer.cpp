// The entry buffer's four virtual methods over one slot of the locked arena.
#include "platform/dialog_host/secure_buffer.h"

#include <cstring>

#include "platform/dialog_host/secure_memory.h"

namespace {

// Gives a GtkEntry a text store outside the ordinary heap, as a GObject class derived from
// GtkEntryBuffer. Creating an object takes a slot and finalizing it gives the slot back; in
// between, GTK reads and edits the text through the four methods set in class_init. Inserting and
// deleting keep text, bytes and chars in step, and signal the change only afterwards. A buffer
// that got no slot stays empty and takes no text.
struct SecureBuffer {
    GtkEntryBuffer parent;
    char* text;     // a slot of the arena, always terminated; nullptr when none was free
    size_t bytes;   // UTF-8 bytes in text
    guint chars;    // characters in text
};

struct SecureBufferClass {
    GtkEntryBufferClass parent_class;
};

// Defines secure_buffer_get_type and secure_buffer_parent_class, and expects the init functions
// below under exactly these names.
G_DEFINE_TYPE(SecureBuffer, secure_buffer, GTK_TYPE_ENTRY_BUFFER)

SecureBuffer* Self(GtkEntryBuffer* buffer)
{
    return reinterpret_cast<SecureBuffer*>(buffer);
}

// Byte offset of a character position.
size_t OffsetOf(const SecureBuffer* self, guint position)
{
    if (self->text == nullptr)
        return 0;
    // Positions count characters, not bytes: in a text that starts with a two-byte character,
    // position 1 is offset 2.
    return static_cast<size_t>(g_utf8_offset_to_pointer(self->text, position) - self->text);
}

const gchar* GetText(GtkEntryBuffer* buffer, gsize* bytes)
{
    SecureBuffer* self = Self(buffer);
    if (bytes != nullptr)
        *bytes = self->bytes;
    // Points into the slot itself, not to a copy, so a later edit changes what the caller sees.
    return self->text != nullptr ? self->text : "";
}

guint GetLength(GtkEntryBuffer* buffer)
{
    return Self(buffer)->chars;
}

// Inserts as many whole characters as the slot has room for.
guint InsertText(GtkEntryBuffer* buffer, guint position, const gchar* chars, guint count)
{
    SecureBuffer* self = Self(buffer);
    if (self->text == nullptr)
        return 0;
    if (position > self->chars)
        position = self->chars;
    // One byte is kept for the terminator. With 4090 bytes in use 5 are left, so of two three-byte
    // characters only the first goes in and none is ever cut in half.
    size_t room = dlghost::kSecureSlotBytes - 1 - self->bytes;
    guint taken = 0;
    size_t adding = 0;
    while (taken < count) {
        size_t next = static_cast<size_t>(g_utf8_next_char(chars + adding) - chars);
        if (next > room)
            break;
        adding = next;
        ++taken;
    }
    if (taken == 0)
        return 0;
    size_t at = OffsetOf(self, position);
    // Moves the tail up to open a gap. The terminator is not moved with it and is written anew
    // below.
    std::memmove(self->text + at + adding, self->text + at, self->bytes - at);
    std::memcpy(self->text + at, chars, adding);
    self->bytes += adding;
    self->chars += taken;
    self->text[self->bytes] = '\0';
    // Listeners may read the buffer at once, so the fields must be right by now. The signal
    // carries the characters taken, which can be fewer than count.
    gtk_entry_buffer_emit_inserted_text(buffer, position, chars, taken);
    return taken;
}

// Deletes and wipes the bytes that the text no longer covers.
guint DeleteText(GtkEntryBuffer* buffer, guint position, guint count)
{
    SecureBuffer* self = Self(buffer);
    if (self->text == nullptr || position >= self->chars)
        return 0;
    // Subtracting, rather than adding position and count, keeps a very large count from
    // overflowing.
    if (count > self->chars - position)
        count = self->chars - position;
    size_t from = OffsetOf(self, position);
    size_t to = OffsetOf(self, position + count);
    std::memmove(self->text + from, self->text + to, self->bytes - to);
    // After the move the old end of the text is still there twice. Deleting 2 characters at 1 from
    // "abcdef" leaves "adefef"; wiping the last 2 bytes gives "adef" and its terminator as well.
    dlghost::Wipe(self->text + self->bytes - (to - from), to - from);
    self->bytes -= to - from;
    self->chars -= count;
    gtk_entry_buffer_emit_deleted_text(buffer, position, count);
    return count;
}

void Finalize(GObject* object)
{
    SecureBuffer* self = reinterpret_cast<SecureBuffer*>(object);
    dlghost::GiveSecureSlot(self->text);
    self->text = nullptr;
    self->bytes = 0;
    self->chars = 0;
    // The parent's finalize comes last, since the object may not be used after it.
    G_OBJECT_CLASS(secure_buffer_parent_class)->finalize(object);
}

void secure_buffer_class_init(SecureBufferClass* klass)
{
    GtkEntryBufferClass* buffer = GTK_ENTRY_BUFFER_CLASS(klass);
    buffer->get_text = GetText;
    buffer->get_length = GetLength;
    buffer->insert_text = InsertText;
    buffer->delete_text = DeleteText;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

void secure_buffer_init(SecureBuffer* self)
{
    self->text = dlghost::TakeSecureSlot();
    self->bytes = 0;
    self->chars = 0;
}

}

namespace dlghost {

GtkEntryBuffer* NewSecureBuffer()
{
    return GTK_ENTRY_BUFFER(g_object_new(secure_buffer_get_type(), nullptr));
}

}
