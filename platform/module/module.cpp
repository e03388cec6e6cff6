// LoadLibrary, GetProcAddress and FreeLibrary on the host's dynamic linker.
#include "platform/module/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/prefix.h"

namespace {

inline constexpr HINSTANCE kFirstHandle = 0x6000;   // apart from the instances of modules
inline constexpr UINT kFileNotFound = 2;
inline constexpr UINT kNotAModule = 11;

struct LoadedModule {
    void* library;      // the dynamic linker's handle; nullptr for a free entry
    std::string name;   // upper-case module name, the prefix of its ordinal exports
    int uses;           // LoadLibrary calls not yet ended by FreeLibrary
};

struct Modules {
    std::mutex lock;                   // guards the table
    std::vector<LoadedModule> table;   // entry i has the handle kFirstHandle + i
};

Modules& Loaded()
{
    static Modules modules;
    return modules;
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The module name of a file: its last component without "lib" and from ".so" or the first dot on.
std::string ModuleNameOfFile(const std::string& path)
{
    std::string base = path.substr(path.find_last_of("/\\") + 1);
    if (base.size() > 3 && Lower(base.substr(0, 3)) == "lib")
        base = base.substr(3);
    return plat::AsciiUpper(base.substr(0, base.find('.')));
}

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The file names that a bare module name stands for: the library's run-time name, which
// carries the major version of its interface (every module of this system is at 1), then
// the name the linker uses.
std::vector<std::string> ModuleFileNames(const std::string& moduleName)
{
    const std::string base = "lib" + Lower(moduleName) + ".so";
    return {base + ".1", base};
}

void* OpenModuleFile(const std::string& file, UINT& error)
{
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        error = IsRegularFile(file) ? kNotAModule : kFileNotFound;
    return library;
}

// A bare name: a module of that name that the process holds already, as Windows answers
// with a loaded module; else the first file of the name in the directories Windows
// searches, in their order, and nowhere else: the host's library directories are no
// directory of the machine, and a copy installed there must not stand in for the one a
// distribution failed to bring. A file that is found but does not load ends the search,
// as on Windows.
void* OpenBareModule(const std::string& moduleName, UINT& error)
{
    const std::vector<std::string> names = ModuleFileNames(moduleName);
    for (const std::string& name : names) {
        if (void* loaded = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
            return loaded;
    }
    for (const std::string& directory : plat::WindowsSearchPath()) {
        for (const std::string& name : names) {
            std::string found;
            if (!plat::MatchHostEntry(directory, name, found))
                continue;
            const std::string path = directory + "/" + found;
            if (IsRegularFile(path))
                return OpenModuleFile(path, error);
        }
    }
    error = kFileNotFound;
    return nullptr;
}

HINSTANCE Remember(void* library, const std::string& name)
{
    Modules& modules = Loaded();
    std::lock_guard<std::mutex> guard(modules.lock);
    for (size_t index = 0; index < modules.table.size(); ++index) {
        if (modules.table[index].library == library) {
            ++modules.table[index].uses;
            dlclose(library);   // the dynamic linker counted this use too; one count is kept here
            return static_cast<HINSTANCE>(kFirstHandle.Value() + index);
        }
    }
    size_t slot = 0;
    while (slot < modules.table.size() && modules.table[slot].library != nullptr)
        ++slot;
    if (slot == modules.table.size())
        modules.table.push_back(LoadedModule{});
    if (kFirstHandle.Value() + slot > 0xFFFF) {
        dlclose(library);
        return kNotAModule;
    }
    modules.table[slot] = LoadedModule{library, name, 1};
    return static_cast<HINSTANCE>(kFirstHandle.Value() + slot);
}

LoadedModule* Find(Modules& modules, HINSTANCE module)
{
    if (module < kFirstHandle)
        return nullptr;
    size_t index = static_cast<size_t>(module.Value() - kFirstHandle.Value());
    if (index >= modules.table.size() || modules.table[index].library == nullptr)
        return nullptr;
    return &modules.table[index];
}

}

HINSTANCE LoadLibrary(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return kFileNotFound;
    std::string given(name);
    std::string file;
    std::string moduleName;
    UINT error = kFileNotFound;
    void* library = nullptr;
    if (given.find('/') != std::string::npos) {
        moduleName = ModuleNameOfFile(given);
        library = OpenModuleFile(given, error);
    } else if (given.find('\\') != std::string::npos || given.find(':') != std::string::npos) {
        if (plat::DosToHost(name, file) != 0)
            return kFileNotFound;
        moduleName = ModuleNameOfFile(given);
        library = OpenModuleFile(file, error);
    } else {
        // NAME, NAME.DLL, or the library's own file name (libname.so.1).
        const bool fileName = given.find(".so") != std::string::npos;
        moduleName = fileName ? ModuleNameOfFile(given) : plat::AsciiUpper(given.substr(0, given.find('.')));
        library = OpenBareModule(moduleName, error);
    }
    if (library == nullptr)
        return static_cast<HINSTANCE>(error);
    return Remember(library, moduleName);
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name)
{
    Modules& modules = Loaded();
    std::lock_guard<std::mutex> guard(modules.lock);
    LoadedModule* loaded = Find(modules, module);
    if (loaded == nullptr || name == nullptr)
        return nullptr;
    std::string symbol;
    if (IS_INTRESOURCE(name)) {
        UINT ordinal = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
        if (ordinal == 0)
            return nullptr;
        symbol = ordinal == 1 ? "WEP" : loaded->name + "_" + std::to_string(ordinal);
    } else {
        symbol = name;
    }
    void* address = dlsym(loaded->library, symbol.c_str());
    return reinterpret_cast<FARPROC>(address);
}

void FreeLibrary(HINSTANCE module)
{
    Modules& modules = Loaded();
    std::lock_guard<std::mutex> guard(modules.lock);
    LoadedModule* loaded = Find(modules, module);
    if (loaded == nullptr || --loaded->uses > 0)
        return;
    dlclose(loaded->library);
    *loaded = LoadedModule{};
}

bool plat::LoadedModuleFile(HINSTANCE module, std::string& hostFile)
{
    Modules& modules = Loaded();
    std::lock_guard<std::mutex> guard(modules.lock);
    LoadedModule* loaded = Find(modules, module);
    struct link_map* map = nullptr;
    if (loaded == nullptr || dlinfo(loaded->library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_name == nullptr || map->l_name[0] == '\0')
        return false;
    hostFile = map->l_name;
    return true;
}
