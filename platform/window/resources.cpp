// Modules and their resources: string tables and dialog templates, declared as data by
// each module and registered once.
#include "platform/window/resources.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/bounded_copy.h"
#include "platform/window/desktop.h"

namespace plat::win {

namespace {

constexpr int kMaxModules = 32;
constexpr WORD kFirstInstance = 0x1000;   // instance handles step by 8 from here
constexpr WORD kInstanceStep = 8;
constexpr size_t kModuleNameCapacity = 64;
constexpr size_t kHostFileCapacity = 4096;

struct ModuleRecord {
    bool used;                          // slot holds a module
    char name[kModuleNameCapacity];     // module name, matched without regard to case
    const ModuleResources* resources;   // its templates and strings, or nullptr
    char hostFile[kHostFileCapacity];   // its file on the host; empty for the program
};

std::mutex gModuleMutex;
ModuleRecord gModules[kMaxModules];

HINSTANCE HandleOf(int slot)
{
    return static_cast<HINSTANCE>(kFirstInstance + slot * kInstanceStep);
}

// Slot of an instance handle, or -1 (lock held).
int SlotOf(HINSTANCE instance)
{
    const WORD value = instance.Value();
    if (value < kFirstInstance || (value - kFirstInstance) % kInstanceStep != 0)
        return -1;
    int slot = (value - kFirstInstance) / kInstanceStep;
    return slot < kMaxModules && gModules[slot].used ? slot : -1;
}

int FindModule(LPCSTR name)
{
    for (int slot = 0; slot < kMaxModules; ++slot)
        if (gModules[slot].used && EqualFolded(gModules[slot].name, name))
            return slot;
    return -1;
}

// The number a resource name stands for: MAKEINTRESOURCE, or "#107"; -1 for a real name.
long ResourceNumber(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return static_cast<long>(reinterpret_cast<uintptr_t>(name));
    if (name[0] != '#' || name[1] == '\0')
        return -1;
    char* end = nullptr;
    long number = std::strtol(name + 1, &end, 10);
    return *end == '\0' && number >= 0 && number <= 0xFFFF ? number : -1;
}

const ModuleResources* ResourcesOf(HINSTANCE instance)
{
    std::lock_guard<std::mutex> lock(gModuleMutex);
    int slot = SlotOf(instance);
    return slot < 0 ? nullptr : gModules[slot].resources;
}

}

const DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name)
{
    const ModuleResources* resources = ResourcesOf(instance);
    if (resources == nullptr || resources->dialogs == nullptr || name == nullptr)
        return nullptr;
    long number = ResourceNumber(name);
    for (int i = 0; i < resources->dialogCount; ++i) {
        const DialogTemplate& dialog = resources->dialogs[i];
        bool numbered = dialog.name == nullptr;
        if (number >= 0 ? numbered && dialog.number == number
                        : !numbered && EqualFolded(dialog.name, name))
            return &dialog;
    }
    return nullptr;
}

bool ModuleHostFile(HINSTANCE instance, std::string& hostFile)
{
    hostFile.clear();
    if (instance == 0)
        return true;
    std::lock_guard<std::mutex> lock(gModuleMutex);
    int slot = SlotOf(instance);
    if (slot < 0)
        return false;
    hostFile = gModules[slot].hostFile;
    return true;
}

}

namespace plat {

// A module registered again keeps its handle; resources and host file given now replace
// the earlier ones, so that the program's start may register it before or after its code does.
HINSTANCE RegisterModule(LPCSTR moduleName, const ModuleResources* resources, LPCSTR hostFile)
{
    if (moduleName == nullptr || moduleName[0] == '\0')
        return 0;
    std::lock_guard<std::mutex> lock(win::gModuleMutex);
    int slot = win::FindModule(moduleName);
    for (int free = 0; slot < 0 && free < win::kMaxModules; ++free)
        if (!win::gModules[free].used)
            slot = free;
    if (slot < 0)
        return 0;
    win::ModuleRecord& module = win::gModules[slot];
    if (!module.used) {
        module = win::ModuleRecord{};
        module.used = true;
        plat::CopyTruncated(module.name, sizeof module.name, moduleName);
    }
    if (resources != nullptr)
        module.resources = resources;
    if (hostFile != nullptr)
        plat::CopyTruncated(module.hostFile, sizeof module.hostFile, hostFile);
    return win::HandleOf(slot);
}

}

// Copies at most size - 1 characters and a terminator; 0 when the string is missing.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    const plat::ModuleResources* resources = plat::win::ResourcesOf(instance);
    if (resources == nullptr || resources->strings == nullptr)
        return 0;
    for (int i = 0; i < resources->stringCount; ++i) {
        const plat::StringResource& entry = resources->strings[i];
        if (entry.id != id || entry.text == nullptr)
            continue;
        plat::CopyTruncated(buffer, static_cast<size_t>(size), entry.text);
        return static_cast<int>(std::strlen(buffer));
    }
    return 0;
}
