// Everything the system's code calls of the platform, under the Windows names.
#pragma once

#include "platform/types.h"
#include "platform/profile/profile.h"
#include "platform/dos/prefix.h"
#include "platform/dos/dosfile.h"
#include "platform/window/window.h"
#include "platform/window/dialog.h"
#include "platform/window/program.h"
#include "platform/dcl/dcl.h"
#include "platform/memory/memory.h"
#include "platform/memory/lstring.h"
#include "platform/memory/format.h"
#include "platform/dos/hostfile.h"
#include "platform/log/eventlog.h"
