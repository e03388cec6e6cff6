// The letter encoding that the library offers applications: two letters a to p for every
// byte, high half first.
#include <cstring>

#include "security/session/session.h"

namespace vlm {

// 0, or 4 (out untouched) when the letters and their terminator would not fit.
WORD EncodeLetters(LPCSTR text, LPSTR out, WORD outSize)
{
    if (text == nullptr || out == nullptr)
        return VLM_ERR_BUFFER;
    size_t length = std::strlen(text);
    if (2 * length >= outSize)
        return VLM_ERR_BUFFER;
    for (size_t index = 0; index < length; ++index) {
        unsigned byte = static_cast<unsigned char>(text[index]);
        out[2 * index] = static_cast<char>('a' + (byte >> 4));
        out[2 * index + 1] = static_cast<char>('a' + (byte & 0x0F));
    }
    out[2 * length] = '\0';
    return VLM_OK;
}

// 0, or 4 (out untouched) when the bytes and their terminator would not fit. A last,
// unpaired letter is ignored. For letters outside a to p the formula stands as it is: the
// first letter counts modulo 16, the second modulo 256, so zz gives 0x99 and aq 0x10.
// A decoded byte 0 ends the text that out then holds.
WORD DecodeLetters(LPCSTR letters, LPSTR out, WORD outSize)
{
    if (letters == nullptr || out == nullptr)
        return VLM_ERR_BUFFER;
    size_t count = std::strlen(letters) / 2;
    if (count >= outSize)
        return VLM_ERR_BUFFER;
    for (size_t index = 0; index < count; ++index) {
        unsigned high = (static_cast<unsigned char>(letters[2 * index]) - 'a') & 0x0F;
        unsigned low = (static_cast<unsigned char>(letters[2 * index + 1]) - 'a') & 0xFF;
        out[index] = static_cast<char>(((high << 4) | low) & 0xFF);
    }
    out[count] = '\0';
    return VLM_OK;
}

}
