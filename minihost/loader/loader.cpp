/*
 * Opens a module library, runs its library entry for attach, and calls its connect entry with the
 * host context and a handle record. It then checks the returned image information and takes the
 * run function of the named module record. Any failure after opening closes the library again.
 * unload_module runs the detach entry and closes the library.
 */
#include "loader/loader.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "core/host.h"
#include "image_records.h"

namespace mh {

namespace {

constexpr uint32_t kReasonProcessAttach = 1;
constexpr uint32_t kReasonProcessDetach = 0;

// The module handle handed to the connect entry: minihost's own record.
struct ModuleHandleRecord {
    LoadedModule* module;
};
// One record serves every load, and each load points it at its own LoadedModule, so the handle a
// module holds reflects the latest load.
ModuleHandleRecord g_handle_record;

}  // namespace

bool load_module(Host& host, const std::string& path, const std::string& module_name, LoadedModule& out,
                 std::string& error) {
    out = LoadedModule{};
    out.path = path;
    // RTLD_NOW resolves every symbol at open, so a library with unresolved symbols fails here.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        error = "The module library " + path + " cannot be loaded: " + dlerror();
        return false;
    }
    auto fail = [&](const std::string& why) {
        error = "The module library " + path + " is refused: " + why;
        dlclose(lib);
        return false;
    };
    using EntryFn = int (*)(void*, uint32_t, void*);
    using ConnectFn = void* (*)(void*, void*);
    auto entry = reinterpret_cast<EntryFn>(dlsym(lib, "dll_entry"));
    auto connect = reinterpret_cast<ConnectFn>(dlsym(lib, "mcn_main"));
    if (!entry) return fail("it exports no library entry point dll_entry.");
    if (!connect) return fail("it exports no connect entry point mcn_main.");
    // Only a return of 1 counts as success.
    if (entry(lib, kReasonProcessAttach, nullptr) != 1) return fail("its library entry point reported a failure.");

    g_handle_record.module = &out;
    auto* image = static_cast<const ImageInformation*>(connect(host.context(), &g_handle_record));
    if (!image) return fail("its connect entry point returned no image information.");
    // The tag fills 22 of its 24 bytes; the last two are NUL.
    if (std::memcmp(image->tag, IMAGE_TAG, sizeof IMAGE_TAG - 1) != 0 || image->tag[22] != 0 || image->tag[23] != 0)
        return fail("its image information does not begin with the tag KAV_Image_Information=.");
    if (image->magic != IMAGE_MAGIC) return fail("its image information has a wrong magic number.");
    ModuleRecord* const* list = image->module_list;
    if (!list) return fail("its image information has no module list.");
    // The list ends at a null pointer. Each name is copied into a buffer one byte longer, so a
    // field with no NUL still ends.
    for (; *list; ++list) {
        const ModuleRecord* record = *list;
        char name[sizeof record->name + 1] = {};
        std::memcpy(name, record->name, sizeof record->name);
        if (module_name == name) {
            out.procedure_main = record->run;
            if (!out.procedure_main) return fail("the module record " + module_name + " names no run function.");
            out.library = lib;
            out.image = image;
            return true;
        }
    }
    return fail("its module list holds no record named " + module_name + ".");
}

void unload_module(LoadedModule& module) {
    if (!module.library) return;
    using EntryFn = int (*)(void*, uint32_t, void*);
    if (auto entry = reinterpret_cast<EntryFn>(dlsym(module.library, "dll_entry")))
        entry(module.library, kReasonProcessDetach, nullptr);
    dlclose(module.library);
    // The reset clears library, so a second unload returns at once.
    module = LoadedModule{};
}

}  // namespace mh
