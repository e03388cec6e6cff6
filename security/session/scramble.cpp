// The password scrambler: a clear password of up to 32 characters becomes its stored form,
// 64 letters from A to P. It takes no key and cannot be undone; checks compare stored forms.
//
// Format notes, which existing stores depend on letter for letter:
// - S is the sum of all bytes of the text, modulo 256.
// - Step i (0 to 31) uses character min(i, n - 1): v = ((character + i) mod 256) XOR S gives
//   the letters 'A' + v / 16 and 'A' + v mod 16.
// - Each step after the one that first used the last character adds 1 to S (modulo 256).
// - The empty text stays empty.
// Test vector: abc gives EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB.
#include <cstring>

#include "security/session/session.h"

namespace vlm {

namespace {

inline constexpr int kSteps = kStoredFormLength / 2;

}

// The text's buffer must have room for 65 bytes whatever the length of the text.
void Scramble(LPSTR text)
{
    size_t length = std::strlen(text);
    if (length == 0)
        return;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned sum = 0;
    for (size_t index = 0; index < length; ++index)
        sum = (sum + bytes[index]) & 0xFF;
    char letters[kStoredFormLength];
    size_t position = 0;
    for (int step = 0; step < kSteps; ++step) {
        unsigned value = ((bytes[position] + static_cast<unsigned>(step)) & 0xFF) ^ sum;
        letters[2 * step] = static_cast<char>('A' + (value >> 4));
        letters[2 * step + 1] = static_cast<char>('A' + (value & 0x0F));
        if (position + 1 < length)
            ++position;
        else
            sum = (sum + 1) & 0xFF;
    }
    std::memcpy(text, letters, sizeof letters);
    text[kStoredFormLength] = '\0';
}

void WipeSecret(void* buffer, size_t size)
{
    if (buffer != nullptr)
        explicit_bzero(buffer, size);
}

// 0, or 4 (out untouched) for a password longer than 32 characters or an out size below 65.
WORD ScramblePassword(LPCSTR password, LPSTR out, WORD outSize)
{
    if (password == nullptr || out == nullptr)
        return VLM_ERR_BUFFER;
    size_t length = strnlen(password, kMaxPassword + 1);
    if (length > static_cast<size_t>(kMaxPassword) || outSize < kStoredFormLength + 1)
        return VLM_ERR_BUFFER;
    char work[kStoredFormLength + 1];
    std::memcpy(work, password, length + 1);
    Scramble(work);
    std::memcpy(out, work, std::strlen(work) + 1);
    WipeSecret(work, sizeof work);
    return VLM_OK;
}

}
