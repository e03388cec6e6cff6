// Memory for what a person types: pages locked into RAM (never written to swap), kept
// out of core dumps, and wiped whenever a piece of it is given back.
#pragma once

#include <cstddef>

namespace dlghost {

// One field's text in UTF-8: a window text holds 1023 characters of code page 1252,
// each at most 3 bytes in UTF-8, and a terminator.
inline constexpr size_t kSecureSlotBytes = 4096;
inline constexpr int kSecureSlots = 31;   // fields open at once, and one line

// Sets the arena up; false when the pages could not be locked (they are still wiped).
bool PrepareSecureMemory();

// A zeroed slot of kSecureSlotBytes, or nullptr when every slot is taken.
char* TakeSecureSlot();
// Wipes the slot and gives it back.
void GiveSecureSlot(char* slot);

// Overwrites bytes in a way the compiler may not leave out.
void Wipe(void* bytes, size_t size);

}
