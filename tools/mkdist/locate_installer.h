// Where mkdist takes the programs and libraries of this system from: the install program
// that every distribution carries, the dialog host that draws its windows, and the files of the system that a manifest may list
// (the second stage VLMINST, and the libraries that it and the suite's applications load).
#pragma once

#include <string>
#include <vector>

namespace mkdist {

// The install program to put into a distribution: the one given (--install), else the
// one the packaging installs beside mkdist (<libexecdir>/vlmdef/install, found relative to
// <bindir>), else the configured libexec directory, else the build tree's; the mkdist of
// the build tree looks in the build tree only. Empty when none is there.
std::string LocateInstaller(const std::string& given);

// The dialog host program to carry beside install (vlm-dialog-host, which draws its
// windows): the one the packaging installs beside mkdist, else the configured libexec
// directory's, else the build tree's. Empty when none is there (a build without GTK):
// install from such a distribution uses the machine's own, if it has one.
std::string LocateDialogHost();

// Where a file of the system named by a manifest (VLMINST, libvlmdef.so.1,
// libvlmplat.so.1) is looked for after the manifest's directory and the --search
// directories: where the installation that mkdist belongs to keeps it (relative to mkdist,
// then the configured directories), else the build tree's (the build tree's mkdist: the
// build tree only). Empty for any other name, so
// that no product file is ever taken from the system's directories by chance.
std::vector<std::string> SystemFilePlaces(const std::string& name);

}
