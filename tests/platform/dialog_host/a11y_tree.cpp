// Reads the accessibility tree as a screen reader does, through the at-spi bus of the
// session: waits until an application of the given name has a window of the given name,
// then prints that application and the window's subtree, one object a line:
//
//   application gui_app
//   dialog "Change Password" showing
//     label "Old Password:" showing
//     password text "" showing labelled-by="Old Password:"
//     push button "OK" showing default
//
//   a11y_tree APPLICATION WINDOW SECONDS      (exit 1 when it does not appear in time)
#include <atspi/atspi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Text(gchar* owned)
{
    std::string text = owned != nullptr ? owned : "";
    g_free(owned);
    return text;
}

std::string NameOf(AtspiAccessible* object)
{
    return Text(atspi_accessible_get_name(object, nullptr));
}

std::string Relations(AtspiAccessible* object)
{
    std::string words;
    GArray* relations = atspi_accessible_get_relation_set(object, nullptr);
    for (guint i = 0; relations != nullptr && i < relations->len; ++i) {
        AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY)
            for (gint t = 0; t < atspi_relation_get_n_targets(relation); ++t) {
                AtspiAccessible* target = atspi_relation_get_target(relation, t);
                words += " labelled-by=\"" + NameOf(target) + "\"";
                g_object_unref(target);
            }
        g_object_unref(relation);
    }
    if (relations != nullptr)
        g_array_free(relations, TRUE);
    return words;
}

void Print(AtspiAccessible* object, int depth)
{
    constexpr int kDeepest = 12;
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    std::string flags;
    if (atspi_state_set_contains(states, ATSPI_STATE_SHOWING))
        flags += " showing";
    if (atspi_state_set_contains(states, ATSPI_STATE_IS_DEFAULT))
        flags += " default";
    g_object_unref(states);
    std::printf("%*s%s \"%s\"%s%s\n", depth * 2, "", Text(atspi_accessible_get_role_name(object, nullptr)).c_str(),
                NameOf(object).c_str(), flags.c_str(), Relations(object).c_str());
    gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; depth < kDeepest && i < count; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
            Print(child, depth + 1);
            g_object_unref(child);
        }
}

// The application's window of that name, or nullptr (a new reference).
AtspiAccessible* FindWindow(const std::string& application, const std::string& window)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint a = 0; a < apps && found == nullptr; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (app == nullptr)
            continue;
        if (NameOf(app) == application) {
            gint windows = atspi_accessible_get_child_count(app, nullptr);
            for (gint w = 0; w < windows && found == nullptr; ++w) {
                AtspiAccessible* candidate = atspi_accessible_get_child_at_index(app, w, nullptr);
                if (candidate != nullptr && NameOf(candidate) == window)
                    found = candidate;
                else if (candidate != nullptr)
                    g_object_unref(candidate);
            }
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

}

#ifdef VLM_SANITIZED
// The accessibility library keeps caches for the life of the process, which the leak
// checker would report at the exit, ending the program before its output is written.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

int main(int argc, char** argv)
{
    if (argc != 4 || atspi_init() < 0)
        return 2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    while (std::chrono::steady_clock::now() < deadline) {
        if (AtspiAccessible* window = FindWindow(argv[1], argv[2])) {
            std::printf("application %s\n", argv[1]);
            Print(window, 0);
            g_object_unref(window);
            std::fflush(stdout);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 1;
}
