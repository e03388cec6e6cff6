// vlm-dialog-host: shows the platform's dialogs and message boxes as windows of the
// person's desktop. The platform starts it with one end of a Unix socket pair as file
// descriptor 3 and speaks the line protocol of docs/dialog-hosts.md over it; the program
// ends when the platform closes its end. Nothing a person types is written anywhere but
// to that socket: no argument, no environment variable, no log carries it.
#include <cstdio>
#include <gtk/gtk.h>
#include <string>
#include <sys/prctl.h>

#include "platform/dialog_host/channel.h"
#include "platform/dialog_host/secure_memory.h"
#include "platform/window/host_protocol.h"

namespace {

// Controls sized from dialog units are smaller than the theme's least sizes: the
// paddings go, so that a 12-unit edit field and a 14-unit button show their text whole.
// The default button carries the toolkit's "default" style class, which the default
// theme leaves undrawn: it gets a frame in the theme's own selection colour, as Windows
// draws its default button with a heavier frame.
constexpr char kCompactStyle[] =
    "button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
    "button.default { border-color: @theme_selected_bg_color;"
    " box-shadow: inset 0 0 0 1px @theme_selected_bg_color; }\n"
    "entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";

void UseCompactStyle()
{
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kCompactStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

}

#ifdef VLM_DIALOG_HOST_SANITIZED
// The toolkit keeps caches for the life of the process, which the leak checker would
// report at every exit; this program's own code is checked by the rest of the build.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

int main(int argc, char** argv)
{
    // No core dump and no ptrace by other processes of the user: this process holds
    // what people type.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    if (!dlghost::PrepareSecureMemory())
        std::fprintf(stderr, "vlm-dialog-host: typed text is kept in memory that could not be locked\n");
    if (!gtk_init_check(&argc, &argv)) {
        dlghost::SendLine("error no display");
        return 1;
    }
    UseCompactStyle();
    dlghost::WatchChannel();
    if (!dlghost::SendLine(std::string(plat::hostproto::kGreeting) + " " + std::to_string(plat::hostproto::kVersion)))
        return 1;
    gtk_main();
    return 0;
}
