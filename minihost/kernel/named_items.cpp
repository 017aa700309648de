/*
 * Keeps, per kernel object, a map of names to item indices and the set of module indices handed
 * out, while the item pointers live in the pages of the Task that owns the kernel object. Only the
 * top, program and step tasks' kernel objects can allocate, bind or store, but find follows any
 * parent chain. register_callback comes before an allocate that names its handle, and allocate
 * comes before store. Host hooks call discard to hand items to their callbacks and then forget
 * them.
 */
#include "kernel/named_items.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/host.h"
#include "core/operations.h"

namespace mh {

// index / ITEM_PAGE_SIZE and index % ITEM_PAGE_SIZE address these pages, so these sizes must
// agree.
static_assert(static_cast<size_t>(MAX_ITEM_PAGES) <= Task::PAGE_SLOTS);
static_assert(static_cast<size_t>(ITEM_PAGE_SIZE) == ItemPage::SLOTS);

NamedItems::NamedItems(Host& host) : host_(host) {
    // The run-mode name carries its state in the index itself, not in a stored pointer: started
    // with display gives 1 | 2 = 3, and without display it gives 1.
    int32_t mode = RUNMODE_STARTED | (host.settings().display ? RUNMODE_DISPLAY : 0);
    items_[&host.top_task().kernel].names[RUNMODE_ITEM] = mode;
    host.add_step_end_hook([this] { discard(&host_.step_task().kernel); });
    host.add_end_hook([this] {
        discard(&host_.step_task().kernel);
        discard(&host_.program_task().kernel);
        discard(&host_.top_task().kernel);
    });
}

// Any other kernel object gives null, which allocate, bind and set_host_item refuse.
Task* NamedItems::task_of(KernelObject* kernel) const {
    for (Task* t : {&host_.top_task(), &host_.program_task(), &host_.step_task()})
        if (kernel == &t->kernel) return t;
    return nullptr;
}

bool NamedItems::is_allocated(KernelObject* kernel, int32_t index) const {
    auto it = items_.find(kernel);
    return it != items_.end() && it->second.allocated.count(index) != 0;
}

int32_t NamedItems::find(KernelObject* kernel, const char* name, int64_t length, int32_t* index,
                         KernelObject** owner) const {
    if (index) *index = 0;
    if (owner) *owner = nullptr;
    if (!name || length < 0 || !index || !owner) return HOST_BAD_ARGUMENT;
    std::string key(name, static_cast<size_t>(length));
    // The nearest object with the name wins, so a child's binding hides the parent's, and owner
    // reports where the name was found.
    for (KernelObject* k = kernel; k; k = k->parent) {
        auto it = items_.find(k);
        if (it == items_.end()) continue;
        auto n = it->second.names.find(key);
        if (n == it->second.names.end()) continue;
        *index = n->second;
        *owner = k;
        return 0;
    }
    return HOST_ITEM_ABSENT;
}

int32_t NamedItems::allocate(KernelObject* kernel, int32_t* index, void* callback) {
    Task* task = task_of(kernel);
    if (!task || !index) return HOST_BAD_ARGUMENT;
    Callback* cb = nullptr;
    // A handle counts only if register_callback returned it and its object has not been discarded
    // since. It is refused before items_[kernel], so a refused call adds no entry.
    if (callback) {
        for (Callback& c : callbacks_)
            if (&c == callback && c.alive) cb = &c;
        if (!cb) return HOST_BAD_ARGUMENT;
    }
    Items& items = items_[kernel];
    // Indices grow from FIRST_MODULE_ITEM until discard resets them. Index 70000 is page 1, slot
    // 4464. After 1048575, the last index of 16 pages, comes HOST_NO_ROOM.
    int32_t i = items.next;
    int32_t page = i / ITEM_PAGE_SIZE;
    if (page >= MAX_ITEM_PAGES) return HOST_NO_ROOM;
    // Missing pages are added up to the needed one, and the kernel object's item_pages is pointed
    // at the table of their slot arrays.
    while (static_cast<int32_t>(task->item_pages.size()) <= page) {
        task->item_pages.emplace_back();
        task->page_index[task->item_pages.size() - 1] = task->item_pages.back().data();
    }
    task->kernel.item_pages = task->page_index.data();
    ++items.next;
    items.allocated[i] = cb;
    *index = i;
    return 0;
}

int32_t NamedItems::bind(KernelObject* kernel, const char* name, int64_t length, int32_t index) {
    if (!task_of(kernel) || !name || length < 0) return HOST_BAD_ARGUMENT;
    // Host indices 0 to 63 can be named without being allocated, but module indices must come from
    // allocate. Binding a name again replaces its index.
    if (index >= FIRST_MODULE_ITEM ? !is_allocated(kernel, index) : index < 0) return HOST_BAD_ARGUMENT;
    items_[kernel].names[std::string(name, static_cast<size_t>(length))] = index;
    return 0;
}

int32_t NamedItems::store(KernelObject* kernel, int32_t index, void* pointer) {
    if (!is_allocated(kernel, index)) return HOST_BAD_ARGUMENT;
    task_of(kernel)->item_pages[static_cast<size_t>(index / ITEM_PAGE_SIZE)].set(index % ITEM_PAGE_SIZE, pointer);
    return 0;
}

int32_t NamedItems::register_callback(void* function, void** handle, KernelObject* kernel, void* module_handle) {
    if (!function || !handle || !kernel) return HOST_BAD_ARGUMENT;
    // The deque keeps its elements in place on push_back, so the handle stays valid. Records are
    // only marked dead, never removed.
    callbacks_.push_back(Callback{function, kernel, module_handle, true});
    *handle = &callbacks_.back();
    return 0;
}

void* NamedItems::item(KernelObject* kernel, int32_t index) const {
    Task* task = task_of(kernel);
    if (!task || index < 0 || index / ITEM_PAGE_SIZE >= static_cast<int32_t>(task->item_pages.size())) return nullptr;
    return task->item_pages[static_cast<size_t>(index / ITEM_PAGE_SIZE)][index % ITEM_PAGE_SIZE];
}

bool NamedItems::set_host_item(KernelObject* kernel, int32_t index, void* pointer) {
    Task* task = task_of(kernel);
    if (!task || index < 0 || index >= FIRST_MODULE_ITEM) return false;
    task->item_pages[0].set(static_cast<size_t>(index), pointer);
    return true;
}

void NamedItems::discard(KernelObject* kernel) {
    auto it = items_.find(kernel);
    if (it != items_.end()) {
        // The callbacks run while the items are still bound: they look
        // their item up again to free it.
        std::vector<std::pair<int32_t, Callback*>> handed;
        // Callbacks run from a copy, so they may look up, store or allocate while they run. The
        // entry is then found again.
        for (auto& [index, cb] : it->second.allocated)
            if (cb && cb->alive) handed.emplace_back(index, cb);
        for (auto& [index, cb] : handed) {
            using Fn = void (*)(KernelObject*, void*);
            reinterpret_cast<Fn>(cb->function)(kernel, item(kernel, index));
        }
        it = items_.find(kernel);
        if (it != items_.end()) {
            // Every allocated slot is then emptied. The entry keeps only the top object's host
            // names, such as the run-mode name, and next is reset to FIRST_MODULE_ITEM.
            for (auto& [index, cb] : it->second.allocated) store(kernel, index, nullptr);
            // The host's own names of the top object stay with the host.
            Items kept;
            for (auto& [name, index] : it->second.names)
                if (index < FIRST_MODULE_ITEM && kernel == &host_.top_task().kernel) kept.names[name] = index;
            it->second = std::move(kept);
        }
    }
    if (Task* task = task_of(kernel))
        for (int32_t i = 0; i < FIRST_MODULE_ITEM; ++i) task->item_pages[0].set(static_cast<size_t>(i), nullptr);
    // allocate refuses dead handles, and a later discard does not call them.
    for (Callback& c : callbacks_)
        if (c.kernel == kernel) c.alive = false;
}

}  // namespace mh

// ---------------------------------------------------------------- operations

using mh::Host;
using mh::NamedItems;

extern "C" int32_t mh_find_named_item(KernelObject* kernel, int32_t, const char* name, int64_t length, int32_t* index,
                                      KernelObject** owner) {
    return Host::current().service<NamedItems>().find(kernel, name, length, index, owner);
}

extern "C" int32_t mh_allocate_item_index(KernelObject* kernel, int32_t* index, int32_t, void* callback) {
    return Host::current().service<NamedItems>().allocate(kernel, index, callback);
}

extern "C" int32_t mh_bind_named_item(KernelObject* kernel, int32_t, const char* name, int64_t length, int32_t index) {
    return Host::current().service<NamedItems>().bind(kernel, name, length, index);
}

extern "C" int32_t mh_store_item_pointer(KernelObject* kernel, int32_t index, void* pointer) {
    return Host::current().service<NamedItems>().store(kernel, index, pointer);
}

extern "C" int32_t mh_register_callback(void* function, void** handle, KernelObject* kernel, void* module_handle) {
    return Host::current().service<NamedItems>().register_callback(function, handle, kernel, module_handle);
}
