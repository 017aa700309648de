// The module's image information and its exported entry points.
#pragma once

#include <cstdint>

#include "host/image_records.h"

extern ImageInformation g_image_information;

extern "C" {
int dll_entry(void* instance, uint32_t reason, void* reserved);
ImageInformation* mcn_main(void* host_context, void* module_handle);
int zlvercn1(void* buffer);
}
