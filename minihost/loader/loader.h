// Loads the procedure module and finds its run function.
#pragma once

#include <string>

struct ImageInformation;

namespace mh {

class Host;

struct LoadedModule {
    void* library = nullptr;       // dlopen handle
    const ImageInformation* image = nullptr;   // the module's image-information block
    void (*procedure_main)() = nullptr;
    std::string path;
};

// Loads `path`, calls its library entry and its connect entry with the
// host's context, and checks the image information. On failure returns
// false and sets `error` to a sentence that says which check failed.
bool load_module(Host& host, const std::string& path, const std::string& module_name,
                 LoadedModule& out, std::string& error);

void unload_module(LoadedModule& module);

}  // namespace mh
