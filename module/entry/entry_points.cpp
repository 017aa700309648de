// The library's exported entry points.
#include <cstring>

#include "entry/module_records.h"
#include "host/host_calls.h"

// Set by mcn_main; host_entry dereferences it, so no host operation works before mcn_main has run.
HostContext* g_host_context = nullptr;
void* g_module_handle = nullptr;

extern "C" {

// Answers 1 whatever reason it is given.
__attribute__((visibility("default"))) int dll_entry(void*, uint32_t, void*) { return 1; }

// Both words are kept for later host calls.
__attribute__((visibility("default"))) ImageInformation* mcn_main(void* host_context, void* module_handle) {
    g_host_context = static_cast<HostContext*>(host_context);
    g_module_handle = module_handle;
    return &g_image_information;
}

// The buffer must hold sizeof(VersionRecord) bytes.
__attribute__((visibility("default"))) int zlvercn1(void* buffer) {
    std::memcpy(buffer, &g_image_information.version_record, sizeof(VersionRecord));
    return 0;
}

}
