// A GtkEntryBuffer whose text lives in the locked arena: what a person types into an
// edit field is never in pageable memory and is wiped as it is deleted or replaced,
// and when the field goes.
#pragma once

#include <gtk/gtk.h>

namespace dlghost {

// A new buffer (one reference, which the entry that takes it shares).
GtkEntryBuffer* NewSecureBuffer();

}
