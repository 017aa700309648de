/*
 * Builds the host's object model. Each ObjectClass fills a HostClass record that the module reads
 * directly: hashed buckets of method entries, a parent pointer, and three fixed entries for
 * setting properties, getting properties and releasing. Each entry carries its class or method as
 * its context word. Calls from the module come back through static trampolines, which check that
 * the object is alive, guard the C boundary and then call the stored std::function. ObjectModel
 * owns the classes, the (component, name) factory table and two tables of live objects, one keyed
 * by record address and one by serial; records come from the task pool, and any still alive at
 * step end are destroyed. The constructor defines the RootFactory and the collection factory, then
 * installs collections, streams and every registered installer, in that order.
 */
#include "objects/object_model.h"

#include <algorithm>
#include <new>

#include "core/guarded_call.h"
#include "core/host.h"
#include "core/operations.h"
#include "message_ids.h"
#include "objects/collections.h"
#include "objects/streams.h"

namespace mh {

namespace {

// A function-local static is built on first use, so the list exists even when a ClassInstaller in
// another file registers during static initialization, whose order across files is unspecified.
std::vector<void (*)(ObjectModel&)>& installers() {
    static std::vector<void (*)(ObjectModel&)> list;
    return list;
}

// Returns the smallest power of two not below n, capped at 2^31 so the shift cannot overflow. For
// n=5 the loop goes 1, 2, 4, 8 and gives 8; n=0 or n=1 gives 1.
unsigned power_of_two_at_least(unsigned n) {
    unsigned p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

// Guards the C boundary: nothing thrown inside a handler may leave it.
// `where` names the message, property or release.
template <class Where, class F>
int32_t guarded(const Where& where, F&& f, InShortage in_shortage = InShortage::fail) {
    // The label goes in as a lambda, so its string is built only when guarded_call invokes it.
    return guarded_call<int32_t>([&] { return "object model (" + std::string(where()) + ")"; }, f, OBJ_NO_MEMORY,
                                 OBJ_BAD_ARGUMENT, in_shortage);
}

// A zero count may come with a null array; a positive count needs an array, and a negative count
// is always rejected.
bool args_usable(int64_t count, MsgArg* args) { return count >= 0 && (count == 0 || args); }

}  // namespace

// Only records the installer; it runs once for each ObjectModel that is constructed.
ClassInstaller::ClassInstaller(void (*install)(ObjectModel&)) { installers().push_back(install); }

// ------------------------------------------------------------------ ObjectClass

ObjectClass::ObjectClass(ObjectModel& model, std::string label, ObjectClass* parent, unsigned buckets)
    : model_(model), label_(std::move(label)), parent_(parent) {
    // A zero request becomes one bucket, so the mask below is never computed from an empty vector.
    buckets_.assign(power_of_two_at_least(buckets ? buckets : 1), nullptr);
    // Every class points at the model's single path record, which leads through path_second_ and
    // path_tail_ to the list factory.
    record_.factory_path = &model.path_first_;
    // The module sees the parent's HostClass, not the ObjectClass, so a class without a parent
    // gets null.
    record_.parent = parent ? parent->host_class() : nullptr;
    record_.buckets = buckets_.data();
    // With a power-of-two size, one AND picks the bucket: 8 buckets give mask 7, and message id 13
    // lands in bucket 5.
    record_.bucket_mask = static_cast<uint32_t>(buckets_.size() - 1);
    // Each fixed entry carries its CLASS_OP code. The record's context fields below make this
    // class the context, which call_properties and call_release cast back.
    set_entry_ = {&call_set, nullptr, CLASS_OP_SET_PROPERTIES, 0};
    get_entry_ = {&call_get, nullptr, CLASS_OP_GET_PROPERTIES, 0};
    release_entry_ = {&call_release, nullptr, CLASS_OP_RELEASE, 0};
    record_.set_properties = &set_entry_;
    record_.set_context = this;
    record_.get_properties = &get_entry_;
    record_.get_context = this;
    record_.release = &release_entry_;
    record_.release_context = this;
}

void ObjectClass::add_message(uint32_t id, std::string name, MessageHandler handler) {
    // A repeated id updates the name and function in place. The entry already linked into its
    // bucket keeps working because it points at this same Method.
    for (Method& m : methods_) {
        if (m.entry.id == id) {
            m.name = std::move(name);
            m.fn = std::move(handler);
            return;
        }
    }
    // methods_ is a deque, so emplace_back leaves earlier Methods where they are, and the entry
    // pointers held by the buckets stay valid.
    Method& m = methods_.emplace_back();
    m.owner = this;
    m.name = std::move(name);
    m.fn = std::move(handler);
    m.handler.fn = &call_method;
    m.handler.code = id;
    m.entry.context = &m;
    m.entry.handler = &m.handler;
    m.entry.id = id;
    // The new entry goes at the head of its bucket's chain; ids sharing the same low bits are
    // chained through next.
    HostMethodEntry*& head = buckets_[id & record_.bucket_mask];
    m.entry.next = head;
    head = &m.entry;
}

void ObjectClass::add_getter(uint16_t property, std::string name, PropertyGetter getter) {
    // operator[] creates the Property on first use, so a getter and a setter for the same id share
    // one record; the later call's name wins.
    Property& p = properties_[property];
    p.name = std::move(name);
    p.get = std::move(getter);
}

void ObjectClass::add_setter(uint16_t property, std::string name, PropertySetter setter) {
    Property& p = properties_[property];
    p.name = std::move(name);
    p.set = std::move(setter);
}

bool ObjectClass::is_or_derives_from(const ObjectClass* other) const {
    // Walks from this class up through parent_, so a class counts as deriving from itself.
    for (const ObjectClass* c = this; c; c = c->parent_)
        if (c == other) return true;
    return false;
}

const ObjectClass::Property* ObjectClass::find_property(uint16_t id, bool setter) const {
    // A class whose Property lacks the requested accessor does not hide its parent's: a child with
    // only a getter still lets set reach the parent's setter.
    for (const ObjectClass* c = this; c; c = c->parent_) {
        auto it = c->properties_.find(id);
        if (it != c->properties_.end() && (setter ? bool(it->second.set) : bool(it->second.get))) return &it->second;
    }
    return nullptr;
}

const ReleaseHook* ObjectClass::find_release_hook() const {
    // The nearest hook wins; an empty std::function counts as no hook.
    for (const ObjectClass* c = this; c; c = c->parent_)
        if (c->release_hook_) return &c->release_hook_;
    return nullptr;
}

int32_t ObjectClass::call_method(HostObject* object, void* context, uint32_t code, int64_t count, MsgArg* args) {
    Method* m = static_cast<Method*>(context);
    ObjectModel& model = m->owner->model_;
    auto where = [&] { return m->owner->label_ + " " + m->name + " (" + std::to_string(code) + ")"; };
    return guarded(where, [&] {
        // This is checked before the handler runs, so a stale or foreign pointer never reaches
        // m->fn.
        if (!model.alive(object)) {
            object_error(where() + ": the object is not alive; it was released or never created by the host.");
            return OBJ_NOT_ALIVE;
        }
        if (!args_usable(count, args)) {
            object_error(where() + ": the argument array is null or the count is negative.");
            return OBJ_BAD_ARGUMENT;
        }
        return m->fn(object, ArgList(args, static_cast<size_t>(count)));
    });
}

// get_properties and set_properties: each argument names one property.
int32_t ObjectClass::call_properties(HostObject* object, void* context, int64_t count, MsgArg* args, bool set) {
    ObjectClass* cls = static_cast<ObjectClass*>(context);
    auto where = [&] { return cls->label_ + (set ? " set_properties" : " get_properties"); };
    return guarded(where, [&] {
        if (!cls->model_.alive(object)) {
            object_error(where() + ": the object is not alive; it was released or never created by the host.");
            return OBJ_NOT_ALIVE;
        }
        if (!args_usable(count, args)) return OBJ_BAD_ARGUMENT;
        // Keeps the first failure and ignores positive statuses, while every property is still
        // tried: statuses 0, -3, -5 give -3.
        int32_t status = 0;
        for (MsgArg& a : ArgList(args, static_cast<size_t>(count))) {
            // a.tag is the property id, and lookup climbs the parent chain to the nearest class
            // with the needed accessor.
            const Property* p = cls->find_property(a.tag, set);
            int32_t s;
            if (!p) {
                object_error(where() + ": there is no property " + std::to_string(a.tag) +
                             (set ? " to set." : " to read."));
                s = OBJ_UNKNOWN_PROPERTY;
            } else {
                // A property that fails leaves the others to be read or set.
                s = guarded(where, [&] { return set ? p->set(object, a) : p->get(object, a); });
            }
            if (s < 0 && status >= 0) status = s;
        }
        return status;
    });
}

int32_t ObjectClass::call_get(HostObject* object, void* context, uint32_t, int64_t count, MsgArg* args) {
    return call_properties(object, context, count, args, false);
}

int32_t ObjectClass::call_set(HostObject* object, void* context, uint32_t, int64_t count, MsgArg* args) {
    return call_properties(object, context, count, args, true);
}

int32_t ObjectClass::call_release(HostObject* object, void* context, uint32_t, int64_t, MsgArg*) {
    ObjectClass* cls = static_cast<ObjectClass*>(context);
    ObjectModel& model = cls->model_;
    auto where = [&] { return cls->label_ + " release_object"; };
    return guarded(where, [&] {
        // A second release of the same pointer finds no entry, because destroy erased it.
        if (!model.alive(object)) {
            object_error(where() + ": the object is not alive; an object is released only once.");
            return OBJ_NOT_ALIVE;
        }
        // A negative hook status returns before destroy and leaves the object alive; the
        // factories' hook relies on this to refuse.
        if (const ReleaseHook* hook = cls->find_release_hook()) {
            int32_t s = (*hook)(object);
            if (s < 0) return s;
        }
        model.destroy(object);
        return 0;
    }, InShortage::run);
}

// ------------------------------------------------------------------ ObjectModel

namespace {

// create_object on a factory: {143 component}, {146 class}, {144 result
// ARG_OBJECT out}; every other argument goes to the class's factory.
// `only_component` limits a factory to one component.
int32_t create_from_args(ObjectModel& model, ArgList args, std::string_view only_component) {
    const std::string where = "create_object";
    MsgArg* component = find_arg(args, TAG_COMPONENT);
    MsgArg* name = find_arg(args, TAG_CLASS);
    MsgArg* result = find_arg(args, TAG_RESULT);
    // The result slot is checked first because every later failure clears it.
    if (!result || result->type != ARG_OBJECT) {
        object_error(where + ": give the result as argument 144 of type ARG_OBJECT.");
        return OBJ_BAD_ARGUMENT;
    }
    // Cleared before the name checks, so the caller sees null on any failure below.
    result->value.object = nullptr;
    std::string_view c, n;
    if (!component || !text_of(*component, c) || !name || !text_of(*name, n)) {
        object_error(where + ": give the component as argument 143 and the class name as argument 146, "
                             "each as ARG_TEXT, ARG_STRING or ARG_CHARPTR.");
        return OBJ_BAD_ARGUMENT;
    }
    // An empty only_component, as the RootFactory passes, accepts every component.
    if (!only_component.empty() && c != only_component) {
        object_error(where + ": this factory creates only \"" + std::string(only_component) + "\" objects, not \"" +
                     std::string(c) + "\".\"" + std::string(n) + "\"; use the RootFactory.");
        return OBJ_UNKNOWN_CLASS;
    }
    // The factory sees the extras as one array; outputs among them are
    // copied back to the caller's arguments.
    std::vector<MsgArg> extras;
    std::vector<size_t> from;
    // Copies the remaining arguments in order and remembers where each came from: for args
    // [component, x, name, result, y], extras is [x, y] and from is [1, 4].
    for (size_t i = 0; i < args.size(); ++i) {
        if (&args[i] == component || &args[i] == name || &args[i] == result) continue;
        extras.push_back(args[i]);
        from.push_back(i);
    }
    HostObject* made = nullptr;
    int32_t status = model.create(c, n, ArgList(extras), &made);
    // Copies every extra back, even on failure, so the caller sees any outputs the factory wrote.
    for (size_t k = 0; k < extras.size(); ++k) args[from[k]] = extras[k];
    // A negative status always leaves a null result, and a positive status is returned as 0.
    result->value.object = status < 0 ? nullptr : made;
    return status < 0 ? status : 0;
}

}  // namespace

ObjectModel::ObjectModel(Host& host) : host_(host) {
    path_first_.next = &path_second_;
    path_second_.next = &path_tail_;
    path_tail_.list_factory = &list_factory_;

    ObjectClass& root_class = define_class("RootFactory");
    root_class.add_message(MSG_CREATE_OBJECT, "create_object",
                           [this](HostObject*, ArgList args) { return create_from_args(*this, args, {}); });
    ObjectClass& list_factory_class = define_class("collection factory");
    list_factory_class.add_message(MSG_CREATE_OBJECT, "create_object", [this](HostObject*, ArgList args) {
        return create_from_args(*this, args, "collection");
    });
    // The two factories live as long as the host and are never released.
    auto refuse = [](HostObject*) {
        object_error("release_object: the host's factories are not released.");
        return OBJ_WRONG_STATE;
    };
    root_class.set_release_hook(refuse);
    list_factory_class.set_release_hook(refuse);
    HostAllocator* pool = host.context()->task_pool;
    root_ = HostObject{root_class.host_class(), nullptr, pool};
    list_factory_ = HostObject{list_factory_class.host_class(), nullptr, pool};
    // Serial 0 marks these two objects. destroy refuses them, end_of_step and live_object_labels
    // skip them, and the destructor does not free them, since they are members and not pool
    // records.
    objects_[&root_] = Entry{&root_class, nullptr, 0};
    objects_[&list_factory_] = Entry{&list_factory_class, nullptr, 0};

    host.add_step_end_hook([this] { end_of_step(); });

    install_collections(*this);
    install_streams(*this);
    // Installers run after the built-in classes, in registration order, so they can find those
    // classes with find_class.
    for (auto install : installers()) install(*this);
}

ObjectModel::~ObjectModel() {
    // All states are reset before any record is freed, so a state destructor can still read other
    // objects' records.
    for (auto& [object, entry] : objects_) entry.state.reset();
    for (auto& [object, entry] : objects_)
        if (entry.serial) free_record(const_cast<HostObject*>(object));
}

// classes_ holds unique_ptrs in a deque, so returned references stay valid as more classes are
// defined.
ObjectClass& ObjectModel::define_class(std::string label, ObjectClass* parent, unsigned buckets) {
    classes_.push_back(std::make_unique<ObjectClass>(*this, std::move(label), parent, buckets));
    return *classes_.back();
}

ObjectClass* ObjectModel::find_class(std::string_view label) {
    for (auto& c : classes_)
        if (c->label() == label) return c.get();
    return nullptr;
}

void ObjectModel::register_class(std::string component, std::string name, ObjectFactory factory) {
    factories_[{std::move(component), std::move(name)}] = std::move(factory);
}

bool ObjectModel::is_registered(std::string_view component, std::string_view name) const {
    return factories_.count({std::string(component), std::string(name)}) != 0;
}

int32_t ObjectModel::create(std::string_view component, std::string_view name, ArgList extras, HostObject** out) {
    if (out) *out = nullptr;
    auto it = factories_.find(std::pair<std::string, std::string>(component, name));
    if (it == factories_.end()) {
        object_error("create_object: the host has no class \"" + std::string(component) + "\".\"" +
                     std::string(name) + "\"; check the component and class names.");
        return OBJ_UNKNOWN_CLASS;
    }
    HostObject* made = nullptr;
    // An exception thrown by the factory becomes a failure status through guarded instead of
    // crossing the C boundary.
    int32_t status = guarded([] { return "create_object"; }, [&] { return it->second(extras, &made); });
    // A success that produced no object is treated as an allocation failure.
    if (status >= 0 && !made) {
        object_error("create_object: the factory of \"" + std::string(component) + "\".\"" + std::string(name) +
                     "\" made no object.");
        status = OBJ_NO_MEMORY;
    }
    if (status < 0) {
        // If a factory made an object and then failed, the object is destroyed here without
        // running any release hook.
        if (made && alive(made)) destroy(made);
        return status;
    }
    if (out) *out = made;
    return status;
}

HostObject* ObjectModel::new_object(ObjectClass& cls, std::unique_ptr<ObjectState> state) {
    Pool& pool = host_.task_pool();
    // Zeroed memory plus placement new give a HostObject whose fields are all zero before cls and
    // allocator are filled in.
    void* block = pool.allocate(sizeof(Record), ALLOC_BASE | ALLOC_ZERO);
    if (!block) {
        host_.report_service_out_of_memory("object model (making a " + cls.label() + " object)");
        return nullptr;
    }
    Record* r = new (block) Record{};
    r->base.cls = cls.host_class();
    r->base.allocator = host_.context()->task_pool;
    // Serials start at 1 and only grow, so 0 never names a pool object and no serial is reused.
    uint64_t serial = next_serial_++;
    // Inserting may rehash objects_, but references to elements survive a rehash, so a cached
    // last_entry_ stays valid.
    objects_[&r->base] = Entry{&cls, std::move(state), serial};
    by_serial_[serial] = &r->base;
    return &r->base;
}

void ObjectModel::free_record(HostObject* object) { host_.task_pool().free(object); }

bool ObjectModel::destroy(HostObject* object) {
    auto it = objects_.find(object);
    // Serial 0 means one of the two factories, which are never freed here.
    if (it == objects_.end() || it->second.serial == 0) return false;
    by_serial_.erase(it->second.serial);
    // The state goes first: its destructor may still look at the model.
    std::unique_ptr<ObjectState> state = std::move(it->second.state);
    objects_.erase(it);
    // The cache may point at the entry just erased, so it is cleared before the state's destructor
    // can call back into the model.
    last_object_ = nullptr;
    last_entry_ = nullptr;
    state.reset();
    free_record(object);
    return true;
}

const ObjectModel::Entry* ObjectModel::find_entry(const HostObject* object) const {
    // A repeat of the last lookup skips the hash. A miss is never cached, and a null pointer
    // matches the initial empty cache and gets null.
    if (object == last_object_) return last_entry_;
    auto it = objects_.find(object);
    if (it == objects_.end()) return nullptr;
    last_object_ = object;
    last_entry_ = &it->second;
    return last_entry_;
}

ObjectState* ObjectModel::state_of(const HostObject* object) const {
    const Entry* e = find_entry(object);
    return e ? e->state.get() : nullptr;
}

ObjectClass* ObjectModel::class_of(const HostObject* object) const {
    const Entry* e = find_entry(object);
    return e ? e->cls : nullptr;
}

uint64_t ObjectModel::serial_of(const HostObject* object) const {
    const Entry* e = find_entry(object);
    return e ? e->serial : 0;
}

HostObject* ObjectModel::object_with_serial(uint64_t serial) const {
    auto it = by_serial_.find(serial);
    return it == by_serial_.end() ? nullptr : it->second;
}

std::vector<std::string> ObjectModel::live_object_labels() const {
    std::vector<std::pair<uint64_t, std::string>> found;
    for (auto& [object, entry] : objects_)
        if (entry.serial) found.emplace_back(entry.serial, entry.cls->label());
    // objects_ iterates in no set order; sorting by serial gives creation order.
    std::sort(found.begin(), found.end());
    std::vector<std::string> labels;
    for (auto& f : found) labels.push_back(f.second);
    return labels;
}

void ObjectModel::end_of_step() {
    // What the module left to the pools goes with the step.
    std::vector<HostObject*> left;
    // Pointers are gathered first because destroy erases from objects_, which would invalidate a
    // loop running over it.
    for (auto& [object, entry] : objects_)
        if (entry.serial) left.push_back(const_cast<HostObject*>(object));
    left_at_step_end_ = left.size();
    // destroy runs no release hook, so these objects are freed without their classes' hooks.
    for (HostObject* o : left) destroy(o);
}

}  // namespace mh

extern "C" int32_t mh_get_root_object(HostObject** root) {
    // A null out pointer is refused; otherwise the current host's model hands out its RootFactory,
    // which is never released.
    if (!root) return mh::OBJ_BAD_ARGUMENT;
    *root = mh::Host::current().service<mh::ObjectModel>().root();
    return 0;
}
