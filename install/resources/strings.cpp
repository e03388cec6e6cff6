// The installer's string table: its message boxes and the formats of its log lines.
#include "install/resources/resources.h"

#include "install/resources/tables.h"

namespace inst::detail {

// Each text is found by its number, so the compiler cannot check a format against its arguments: a
// changed placeholder must be matched at the call that passes them. StartSecondStage gives string
// 110 the command line, and RefuseMode gives 116 and 117 the source directory, each for one %s.
// RefuseMode also pairs a log line with a box text, 116 with 108 and 117 with 109, so the two
// should keep saying the same. String 1 shares its constant with the built-in fallback, which
// keeps both alike.
const plat::StringResource kInstallStrings[] = {
    {kStrCantLoadFormat, kBuiltInCantLoadFormat},
    {kStrNotice, "Notice"},
    {kStrCouldntCopy, "Couldn't Copy %s to %s; InstallCopy error %d.\r\n"},
    {kStrCantOpenLog, "Can't Open Log File"},
    {kStrRegisterClassFailed, "Error registering window class"},
    {kStrCreateWindowFailed, "Window creation failed!"},
    {kStrCreatePathQuestion, "The path doesn't exist, should I create it?"},
    {kStrCreateDirFailed, "Error creating directory"},
    {kStrNotNetworkCopy,
     "The directory you have specified already contains a non-network installation of the "
     "software.  You cannot install a network copy over it.\n"},
    {kStrNetworkError, "Network Installation Error"},
    {kStrNotSharedSource,
     "The /n command line parameter was specified, but the source directory is not a valid "
     "network installation of this product.  Contact your network administrator to set up "
     "the shared files, or run this program without the /n switch.\n"},
    {kStrSharedFromShared,
     "The /a parameter has been specified on the command line, but the source installation "
     "directory contains a network installation.  A central network\ninstallation cannot be "
     "made from another central installation\n"},
    {kStrCantWriteLog, "Can't Write Log File"},
    {kStrCouldntStart, "Couldn't start [%s]\r\n"},
    {kStrScriptMissing, "The installation script %s cannot be found; nothing was installed.\r\n"},
    {kStrScriptUnreadable, "The installation script %s cannot be read; nothing was installed.\r\n"},
    {kStrScriptEmpty, "The installation script %s is empty; nothing was installed.\r\n"},
    {kStrScriptNoFiles,
     "The installation script %s lists no files (its [Files] section has no SourceFile0); nothing "
     "was installed.\r\n"},
    {kStrAnotherInstance,
     "Another copy of the installer is running on this machine; this one ends without doing anything.\r\n"},
    {kStrRefusedWorkstation,
     "Network Installation Error: /n was given, but %s is not a network installation of this product; "
     "nothing was installed.\r\n"},
    {kStrRefusedShared,
     "Network Installation Error: /a was given, but %s holds a central network installation, from which "
     "no other can be made; nothing was installed.\r\n"},
};

// Follows the table by itself, 21 entries now. The extern declarations in tables.h give both
// constants external linkage; without that include they would be local to this file and
// resources.cpp could not link.
const int kInstallStringCount = static_cast<int>(sizeof kInstallStrings / sizeof kInstallStrings[0]);

}
