// Named items of kernel objects, and the callbacks the module registers.
//
// An item is an index into the item pages of a kernel object (+0x30) and
// a pointer stored there; a name can be bound to an index. Indices below
// FIRST_MODULE_ITEM belong to the host itself. An item allocated with a
// callback handle is handed to that callback (kernel object, pointer) when
// the host discards it: at the end of the step for the step's kernel
// object, when the host ends for the others.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "host_records.h"

namespace mh {

class Host;
struct Task;

constexpr int32_t HOST_BAD_ARGUMENT = static_cast<int32_t>(0x80008020u);
constexpr int32_t HOST_NO_ROOM = static_cast<int32_t>(0x80008027u);

constexpr int32_t FIRST_MODULE_ITEM = 64;
constexpr int32_t ITEM_PAGE_SIZE = 0x10000;
constexpr int32_t MAX_ITEM_PAGES = 16;

// The host's own items.
constexpr int32_t ITEM_DISPLAY_ACCESS = 31;            // holds the open display access
constexpr char RUNMODE_ITEM[] = "__EXECUTIVE_RUNMODE";  // bound in the top kernel object
// Bits of the run-mode item's index.
constexpr int32_t RUNMODE_STARTED = 1;
constexpr int32_t RUNMODE_DISPLAY = 2;

class NamedItems {
public:
    explicit NamedItems(Host& host);

    int32_t find(KernelObject* kernel, const char* name, int64_t length, int32_t* index, KernelObject** owner) const;
    int32_t allocate(KernelObject* kernel, int32_t* index, void* callback);
    int32_t bind(KernelObject* kernel, const char* name, int64_t length, int32_t index);
    int32_t store(KernelObject* kernel, int32_t index, void* pointer);
    int32_t register_callback(void* function, void** handle, KernelObject* kernel, void* module_handle);

    // The pointer of an item, or null; and the host's own slots.
    void* item(KernelObject* kernel, int32_t index) const;
    bool set_host_item(KernelObject* kernel, int32_t index, void* pointer);

    // End of a kernel object's life: every item with a callback is handed to
    // it, then the items, names and callbacks of the object are gone.
    void discard(KernelObject* kernel);

    size_t callbacks_registered() const { return callbacks_.size(); }

private:
    struct Callback {
        void* function;
        KernelObject* kernel;
        void* module_handle;
        bool alive;
    };
    struct Items {
        std::map<std::string, int32_t> names;
        std::map<int32_t, Callback*> allocated;   // index -> callback or null, in allocation order
        int32_t next = FIRST_MODULE_ITEM;
    };

    Task* task_of(KernelObject* kernel) const;
    bool is_allocated(KernelObject* kernel, int32_t index) const;

    Host& host_;
    std::map<KernelObject*, Items> items_;
    std::deque<Callback> callbacks_;
};

}  // namespace mh
