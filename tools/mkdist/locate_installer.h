// Where mkdist takes the install program from.
#pragma once

#include <string>

namespace mkdist {

// The install program to put into a distribution: the one given (--install), else the
// one the packaging installs beside mkdist (<libexecdir>/vlmdef/install, found relative to
// <bindir>), else the configured libexec directory, else the build tree's. Empty when none
// is there.
std::string LocateInstaller(const std::string& given);

}
