// Finding the install program and the dialog host: given, installed beside mkdist, or in
// the build tree.
#include "tools/mkdist/locate_installer.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace mkdist {

namespace {

// Works out where the install program and a few system files may lie, going from mkdist's own
// location to the configured directories and then the build tree. LocateInstaller tests its
// candidates and returns the first executable one, whereas SystemFilePlaces returns untested
// directories for its caller to search. Both depend on ProgramDirectory and leave out the first
// place when it gives an empty string.
bool IsProgram(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ProgramDirectory()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    // readlink does not end the text with a null byte, so the length it returned has to be used.
    std::string program(buffer, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/'));
}

// The installation's directory `relative` names below its prefix, from mkdist's own
// place (<prefix>/bin/mkdist); empty when that cannot be had.
std::string BesideMkdist(const std::string& relative)
{
    const std::string here = ProgramDirectory();
    return here.empty() ? std::string() : here + "/../" + relative;
}

std::string Absolute(const std::string& path)
{
    char buffer[PATH_MAX];
    // A path that cannot be resolved comes back unchanged, so a later message can show it as it
    // was given.
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

// The mkdist of the build tree: it must not make a distribution of what another build or
// a package put on the machine.
bool RunsFromBuildTree()
{
    const std::string here = ProgramDirectory();
    return !here.empty() && Absolute(here) == Absolute(VLM_BUILD_MKDIST_DIR);
}

// The first of: relative to mkdist's own directory, configured, built; the build tree's
// mkdist takes only what it built.
std::string FirstProgram(const char* relative, const char* installed, const char* built)
{
    std::vector<std::string> places;
    const std::string here = ProgramDirectory();
    if (!RunsFromBuildTree()) {
        if (!here.empty())
            places.push_back(here + "/" + relative);
        places.push_back(installed);
    }
    places.push_back(built);
    for (const std::string& place : places) {
        if (IsProgram(place))
            return Absolute(place);
    }
    return std::string();
}

}

std::string LocateInstaller(const std::string& given)
{
    if (!given.empty())
        return Absolute(given);
    return FirstProgram(VLM_RELATIVE_INSTALLER, VLM_INSTALLED_INSTALLER, VLM_BUILD_INSTALLER);
}

std::string LocateDialogHost()
{
    return FirstProgram(VLM_RELATIVE_DIALOG_HOST, VLM_INSTALLED_DIALOG_HOST, VLM_BUILD_DIALOG_HOST);
}

std::vector<std::string> SystemFilePlaces(const std::string& name)
{
    struct SystemFile {
        const char* name;
        const char* installed;    // its directory below the installation's prefix
        const char* configured;   // the configured directory
        const char* built;        // the build tree's directory
    };
    static const SystemFile kFiles[] = {
        {"VLMINST", VLM_INSTALL_LIBEXECDIR "/vlmdef", VLM_INSTALLED_LIBEXECDIR "/vlmdef", VLM_BUILD_VLMINST_DIR},
        {"libvlmdef.so.1", VLM_INSTALL_LIBDIR, VLM_INSTALLED_LIBDIR, VLM_BUILD_LIBRARY_DIR},
        {"libvlmplat.so.1", VLM_INSTALL_PRIVATE_LIBDIR, VLM_INSTALLED_PRIVATE_LIBDIR, VLM_BUILD_PLATFORM_DIR},
    };
    for (const SystemFile& file : kFiles) {
        if (name != file.name)
            continue;
        std::vector<std::string> places;
        if (!RunsFromBuildTree()) {
            const std::string beside = BesideMkdist(file.installed);
            if (!beside.empty())
                places.push_back(beside);
            places.push_back(file.configured);
        }
        places.push_back(file.built);
        return places;
    }
    return {};
}

}
