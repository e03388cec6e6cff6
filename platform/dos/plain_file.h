// OpenFile for a file that must be a regular file reached without a final symbolic
// link: for programs that keep files in directories others may write, where a link
// planted under a file's name would make them read or write a file of its choosing.
#pragma once

#include "platform/dos/dosfile.h"

namespace plat {

// As OpenFile, except that for reading, writing and OF_EXIST a name that is a symbolic
// link, or that names no regular file (a directory, a FIFO, a device), fails with DOS
// error 5 (access denied) and nothing is opened. OF_CREATE (which never creates through
// a link), OF_DELETE (which removes a link itself) and OF_PARSE are OpenFile's own.
HFILE OpenPlainFile(LPCSTR path, OFSTRUCT* info, UINT style);

}
