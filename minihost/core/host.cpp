#include "core/host.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#include "core/guarded_call.h"
#include "core/text.h"

namespace mh {

namespace {
Host* g_current = nullptr;

// Cleared item pages of the hosts that ended. A host has three pages, and
// rarely a few more.
struct SparePages {
    static constexpr size_t KEPT = 8;
    std::vector<void**> pages;
    ~SparePages() {
        for (void** p : pages) std::free(p);
    }
};
SparePages& spare_pages() {
    static SparePages spare;
    return spare;
}
}  // namespace

// ------------------------------------------------------------------ ItemPage

ItemPage::ItemPage() {
    auto& spare = spare_pages().pages;
    if (!spare.empty()) {
        slots_ = spare.back();
        spare.pop_back();
        return;
    }
    slots_ = static_cast<void**>(std::calloc(SLOTS, sizeof(void*)));
    if (!slots_) throw std::bad_alloc();
}

ItemPage::~ItemPage() {
    if (!slots_) return;
    std::memset(slots_, 0, used_ * sizeof(void*));
    auto& spare = spare_pages().pages;
    if (spare.size() < SparePages::KEPT)
        spare.push_back(slots_);
    else
        std::free(slots_);
}

void ItemPage::set(size_t i, void* pointer) {
    slots_[i] = pointer;
    if (pointer && i >= used_) used_ = i + 1;
}

// ------------------------------------------------------------------ Pool

Pool::Pool(Host& host, std::string name) : host_(host), name_(std::move(name)) {
    iface_.owner = this;
    iface_.base.allocate = [](HostAllocator* self, uint64_t size, uint32_t flags) -> void* {
        return Pool::from(self)->allocate(size, flags);
    };
    iface_.base.free = [](HostAllocator* self, void* block, uint64_t, uint32_t) {
        guarded_call<void>([] { return std::string("the allocator's free"); }, [&] { Pool::from(self)->free(block); },
                           HOST_NO_MEMORY, HOST_CALL_FAILED, InShortage::run);
    };
}

Pool::~Pool() { release_all(); }

Pool* Pool::from(HostAllocator* a) {
    return reinterpret_cast<Iface*>(a)->owner;
}

void* Pool::allocate(uint64_t size, uint32_t flags) {
    if (host_.allocation_should_fail()) return nullptr;
    // A zero-sized request still gets a distinct block.
    void* block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    if (flags & ALLOC_ZERO) std::memset(block, 0, size);
    try {
        live_[block] = size;
    } catch (const std::bad_alloc&) {
        // The module is called back through a C entry: the block that
        // cannot be counted is a failed allocation to it.
        std::free(block);
        return nullptr;
    }
    return block;
}

void Pool::free(void* block) {
    if (!block) return;
    auto it = live_.find(block);
    if (it == live_.end()) {
        host_.log().line("ERROR: A block that the " + name_ + " pool does not hold was freed.");
        return;
    }
    live_.erase(it);
    std::free(block);
}

void Pool::release_all() {
    for (auto& [block, size] : live_) std::free(block);
    live_.clear();
}

uint64_t Pool::live_bytes() const {
    uint64_t n = 0;
    for (auto& [block, size] : live_) n += size;
    return n;
}

// ------------------------------------------------------------------ Log

void Log::message(const std::string& text, bool error) {
    if (error) ++error_lines_;
    write(escape_controls(text) + "\n");
}

void Log::line(const std::string& text) { message(text, text.compare(0, 6, "ERROR:") == 0); }

void Log::echo(const std::string& text) { write(escape_controls(text, true) + "\n"); }

void Log::write(const std::string& line) {
    if (keep) all_ += line;
    if (sink)
        sink(line);
    else
        std::cout << line << std::flush;
}

// ------------------------------------------------------------------ Host

Host::Host(HostSettings settings) : settings_(settings) {
    if (g_current) throw std::logic_error("minihost: only one host may be active at a time");
    g_current = this;
    for (int c = 0; c < 256; ++c) {
        upper_[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        uint8_t bits = 0;
        if (std::isxdigit(c)) bits |= CHAR_CLASS_HEX;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') bits |= CHAR_CLASS_BLANK;
        if (std::isdigit(c)) bits |= CHAR_CLASS_DIGIT;
        if (std::isalpha(c)) bits |= 0x03;   // letter bits of the 0x07 group
        classes_[c] = bits;
    }
    default_pool_ = std::make_unique<Pool>(*this, "default");
    task_pool_ = std::make_unique<Pool>(*this, "task");
    session_pool_ = std::make_unique<Pool>(*this, "session");
    context_.tables = tables_;
    context_.used_flags = used_flags_;
    context_.upper_case_table = upper_;
    context_.char_class_table = classes_;
    context_.encoding = &encoding_;
    context_.default_allocator = default_pool_->allocator();
    context_.task_pool = task_pool_->allocator();
    build_tables();
    build_tasks();
}

Host::~Host() {
    // By index: a hook may make a service that adds a hook of its own. A
    // host may end because memory ran out: a hook that cannot get memory
    // is passed over (the pools free what it would have handed back), and
    // the others still run.
    for (size_t i = 0; i < end_hooks_.size(); ++i) {
        try {
            end_hooks_[i].run();
        } catch (const std::bad_alloc&) {
        }
    }
    services_.clear();
    g_current = nullptr;
}

Host& Host::current() {
    if (!g_current) throw std::logic_error("minihost: no host is active");
    return *g_current;
}

bool Host::active() { return g_current != nullptr; }

void Host::build_tasks() {
    auto make = [](Task* parent) {
        auto t = std::make_unique<Task>();
        t->record.parent = parent ? &parent->record : TASK_PARENT_TOP;
        t->record.step_link = &t->step_link;
        t->step_link.step = &t->step;
        t->record.kernel = &t->kernel;
        t->kernel.parent = parent ? &parent->kernel : nullptr;
        t->item_pages.emplace_back();
        // A slot for every page a kernel object may have; a page not made
        // yet is null, so that a reader of the page pointers never runs
        // past them.
        t->page_index.assign(Task::PAGE_SLOTS, nullptr);
        t->page_index[0] = t->item_pages[0].data();
        t->kernel.item_pages = t->page_index.data();
        return t;
    };
    top_ = make(nullptr);
    program_ = make(top_.get());
    step_ = make(program_.get());
    top_->kernel.allocator = session_pool_->allocator();
    program_->kernel.allocator = session_pool_->allocator();
    step_->kernel.allocator = task_pool_->allocator();
    context_.current_task = &step_->record;
    context_.top_task_cell = &top_->record;
}

void Host::begin_step() {
    task_pool_->release_all();
    step_->step = StepRecord{};
    return_code_ = 0;
    service_out_of_memory_ = false;
    memory_reported_ = false;
}

void Host::end_step() {
    // By index: a hook may make a service that adds a hook of its own.
    for (size_t i = 0; i < step_end_hooks_.size(); ++i) step_end_hooks_[i].run();
    task_pool_->release_all();
    step_->step = StepRecord{};
    // A shortage belongs to its step: what runs between steps is served.
    service_out_of_memory_ = false;
    memory_reported_ = false;
}

void Host::drop_hooks_of(const std::type_info* owner) noexcept {
    auto added_by = [owner](const Hook& h) { return h.owner && *h.owner == *owner; };
    std::erase_if(step_end_hooks_, added_by);
    std::erase_if(end_hooks_, added_by);
}

bool Host::allocation_should_fail() {
    ++allocation_count_;
    return settings_.fail_alloc > 0 && allocation_count_ == settings_.fail_alloc;
}

HostString Host::intern(const char* text, uint64_t length) {
    std::string key(text ? text : "", text ? length : 0);
    auto it = strings_.find(key);
    if (it != strings_.end()) return it->second.get();
    auto rec = std::make_unique<HostStringRecord>();
    rec->identity = next_identity_++;
    string_texts_.push_back(std::make_unique<std::string>(key));
    rec->text = string_texts_.back()->data();
    rec->length = key.size();
    HostString result = rec.get();
    strings_.emplace(std::move(key), std::move(rec));
    return result;
}

void Host::report_memory_once(const std::string& line) {
    if (memory_reported_) return;
    log_.line(line);
    memory_reported_ = true;
}

void Host::report_service_out_of_memory(const std::string& service) {
    service_out_of_memory_ = true;
    if (memory_reported_) return;
    try {
        report_memory_once("ERROR: minihost's " + service + " ran out of memory; the step cannot go on as asked.");
    } catch (const std::bad_alloc&) {
        // It is called where memory ran out: without the line, the step
        // still ends with the out-of-memory return code.
    }
}

void Host::report_not_offered(const char* name, int table, int index) {
    log_.line("ERROR: Host operation " + std::string(name) + " (" + std::to_string(table) + "." +
              std::to_string(index) + ") is not offered by minihost.");
}

}  // namespace mh
