// minihost: the in-process stand-in for the statistical host. One Host is
// active at a time; the operations of the interface tables reach it through
// Host::current().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "host_records.h"

namespace mh {

class Host;

// The module's return code for a step that ran out of memory.
constexpr int32_t kOutOfMemoryReturnCode = 1016;
// Its return code for an error that an ERROR line explains.
constexpr int32_t kErrorReturnCode = 1012;
// What render_graph answers once a data error has stopped the step; the
// kernel's report_status says so in words.
constexpr int32_t DATA_STEP_STOPPED = static_cast<int32_t>(0x8000300Au);
// What render_graph answers once one of minihost's own services has run out
// of memory in the step: what the module handed over may lack what that
// service should have made, so no graph is drawn from it.
constexpr int32_t STEP_OUT_OF_MEMORY = static_cast<int32_t>(0x8000300Bu);
// What render_graph answers when a file of the graph could not be written;
// the renderer's ERROR has given the reason, so report_status adds nothing.
constexpr int32_t OUTPUT_NOT_WRITTEN = static_cast<int32_t>(0x8000300Du);
// What a host operation answers when minihost ran out of memory inside it
// (report_status says so), or failed inside it otherwise.
constexpr int32_t HOST_NO_MEMORY = static_cast<int32_t>(0x80003008u);
constexpr int32_t HOST_CALL_FAILED = static_cast<int32_t>(0x8000300Cu);

// A counting allocator: every block is tracked until it is freed, so a run
// can report what the module left behind.
class Pool {
public:
    Pool(Host& host, std::string name);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    HostAllocator* allocator() { return &iface_.base; }
    void* allocate(uint64_t size, uint32_t flags);
    void free(void* block);
    void release_all();  // end of the pool's life: everything goes
    size_t live_blocks() const { return live_.size(); }
    uint64_t live_bytes() const;
    const std::string& name() const { return name_; }

    static Pool* from(HostAllocator* a);

private:
    struct Iface {
        HostAllocator base;
        Pool* owner;
    } iface_;
    Host& host_;
    std::string name_;
    std::unordered_map<void*, uint64_t> live_;
};

// A page of a kernel object's named-item slots, all null when made. The
// host sets a slot only through set(), which notes how far the page is in
// use; a page that ends is cleared that far and kept for the next host, so
// that a new host fills no pages afresh (the fuzz targets make one host per
// input). The module only reads the slots.
class ItemPage {
public:
    static constexpr size_t SLOTS = 0x10000;
    ItemPage();
    ~ItemPage();
    ItemPage(ItemPage&& other) noexcept : slots_(other.slots_), used_(other.used_) {
        other.slots_ = nullptr;
        other.used_ = 0;
    }
    ItemPage(const ItemPage&) = delete;
    ItemPage& operator=(const ItemPage&) = delete;
    ItemPage& operator=(ItemPage&&) = delete;

    void* operator[](size_t i) const { return slots_[i]; }
    void set(size_t i, void* pointer);
    void** data() const { return slots_; }

private:
    void** slots_;
    size_t used_ = 0;  // no slot from here on was ever set
};

// A task with its kernel object; minihost keeps a chain of three:
// the session (top), the program run, and the running step.
struct Task {
    TaskRecord record{};
    TaskStepLink step_link{};
    StepRecord step{};
    KernelObject kernel{};
    std::vector<ItemPage> item_pages;             // named-item pages of the kernel object
    std::vector<void**> page_index;               // what kernel.item_pages points at: PAGE_SLOTS entries
    static constexpr size_t PAGE_SLOTS = 16;
};

// The log: written to its sink as it goes, and kept for in-process readers
// unless `keep` is off (the command keeps nothing, so a long program costs
// no memory for its log). Each message is one line: the control characters
// of what it quotes are shown escaped. Whether it is an error is said by
// whoever issues it, never read back from the text.
class Log {
public:
    void message(const std::string& text, bool error);
    // A message of minihost's own: its composer writes its level first, so
    // it is an error when it begins with "ERROR:".
    void line(const std::string& text);
    // A program line, echoed as the program has it (tabs included).
    void echo(const std::string& text);
    const std::string& contents() const { return all_; }
    void clear() { all_.clear(); }
    // ERROR messages issued so far; any of them makes the exit status at least 1.
    size_t error_lines() const { return error_lines_; }
    std::function<void(const std::string&)> sink;  // defaults to standard output
    bool keep = true;
private:
    void write(const std::string& line);
    std::string all_;
    size_t error_lines_ = 0;
};

struct HostSettings {
    bool display = false;        // --display: display colors are available
    bool message_ids = false;    // --message-ids: "[854/234] " before catalog messages
    long fail_alloc = 0;         // --fail-alloc N: the N-th host allocation fails; 0: none
    std::vector<std::pair<std::string, std::string>> libraries;  // --lib NAME=DIR, in order
    std::string out_dir = "out"; // --out DIR: what the renderer writes
    bool picture = true;         // --no-picture: no tervo-K.png is drawn
    std::string registry_file;   // --registry FILE
};

class Host {
public:
    explicit Host(HostSettings settings = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host& current();
    static bool active();

    HostContext* context() { return &context_; }
    Log& log() { return log_; }
    HostSettings& settings() { return settings_; }

    Pool& default_pool() { return *default_pool_; }
    Pool& task_pool() { return *task_pool_; }
    Pool& session_pool() { return *session_pool_; }   // kernel objects above the step

    Task& top_task() { return *top_; }
    Task& program_task() { return *program_; }
    Task& step_task() { return *step_; }

    // Starts and ends a procedure step: a fresh step task and task pool.
    // Services that hold step-lifetime state (open data sets, parsed
    // statements) register a hook that end_step runs, in order.
    void begin_step();
    void end_step();
    void add_step_end_hook(std::function<void()> hook) { step_end_hooks_.push_back({maker(), std::move(hook)}); }
    // Run when the host ends, while every service is still there: the host
    // discards what it keeps for the module (named items, their callbacks).
    void add_end_hook(std::function<void()> hook) { end_hooks_.push_back({maker(), std::move(hook)}); }

    // Allocation failure injection; counts every host allocation.
    bool allocation_should_fail();

    // Interned strings.
    HostString intern(const char* text, uint64_t length);

    // The step's return code, as the module last set it.
    int32_t return_code() const { return return_code_; }
    void set_return_code(int32_t rc) { return_code_ = rc; }

    // A service of minihost could not get memory for what the module asked:
    // the step ends with the module's out-of-memory return code, and from
    // now on the step's calls that may allocate fail without a word. The
    // step's first shortage, this or the module's own report, is one ERROR
    // line naming what ran out; later ones say nothing.
    void report_service_out_of_memory(const std::string& service);
    bool service_out_of_memory() const { return service_out_of_memory_; }
    // The same without the line, for when there is no memory to make it.
    void mark_out_of_memory() noexcept { service_out_of_memory_ = true; }
    // Whether the step's ERROR of running out of memory has been given.
    bool memory_reported() const { return memory_reported_; }
    // Logs `line`, the ERROR of the step's shortage, unless one was given.
    // A line that cannot be written for want of memory is not counted as
    // given (std::bad_alloc goes to the caller), so the step's end, when
    // its memory is back, may still give it.
    void report_memory_once(const std::string& line);
    long allocations() const { return allocation_count_; }

    // Logs that the module called an operation minihost does not offer.
    void report_not_offered(const char* name, int table, int index);

    // Per-host state of one service area (data libraries, objects, ...),
    // made on first use with T(Host&) and dropped with the host.
    // A service whose making fails (memory runs out in its constructor) is
    // not kept, and neither are the hooks it added: they would call into
    // what is gone. The hooks of services it made on the way stay.
    template <class T>
    T& service() {
        auto& slot = services_[std::type_index(typeid(T))];
        if (!slot) {
            making_.push_back(&typeid(T));
            try {
                slot = std::make_shared<T>(*this);
            } catch (...) {
                making_.pop_back();
                drop_hooks_of(&typeid(T));
                throw;
            }
            making_.pop_back();
        }
        return *static_cast<T*>(slot.get());
    }

private:
    struct Hook {
        const std::type_info* owner;   // the service that added it while it was made, or null
        std::function<void()> run;
    };
    const std::type_info* maker() const { return making_.empty() ? nullptr : making_.back(); }
    void drop_hooks_of(const std::type_info* owner) noexcept;

    void build_tables();
    void build_tasks();

    HostSettings settings_;
    HostContext context_{};
    void** tables_[HOST_TABLE_COUNT] = {};
    uint8_t used_flags_[HOST_TABLE_COUNT] = {};
    std::vector<void*> table_storage_;
    uint8_t upper_[256] = {};
    uint8_t classes_[256] = {};
    EncodingRecord encoding_{};
    Log log_;
    std::unique_ptr<Pool> default_pool_;
    std::unique_ptr<Pool> task_pool_;
    std::unique_ptr<Pool> session_pool_;
    std::unique_ptr<Task> top_, program_, step_;
    long allocation_count_ = 0;
    std::unordered_map<std::string, std::unique_ptr<HostStringRecord>> strings_;
    std::vector<std::unique_ptr<std::string>> string_texts_;
    uint32_t next_identity_ = 1;
    int32_t return_code_ = 0;
    bool service_out_of_memory_ = false;
    bool memory_reported_ = false;
    std::vector<Hook> step_end_hooks_;
    std::vector<Hook> end_hooks_;
    std::vector<const std::type_info*> making_;   // services being made, the innermost last
    std::map<std::type_index, std::shared_ptr<void>> services_;  // last: dropped first
};

}  // namespace mh
