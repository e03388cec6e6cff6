// The two ways a file enters the distribution: as it is, or imploded. Both report the
// CRC-32 of the file's own bytes, which is what the installer checks after expanding.
#pragma once

#include <string>

namespace mkdist {

struct CopyResult {
    bool ok = false;
    unsigned long crc = 0;   // CRC-32 of the source's bytes
    std::string problem;
};

CopyResult CopyPlain(const std::string& from, const std::string& to);

// Implodes from into to, then expands the result again and checks that it gives the
// same CRC, so that a distribution never carries a file the installer cannot expand.
CopyResult CopyImploded(const std::string& from, const std::string& to, bool codedLiterals,
                        unsigned dictionarySize);

// Gives to the modification time and the execute bits of from, so that the installer's
// "if older" test compares the product's own dates and programs stay runnable.
bool CarryOverFileState(const std::string& from, const std::string& to);

}
