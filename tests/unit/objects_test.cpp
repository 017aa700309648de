// minihost's object model, driven as the module drives it: through the
// RootFactory, send_object_message, get_properties and release_object.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/host_calls.h"
#include "host/message_ids.h"
#include "host/object_message.h"
#include "objects/object_model.h"
#include "test_host.h"

namespace {

// Passes the std::string's bytes and size as a counted text, so the text needs no terminating NUL
// and may hold any byte.
MsgArg text_arg(uint16_t tag, const std::string& s) { return arg_text(tag, s.data(), s.size()); }

// Reads a text back from either output form: the HostString for ARG_STRING, otherwise data and
// count. A null string or null data comes back as "", so tests that must tell null from empty
// check data and count directly instead.
std::string text_of(const MsgArg& a) {
    if (a.type == ARG_STRING) return a.value.string ? std::string(a.value.string->text, a.value.string->length) : "";
    return a.data ? std::string(static_cast<const char*>(a.data), a.count) : "";
}

// Fixture helpers that reach the objects only through the calls the module uses: the root factory,
// send_object_message, get_properties and release_object.
class ObjectsTest : public HostTest {
protected:
    // EXPECT rather than ASSERT, so a failing get_root_object still returns (possibly null) and
    // the test goes on to report its own failures.
    HostObject* root() {
        HostObject* r = nullptr;
        EXPECT_EQ(get_root_object(&r), 0);
        return r;
    }
    // The host's ObjectModel service, used to define classes and to count or list the objects
    // still alive.
    mh::ObjectModel& model() { return host().service<mh::ObjectModel>(); }

    // create_object on `factory` (the RootFactory by default).
    HostObject* create(const std::string& component, const std::string& cls, std::vector<MsgArg> extras = {},
                       int32_t* status = nullptr, HostObject* factory = nullptr) {
        // The result slot is always third, and extras are appended after it, so args[2] still
        // holds the object the factory wrote once the call returns.
        std::vector<MsgArg> args = {text_arg(TAG_COMPONENT, component), text_arg(TAG_CLASS, cls),
                                    arg_object(TAG_RESULT, nullptr)};
        args.insert(args.end(), extras.begin(), extras.end());
        // A null start class makes the lookup begin at the factory's own class; without an
        // explicit factory the root is used.
        int32_t s = send_object_message(factory ? factory : root(), nullptr, MSG_CREATE_OBJECT,
                                        static_cast<int64_t>(args.size()), args.data());
        if (status) *status = s;
        return args[2].value.object;
    }
    // An empty vector is sent as a null pointer with count 0 rather than as whatever data() gives
    // for an empty vector.
    int32_t send(HostObject* o, uint32_t id, std::vector<MsgArg>& args) {
        return send_object_message(o, nullptr, id, static_cast<int64_t>(args.size()), args.empty() ? nullptr : args.data());
    }
    // Lets brace lists be passed directly; any outputs written into such a temporary list are
    // dropped after the call.
    int32_t send(HostObject* o, uint32_t id, std::vector<MsgArg>&& args) { return send(o, id, args); }

    int32_t count(HostObject* collection) {
        // Preset to -1 so that a getter which succeeds without writing the value still fails the
        // caller's comparison.
        MsgArg a = arg_int(PROP_ITEM_COUNT, -1);
        EXPECT_EQ(get_properties(collection, 1, &a), 0);
        return a.value.i32;
    }
    // get_item into an output of the given form.
    MsgArg get(HostObject* c, MsgArg address, uint8_t form, int32_t* status = nullptr) {
        // The output starts with a pointer and count that no real answer has, so a handler that
        // leaves either untouched shows up in the checks on the returned copy.
        MsgArg out{};
        out.tag = TAG_RESULT;
        out.type = form;
        out.value.ptr = reinterpret_cast<void*>(uintptr_t{0xdead});   // must be overwritten
        out.count = 99;
        // Address first, output second; the caller gets args[1] as the handler left it.
        std::vector<MsgArg> args = {address, out};
        int32_t s = send(c, MSG_GET_ITEM, args);
        if (status) *status = s;
        return args[1];
    }
    // A substring search over the host's whole log as it stands at the time of the call.
    bool logged(const std::string& part) const { return log().find(part) != std::string::npos; }
};

// ------------------------------------------------------------------ model

using ObjectModelTest = ObjectsTest;

TEST_F(ObjectModelTest, RootFactoryCreatesByNamesGivenInEveryTextForm) {
    // The root must be the same object on every call and must live in the host context's task
    // pool.
    HostObject* r = root();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(root(), r);
    EXPECT_EQ(r->allocator, host().context()->task_pool);
    HostString component = make_string("collection", -1);
    // The same names as a counted text, as HostStrings and as NUL-terminated char pointers; each
    // form must create a list.
    const std::vector<MsgArg> forms[] = {
        {arg_text(TAG_COMPONENT, "collection", 10), arg_text(TAG_CLASS, "list", 4)},
        {arg_string(TAG_COMPONENT, component), arg_string(TAG_CLASS, make_string("list", -1))},
        {arg_charptr(TAG_COMPONENT, "collection"), arg_charptr(TAG_CLASS, "list")},
    };
    for (const auto& f : forms) {
        // The result comes first here, unlike create(), because the factory finds its arguments by
        // tag, not by position.
        std::vector<MsgArg> args = {arg_object(TAG_RESULT, nullptr), f[0], f[1]};   // any order
        EXPECT_EQ(send(r, MSG_CREATE_OBJECT, args), 0);
        HostObject* made = args[0].value.object;
        ASSERT_NE(made, nullptr);
        // A new list starts empty and is released straight away, so each form's object is checked
        // on its own.
        EXPECT_EQ(count(made), 0);
        EXPECT_EQ(release_object(made), 0);
    }
}

TEST_F(ObjectModelTest, UnknownComponentOrClassFailsAndNamesThem) {
    int32_t status = 0;
    // The log quotes both names in the dotted form, here "zim"."nothing".
    EXPECT_EQ(create("zim", "nothing", {}, &status), nullptr);
    EXPECT_LT(status, 0);
    EXPECT_TRUE(logged("\"zim\".\"nothing\"")) << log();
    // Names are exact: the component of "collection"."list" is not "Collection".
    EXPECT_EQ(create("Collection", "list", {}, &status), nullptr);
    EXPECT_LT(status, 0);
    // A missing class name or result is a clear error, not a crash.
    std::vector<MsgArg> no_class = {text_arg(TAG_COMPONENT, "ruv"), arg_object(TAG_RESULT, nullptr)};
    // Without a class name the call must fail, not read a missing argument.
    EXPECT_LT(send(root(), MSG_CREATE_OBJECT, no_class), 0);
    std::vector<MsgArg> no_result = {text_arg(TAG_COMPONENT, "ruv"), text_arg(TAG_CLASS, "stream_memory")};
    EXPECT_LT(send(root(), MSG_CREATE_OBJECT, no_result), 0);
    // None of the failed creates may leave an object behind in the model.
    EXPECT_EQ(model().live_objects(), 0u);
}

// The class's first word, twice the first word of the record reached, then
// the pointer at +0x168.
HostObject* factory_from(HostObject* any) {
    // Each step reads a pointer-sized word, so every class the test passes must have factory_path
    // filled and every record on the path laid out the same way.
    void* record = any->cls->factory_path;
    record = *static_cast<void**>(record);
    record = *static_cast<void**>(record);
    return *reinterpret_cast<HostObject**>(static_cast<char*>(record) + 0x168);
}

TEST_F(ObjectModelTest, FactoryPathFromAnyClassReachesAListFactory) {
    HostObject* list = create("collection", "list");
    HostObject* stream = create("ruv", "stream_memory");
    HostObject* strings = create("ruv", "string_manager");
    std::vector<MsgArg> it_args = {arg_object(TAG_RESULT, nullptr)};
    ASSERT_EQ(send(list, MSG_GET_ITERATOR, it_args), 0);
    HostObject* iterator = it_args[0].value.object;
    // The root is the reference point; the list, both ruv objects and an iterator made by a
    // message must all reach this same factory.
    HostObject* factory = factory_from(root());
    ASSERT_NE(factory, nullptr);
    for (HostObject* o : {list, stream, strings, iterator}) EXPECT_EQ(factory_from(o), factory);

    int32_t status = -1;
    // Passing the reached factory as the target sends create_object to it instead of to the root.
    HostObject* made = create("collection", "list", {}, &status, factory);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(status, 0);
    std::vector<MsgArg> add = {arg_int(TAG_VALUE, 4)};
    EXPECT_EQ(send(made, MSG_ADD_ITEM, add), 0);
    // One add gives a count of 1, so the object made there works as a list.
    EXPECT_EQ(count(made), 1);
    // It makes collections only.
    EXPECT_EQ(create("ruv", "stream_memory", {}, &status, factory), nullptr);
    EXPECT_LT(status, 0);
    // All five objects, including the iterator, release with status 0.
    for (HostObject* o : {made, iterator, list, stream, strings}) EXPECT_EQ(release_object(o), 0);
}

// Per-object state for the counter class; the model hands it back through state<Counter>(self).
struct Counter : mh::ObjectState {
    int32_t value = 0;
};

// How another area adds a class: its own messages and properties, a parent,
// a factory that takes the extra create_object arguments, a release hook.
TEST_F(ObjectModelTest, OtherAreasDefineAndRegisterClasses) {
    mh::ObjectModel& m = model();
    // The base has no parent; the counter class names the base as its parent, so lookups that miss
    // on the counter fall through to it.
    mh::ObjectClass& base = m.define_class("counter base", nullptr, 2);
    mh::ObjectClass& cls = m.define_class("\"test\".\"counter\"", &base, 2);
    // The message returns the incremented value as its status, which is how send() sees 41 after a
    // start of 40.
    base.add_message(900, "bump", [&m](HostObject* self, mh::ArgList) { return ++m.state<Counter>(self)->value; });
    // The getter sits on the class and the setter on its parent, so one property id is read and
    // written through two levels of the chain.
    cls.add_getter(901, "value", [&m](HostObject* self, MsgArg& a) {
        a.value.i32 = m.state<Counter>(self)->value;
        return 0;
    });
    base.add_setter(901, "value", [&m](HostObject* self, const MsgArg& a) {
        m.state<Counter>(self)->value = a.value.i32;
        return 0;
    });
    // Captured by reference: flipping keep later changes what the same hook answers on the next
    // release.
    bool keep = true;
    cls.set_release_hook([&keep](HostObject*) { return keep ? mh::OBJ_WRONG_STATE : 0; });
    // The factory reads the optional extra 902 as the start value and uses 0 when it is absent; a
    // null object from new_object becomes OBJ_NO_MEMORY.
    m.register_class("test", "counter", [&m, &cls](mh::ArgList extras, HostObject** out) {
        MsgArg* start = mh::find_arg(extras, 902);
        auto state = std::make_unique<Counter>();
        state->value = start ? start->value.i32 : 0;
        *out = m.new_object(cls, std::move(state));
        return *out ? 0 : mh::OBJ_NO_MEMORY;
    });

    // Extras are appended after the three naming arguments by create().
    HostObject* c = create("test", "counter", {arg_int(902, 40)});
    ASSERT_NE(c, nullptr);
    // Message 900 is defined only on the base, so the call succeeds only through the parent.
    EXPECT_EQ(send(c, 900, {}), 41);   // found through the parent
    MsgArg v = arg_int(901, 0);
    EXPECT_EQ(set_properties(c, 1, &v), 0);
    v.value.i32 = 0;
    ASSERT_EQ(get_properties(c, 1, &v), 0);
    EXPECT_EQ(v.value.i32, 0);
    // After the set wrote 0, one bump gives 1, which shows the setter on the base changed the
    // state the message reads.
    EXPECT_EQ(send(c, 900, {}), 1);
    MsgArg unknown = arg_int(999, 0);
    // An id with neither getter nor setter fails, and the log names it.
    EXPECT_LT(get_properties(c, 1, &unknown), 0);
    EXPECT_TRUE(logged("no property 999")) << log();

    // A hook that refuses keeps the object alive; the next release frees it.
    EXPECT_LT(release_object(c), 0);
    // The refused release must leave the object alive in the model.
    EXPECT_TRUE(m.alive(c));
    keep = false;
    EXPECT_EQ(release_object(c), 0);
    EXPECT_FALSE(m.alive(c));
}

// A class installed from another file exists in every host's model.
mh::ClassInstaller install_probe([](mh::ObjectModel& m) {
    // Defined with the label alone, in the dotted form the model's logs use.
    mh::ObjectClass& cls = m.define_class("\"test\".\"installed\"");
    cls.add_message(903, "answer", [](HostObject*, mh::ArgList) { return 42; });
    // The lambdas keep references to the model and class that the installer received.
    m.register_class("test", "installed", [&m, &cls](mh::ArgList, HostObject** out) {
        *out = m.new_object(cls, nullptr);
        return *out ? 0 : mh::OBJ_NO_MEMORY;
    });
    // A factory that reports success without an object is a failure.
    m.register_class("test", "broken", [](mh::ArgList, HostObject**) { return 0; });
});

TEST_F(ObjectModelTest, InstalledClassesAreThereFromTheStart) {
    // No define or register call in this test: the installer has already run for this host's
    // model.
    HostObject* o = create("test", "installed");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(send(o, 903, {}), 42);
    EXPECT_EQ(release_object(o), 0);
    int32_t status = 0;
    EXPECT_EQ(create("test", "broken", {}, &status), nullptr);
    EXPECT_LT(status, 0);
    // The log line names the case of a factory that reported success without an object.
    EXPECT_TRUE(logged("made no object")) << log();
}

TEST_F(ObjectModelTest, ReleaseFreesTheRecordOnceAndTheStepEndTakesTheRest) {
    // Each created object takes exactly one block from the task pool, so the counts move by one
    // per create and per release.
    mh::Pool& pool = host().task_pool();
    size_t before = pool.live_blocks();
    HostObject* a = create("collection", "associativearray");
    HostObject* b = create("ruv", "stream_memory");
    HostObject* c = create("ruv", "string_manager");
    EXPECT_EQ(pool.live_blocks(), before + 3);
    EXPECT_EQ(model().live_objects(), 3u);
    EXPECT_EQ(release_object(a), 0);
    EXPECT_EQ(pool.live_blocks(), before + 2);
    // Labels come back in creation order, without the released array.
    EXPECT_EQ(model().live_object_labels(), (std::vector<std::string>{"\"ruv\".\"stream_memory\"",
                                                                       "\"ruv\".\"string_manager\""}));
    (void)b;
    (void)c;
    // What the module leaves is dropped, silently, when the step ends.
    host().end_step();
    // end_step drops the two objects left alive, reports how many, and leaves the pool with no
    // live blocks at all.
    EXPECT_EQ(model().left_at_step_end(), 2u);
    EXPECT_EQ(model().live_objects(), 0u);
    EXPECT_EQ(pool.live_blocks(), 0u);
    // The drop at step end is silent: no error is logged for objects the module left.
    EXPECT_FALSE(logged("ERROR")) << log();
    // Opens a step again after the test's own end_step.
    host().begin_step();
}

TEST_F(ObjectModelTest, TheFactoriesAreNotReleased) {
    // Releasing the root fails, and the root stays the same usable factory afterwards.
    EXPECT_LT(release_object(root()), 0);
    HostObject* r = root();
    EXPECT_NE(create("collection", "list"), nullptr);
    EXPECT_EQ(root(), r);
}

TEST_F(ObjectModelTest, AFailedAllocationCreatesNothing) {
    // Find the current allocation count by letting one probe fail.
    mh::Pool& pool = host().task_pool();
    // A high limit so the probe loop below has room to run until an allocation is refused.
    host().settings().fail_alloc = 100000;
    for (int i = 0; i < 100000; ++i) {
        // Each probe is freed straight away, so the loop leaves no block behind and stops at the
        // first allocation that comes back null.
        void* p = pool.allocate(1, ALLOC_BASE);
        if (!p) break;
        pool.free(p);
    }
    host().settings().fail_alloc += 1;   // the next allocation fails
    int32_t status = 0;
    // The create's first allocation is the one refused, so it must fail with a negative status and
    // leave no live object.
    EXPECT_EQ(create("collection", "list", {}, &status), nullptr);
    EXPECT_LT(status, 0);
    EXPECT_EQ(model().live_objects(), 0u);
    host().settings().fail_alloc = 0;
}

// ------------------------------------------------------------------ collections

using CollectionsTest = ObjectsTest;

TEST_F(CollectionsTest, ListKeepsOrderFromOneInEveryForm) {
    // The second list is added to the first as an object and later grown on its own.
    HostObject* list = create("collection", "list");
    HostObject* other = create("collection", "list");
    HostString s = make_string("abc", 3);
    char buffer[] = "text";
    std::vector<MsgArg> values = {arg_int(TAG_VALUE, 7), arg_text(TAG_VALUE, buffer, 4), arg_string(TAG_VALUE, s),
                                  arg_double(TAG_VALUE, 2.5), arg_object(TAG_VALUE, other)};
    // One add per value; each must succeed on its own.
    for (MsgArg& v : values) EXPECT_EQ(send(list, MSG_ADD_ITEM, {v}), 0);
    // Overwriting the caller's buffer after the add; the read of position 2 below must still give
    // "text".
    std::memcpy(buffer, "XXXX", 4);   // the list kept its own copy
    EXPECT_EQ(count(list), 5);

    int32_t st = 0;
    // Positions start at 1: the first item added is position 1.
    EXPECT_EQ(get(list, arg_int(TAG_INDEX, 1), ARG_INT, &st).value.i32, 7);
    EXPECT_EQ(st, 0);
    // The form is passed as 0, which asks for the item in the form it was added in.
    MsgArg t = get(list, arg_int(TAG_INDEX, 2), 0, &st);   // type 0: the form it was added in
    EXPECT_EQ(t.type, ARG_TEXT);
    EXPECT_EQ(text_of(t), "text");
    // The same HostString pointer comes back, since equal texts share one HostString.
    EXPECT_EQ(get(list, arg_int(TAG_INDEX, 3), ARG_STRING).value.string, s);
    EXPECT_EQ(get(list, arg_int(TAG_INDEX, 4), ARG_DOUBLE).value.f64, 2.5);
    EXPECT_EQ(get(list, arg_int(TAG_INDEX, 5), ARG_OBJECT).value.object, other);
    // Conversions that callers use: an integer as a double, a text as a HostString.
    EXPECT_EQ(get(list, arg_int(TAG_INDEX, 1), ARG_DOUBLE).value.f64, 7.0);
    // A text item asked for as a HostString gives the same pointer make_string gives for those
    // bytes.
    EXPECT_EQ(get(list, arg_int(TAG_INDEX, 2), ARG_STRING).value.string, make_string("text", 4));

    // Texts stay when the list grows; an empty text reads as a text, not as null.
    for (int i = 0; i < 1000; ++i) send(other, MSG_ADD_ITEM, {text_arg(TAG_VALUE, "t" + std::to_string(i))});
    EXPECT_EQ(send(other, MSG_ADD_ITEM, {arg_text(TAG_VALUE, "", 0)}), 0);
    EXPECT_EQ(text_of(get(other, arg_int(TAG_INDEX, 1), ARG_TEXT)), "t0");
    EXPECT_EQ(text_of(get(other, arg_int(TAG_INDEX, 1000), ARG_TEXT)), "t999");
    // An empty text answers with count 0 and non-null data, unlike an absent item, which answers
    // null data.
    MsgArg empty = get(other, arg_int(TAG_INDEX, 1001), ARG_TEXT);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_NE(empty.data, nullptr);

    // Position 0, one past the end and a negative position all read as a null object with status
    // 0, not as an error.
    for (int index : {0, 6, -1}) {
        MsgArg out = get(list, arg_int(TAG_INDEX, index), ARG_OBJECT, &st);
        EXPECT_EQ(st, 0) << index;
        EXPECT_EQ(out.value.object, nullptr) << index;
    }
    EXPECT_EQ(release_object(list), 0);
    EXPECT_EQ(release_object(other), 0);
}

TEST_F(CollectionsTest, AssociativeArrayKeepsInsertionOrderAndARepeatedKeyItsPlace) {
    HostObject* a = create("collection", "associativearray");
    const char* keys[] = {"zeta", "alpha", "mid"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(a, MSG_ADD_ITEM, {arg_string(TAG_KEY, make_string(keys[i], -1)), arg_int(TAG_VALUE, i)}), 0);
    // The repeated key succeeds, keeps its place and takes the new value.
    EXPECT_EQ(send(a, MSG_ADD_ITEM, {arg_string(TAG_KEY, make_string("zeta", -1)), arg_int(TAG_VALUE, 9)}), 0);
    EXPECT_EQ(count(a), 3);

    std::vector<MsgArg> it_args = {arg_object(TAG_RESULT, nullptr)};
    ASSERT_EQ(send(a, MSG_GET_ITERATOR, it_args), 0);
    HostObject* it = it_args[0].value.object;
    std::vector<std::pair<std::string, int>> walked;
    // Each pass reads key and value from the iterator, then moves on; next answers 1 while another
    // item follows and 0 from the last one, so the passes give 1, 1, 0.
    for (int i = 0; i < 3; ++i) {
        MsgArg kv[2] = {arg_string(PROP_ITERATOR_KEY, nullptr), arg_int(PROP_ITERATOR_VALUE, 0)};
        ASSERT_EQ(get_properties(it, 2, kv), 0);
        walked.emplace_back(text_of(kv[0]), kv[1].value.i32);
        EXPECT_EQ(send(it, MSG_ITERATOR_NEXT, {}), i < 2 ? 1 : 0);
    }
    // zeta stays first, with the value 9 from the repeated add.
    EXPECT_EQ(walked, (std::vector<std::pair<std::string, int>>{{"zeta", 9}, {"alpha", 1}, {"mid", 2}}));
    // Past the last item: nothing to read, null written.
    MsgArg past = arg_string(PROP_ITERATOR_KEY, make_string("x", 1));
    EXPECT_LT(get_properties(it, 1, &past), 0);
    EXPECT_EQ(past.value.string, nullptr);
    EXPECT_EQ(send(it, MSG_ITERATOR_NEXT, {}), 0);
    // iterator_first starts again.
    EXPECT_EQ(send(it, MSG_ITERATOR_FIRST, {}), 1);
    MsgArg first = arg_text(PROP_ITERATOR_KEY, nullptr, 0);
    ASSERT_EQ(get_properties(it, 1, &first), 0);
    EXPECT_EQ(text_of(first), "zeta");
    EXPECT_EQ(release_object(it), 0);
    EXPECT_EQ(release_object(a), 0);
}

TEST_F(CollectionsTest, EqualTextsAreOneKey) {
    HostString one = make_string("PLOT", 4);
    char copy[] = "PLOTX";
    // The length 4 cuts "PLOTX" to "PLOT", so both calls give the same HostString pointer and
    // identity.
    HostString two = make_string(copy, 4);
    EXPECT_EQ(one, two);
    EXPECT_EQ(one->identity, two->identity);
    EXPECT_NE(make_string("PLOT1", -1)->identity, one->identity);

    HostObject* a = create("collection", "associativearray");
    EXPECT_EQ(send(a, MSG_ADD_ITEM, {arg_string(TAG_KEY, one), arg_string(TAG_VALUE, make_string("<Group>", 7))}), 0);
    // has_key answers 1 or 0 through the status.
    EXPECT_EQ(send(a, MSG_HAS_KEY, {arg_string(TAG_KEY, two)}), 1);
    // A counted text with the same bytes is the same key; other keys are absent.
    EXPECT_EQ(send(a, MSG_HAS_KEY, {arg_text(TAG_KEY, "PLOT", 4)}), 1);
    // Keys compare by exact bytes, so a lower-case text is another key; a null HostString is
    // absent.
    EXPECT_EQ(send(a, MSG_HAS_KEY, {arg_text(TAG_KEY, "plot", 4)}), 0);
    EXPECT_EQ(send(a, MSG_HAS_KEY, {arg_string(TAG_KEY, nullptr)}), 0);
    EXPECT_EQ(text_of(get(a, arg_string(TAG_KEY, two), ARG_STRING)), "<Group>");
    EXPECT_EQ(release_object(a), 0);
}

TEST_F(CollectionsTest, AbsentItemsReadAsNull) {
    HostObject* a = create("collection", "associativearray");
    // Key 3 holds a null HostString as its value.
    EXPECT_EQ(send(a, MSG_ADD_ITEM, {arg_int(TAG_KEY, 3), arg_string(TAG_VALUE, nullptr)}), 0);
    struct Case {
        MsgArg key;
        uint8_t form;
        int32_t has_key;
    } cases[] = {
        {arg_string(TAG_KEY, make_string("missing", -1)), ARG_STRING, 0},
        {arg_int(TAG_KEY, 4), ARG_OBJECT, 0},
        {arg_text(TAG_KEY, "3", 1), ARG_TEXT, 0},
        {arg_int(TAG_KEY, 3), ARG_STRING, 1},        // present, and its value is null
        {arg_double(TAG_KEY, 3.0), ARG_STRING, 1},   // the same number is the same key
    };
    for (const Case& c : cases) {
        int32_t st = -9;
        MsgArg out = get(a, c.key, c.form, &st);
        // A missing key is not an error: status 0, a null value and, for the text form, count 0
        // and null data.
        EXPECT_EQ(st, 0);
        EXPECT_EQ(out.value.ptr, nullptr);
        if (c.form == ARG_TEXT) {
            EXPECT_EQ(out.count, 0u);
            EXPECT_EQ(out.data, nullptr);
        }
        // Only has_key tells a present null from an absent key; 3.0 finds the integer key 3, while
        // the text "3" does not.
        EXPECT_EQ(send(a, MSG_HAS_KEY, {c.key}), c.has_key);
    }
    EXPECT_EQ(release_object(a), 0);
}

TEST_F(CollectionsTest, FindHasAndReplace) {
    HostObject* list = create("collection", "list");
    for (int v : {11, 22, 33}) send(list, MSG_ADD_ITEM, {arg_int(TAG_VALUE, v)});
    std::vector<MsgArg> find = {arg_int(TAG_VALUE, 22), arg_int(TAG_RESULT, -1)};
    // Found: status 1, and the 1-based position written to the result, so 22 gives 2.
    EXPECT_EQ(send(list, MSG_FIND_ITEM, find), 1);
    EXPECT_EQ(find[1].value.i32, 2);
    find = {arg_int(TAG_VALUE, 44), arg_int(TAG_RESULT, -1)};
    // Not found: status 0, and the -1 preset is overwritten with 0.
    EXPECT_EQ(send(list, MSG_FIND_ITEM, find), 0);
    EXPECT_EQ(find[1].value.i32, 0);
    EXPECT_EQ(send(list, MSG_FIND_ITEM, {arg_int(TAG_VALUE, 33)}), 1);   // the output is optional
    // With an index, has_key checks the position against the count: 3 is held, 4 is not.
    EXPECT_EQ(send(list, MSG_HAS_KEY, {arg_int(TAG_INDEX, 3)}), 1);
    EXPECT_EQ(send(list, MSG_HAS_KEY, {arg_int(TAG_INDEX, 4)}), 0);
    EXPECT_EQ(send(list, MSG_REPLACE_ITEM, {arg_int(TAG_INDEX, 2), arg_int(TAG_VALUE, 23)}), 0);
    EXPECT_EQ(get(list, arg_int(TAG_INDEX, 2), ARG_INT).value.i32, 23);
    // Replacing past the end fails with OBJ_ABSENT and adds nothing, so the count stays 3.
    EXPECT_EQ(send(list, MSG_REPLACE_ITEM, {arg_int(TAG_INDEX, 4), arg_int(TAG_VALUE, 1)}), mh::OBJ_ABSENT);
    EXPECT_EQ(count(list), 3);

    HostObject* counts = create("collection", "associativearray");
    HostString base = make_string("SCATTER", -1);
    send(counts, MSG_ADD_ITEM, {arg_string(TAG_KEY, base), arg_int(TAG_VALUE, 1)});
    send(counts, MSG_ADD_ITEM, {arg_string(TAG_KEY, make_string("SERIES", -1)), arg_int(TAG_VALUE, 1)});
    EXPECT_EQ(send(counts, MSG_REPLACE_ITEM, {arg_string(TAG_KEY, base), arg_int(TAG_VALUE, 2)}), 0);
    EXPECT_EQ(get(counts, arg_string(TAG_KEY, base), ARG_INT).value.i32, 2);
    // Replacing under a key the array does not hold also fails with OBJ_ABSENT.
    EXPECT_EQ(send(counts, MSG_REPLACE_ITEM, {arg_string(TAG_KEY, make_string("TEXT", -1)), arg_int(TAG_VALUE, 1)}),
              mh::OBJ_ABSENT);
    EXPECT_EQ(count(counts), 2);
    // find_item searches the values of an array too, by position.
    find = {arg_int(TAG_VALUE, 1), arg_int(TAG_RESULT, 0)};
    // SCATTER now holds 2, so the first value 1 is SERIES, in position 2 of insertion order.
    EXPECT_EQ(send(counts, MSG_FIND_ITEM, find), 1);
    EXPECT_EQ(find[1].value.i32, 2);
    release_object(list);
    release_object(counts);
}

// find_item answers the first position that holds a value, in whatever
// form it was added, also after the values it has searched change.
TEST_F(CollectionsTest, FindFollowsEveryChangeOfTheValues) {
    // The status must agree with the position written: 0 when nothing is found, 1 otherwise.
    auto find = [&](HostObject* c, const std::string& v) {
        std::vector<MsgArg> args = {text_arg(TAG_VALUE, v), arg_int(TAG_RESULT, -1)};
        int32_t st = send(c, MSG_FIND_ITEM, args);
        EXPECT_EQ(st, args[1].value.i32 == 0 ? 0 : 1) << v;
        return args[1].value.i32;
    };
    HostObject* list = create("collection", "list");
    auto add = [&](const std::string& v) { send(list, MSG_ADD_ITEM, {text_arg(TAG_VALUE, v)}); };
    auto replace = [&](int at, const std::string& v) {
        EXPECT_EQ(send(list, MSG_REPLACE_ITEM, {arg_int(TAG_INDEX, at), text_arg(TAG_VALUE, v)}), 0);
    };
    // The first "a" is added as a HostString, yet the counted-text search below finds it at
    // position 1.
    send(list, MSG_ADD_ITEM, {arg_string(TAG_VALUE, make_string("a", 1))});
    add("b");
    add("a");
    EXPECT_EQ(find(list, "a"), 1);
    EXPECT_EQ(find(list, "b"), 2);
    EXPECT_EQ(find(list, "z"), 0);
    add("b");   // a later equal value leaves the first one found
    add("z");
    EXPECT_EQ(find(list, "b"), 2);
    EXPECT_EQ(find(list, "z"), 5);
    struct Step {
        int at;
        const char* value;
        std::vector<std::pair<const char*, int>> finds;   // c b a b z, and so on
    };
    // The second step, for example, turns c b a b z into c b b b z, so "a" is gone and "b" is
    // first found at 2.
    const Step steps[] = {
        {1, "c", {{"a", 3}, {"c", 1}}},                   // c b a b z
        {3, "b", {{"a", 0}, {"b", 2}}},                   // c b b b z
        {2, "a", {{"a", 2}, {"b", 3}}},                   // c a b b z
        {2, "a", {{"a", 2}, {"b", 3}}},                   // the same value again
        {5, "c", {{"z", 0}, {"c", 1}}},                   // c a b b c
        {1, "z", {{"c", 5}, {"z", 1}}},                   // z a b b c
    };
    for (const Step& step : steps) {
        replace(step.at, step.value);
        for (auto [value, at] : step.finds) EXPECT_EQ(find(list, value), at) << step.at << " " << step.value;
    }
    // After the clear nothing is found, and the next add takes position 1.
    EXPECT_EQ(send(list, MSG_CLEAR_ITEMS, {}), 0);
    EXPECT_EQ(find(list, "z"), 0);
    add("z");
    EXPECT_EQ(find(list, "z"), 1);

    // In an array, adding under a key it holds replaces that key's value.
    HostObject* array = create("collection", "associativearray");
    auto put = [&](const char* key, const std::string& v) {
        send(array, MSG_ADD_ITEM, {text_arg(TAG_KEY, key), text_arg(TAG_VALUE, v)});
    };
    put("k1", "x");
    put("k2", "y");
    EXPECT_EQ(find(array, "y"), 2);
    // Putting y under k1 replaces k1's value in place, so y is now first found at position 1 and x
    // is gone.
    put("k1", "y");
    EXPECT_EQ(find(array, "y"), 1);
    EXPECT_EQ(find(array, "x"), 0);
    // A new key goes at the end, position 3.
    put("k3", "x");
    EXPECT_EQ(find(array, "x"), 3);
    release_object(list);
    release_object(array);
}

TEST_F(CollectionsTest, ClearItemsEmptiesAndEndsAWalk) {
    HostObject* list = create("collection", "list");
    for (const char* v : {"a", "b"}) send(list, MSG_ADD_ITEM, {arg_text(TAG_VALUE, v, 1)});
    std::vector<MsgArg> it_args = {arg_object(TAG_RESULT, nullptr)};
    ASSERT_EQ(send(list, MSG_GET_ITERATOR, it_args), 0);
    HostObject* it = it_args[0].value.object;
    MsgArg key = arg_int(PROP_ITERATOR_KEY, 0);
    ASSERT_EQ(get_properties(it, 1, &key), 0);
    // Before any next, the iterator stands on the first item, whose key is 1.
    EXPECT_EQ(key.value.i32, 1);   // a list's key is the position
    EXPECT_EQ(send(list, MSG_CLEAR_ITEMS, {}), 0);
    EXPECT_EQ(count(list), 0);
    // Clearing the list ends the walk: both next and first then answer 0.
    EXPECT_EQ(send(it, MSG_ITERATOR_NEXT, {}), 0);
    EXPECT_EQ(send(it, MSG_ITERATOR_FIRST, {}), 0);
    // A cleared list takes new items from position 1 again.
    send(list, MSG_ADD_ITEM, {arg_text(TAG_VALUE, "c", 1)});
    EXPECT_EQ(text_of(get(list, arg_int(TAG_INDEX, 1), ARG_TEXT)), "c");
    // Once the collection is released, its iterator fails instead of reading it.
    EXPECT_EQ(release_object(list), 0);
    // The iterator outlives its released collection and fails with a log line; it can still be
    // released itself.
    EXPECT_LT(send(it, MSG_ITERATOR_NEXT, {}), 0);
    EXPECT_TRUE(logged("its collection has been released")) << log();
    EXPECT_EQ(release_object(it), 0);
}

TEST_F(CollectionsTest, MistakenArgumentsFailWithALogLine) {
    HostObject* list = create("collection", "list");
    HostObject* array = create("collection", "associativearray");
    MsgArg nested[1] = {arg_int(0, 1)};
    send(array, MSG_ADD_ITEM, {arg_int(TAG_KEY, 1), arg_int(TAG_VALUE, 5)});
    struct Case {
        const char* what;
        HostObject* target;
        uint32_t id;
        std::vector<MsgArg> args;
        const char* log_part;
    } cases[] = {
        {"key on a list", list, MSG_ADD_ITEM, {arg_int(TAG_KEY, 1), arg_int(TAG_VALUE, 1)}, "tag 150"},
        {"index on an array", array, MSG_GET_ITEM, {arg_int(TAG_INDEX, 1), arg_int(TAG_RESULT, 0)}, "tag 152"},
        {"no value", array, MSG_ADD_ITEM, {arg_int(TAG_KEY, 2)}, "give argument 151"},
        {"array value", list, MSG_ADD_ITEM, {arg_array(TAG_VALUE, nested, 1)}, "ARG_ARRAY"},
        {"no output", array, MSG_GET_ITEM, {arg_int(TAG_KEY, 1)}, "argument 144"},
        {"wrong form", array, MSG_GET_ITEM, {arg_int(TAG_KEY, 1), arg_object(TAG_RESULT, nullptr)},
         "cannot be read as ARG_OBJECT"},
        {"index not an integer", list, MSG_HAS_KEY, {arg_double(TAG_INDEX, 1)}, "argument 152"},
        {"null text", list, MSG_ADD_ITEM, {arg_text(TAG_VALUE, nullptr, 3)}, "cannot be kept"},
        {"stream message", list, MSG_WRITE_TEXT, {}, nullptr},
    };
    // The log is cleared before each case so the check sees only that call's line.
    for (Case& c : cases) {
        host().log().clear();
        int32_t st = send(c.target, c.id, c.args);
        EXPECT_LT(st, 0) << c.what;
        if (c.log_part) {
            EXPECT_TRUE(logged(c.log_part)) << c.what << ": " << log();
        }
    }
    // The failed calls changed nothing: the list is still empty and the array holds only the item
    // added before the cases.
    EXPECT_EQ(count(list), 0);
    EXPECT_EQ(count(array), 1);
    // A stream message on a list finds no handler in the list's class chain.
    EXPECT_EQ(send(list, MSG_WRITE_TEXT, {}), HOST_NO_HANDLER);
    release_object(list);
    release_object(array);
}

// ------------------------------------------------------------------ streams

using StreamsTest = ObjectsTest;

class StreamOps {
public:
    explicit StreamOps(HostObject* s) : s_(s) {}
    // The mode goes as a character under tag 0.
    int32_t open(char mode) { return call(MSG_OPEN_STREAM, {arg_char(0, mode)}); }
    int32_t write(const std::string& text) {
        // Every write here carries an explicit length, so the text may hold NUL bytes.
        return call(MSG_WRITE_TEXT, {arg_charptr(TAG_DATA, text.data()), arg_int(TAG_DATA_LENGTH, static_cast<int32_t>(text.size()))});
    }
    int32_t close() { return call(MSG_CLOSE_STREAM, {}); }
    double size() {
        // Read as a double; -1 shows a size that was never written.
        MsgArg a = arg_double(PROP_STREAM_SIZE, -1);
        EXPECT_EQ(get_properties(s_, 1, &a), 0);
        return a.value.f64;
    }
    // Reads everything from an open stream, `chunk` bytes at a time.
    std::string read_all(int32_t chunk) {
        std::string all;
        std::vector<char> buffer(static_cast<size_t>(chunk));
        // Reads until a call reports 0 bytes or fewer. With 33 bytes and chunk 3 that is eleven
        // full reads and then a read of 0.
        for (;;) {
            std::vector<MsgArg> args = {arg_pointer(TAG_DATA, buffer.data()), arg_int(TAG_DATA_LENGTH, chunk),
                                        arg_int(TAG_BYTES_READ, -1)};
            EXPECT_EQ(call(MSG_READ_TEXT, args), 0);
            int32_t got = args[2].value.i32;
            if (got <= 0) break;
            all.append(buffer.data(), static_cast<size_t>(got));
        }
        return all;
    }
    int32_t call(uint32_t id, std::vector<MsgArg>&& args) { return call(id, args); }
    // Sends straight to the stream object, with lookup starting at its own class; an empty list
    // goes as null.
    int32_t call(uint32_t id, std::vector<MsgArg>& args) {
        return send_object_message(s_, nullptr, id, static_cast<int64_t>(args.size()), args.empty() ? nullptr : args.data());
    }

private:
    HostObject* s_;
};

TEST_F(StreamsTest, MemoryStreamAppendsExactBytesAndReadsFromTheStart) {
    HostObject* s = create("ruv", "stream_memory");
    ASSERT_NE(s, nullptr);
    StreamOps ops(s);
    ASSERT_EQ(ops.open('O'), 0);
    EXPECT_EQ(ops.write("define statgraph tervo;"), 0);
    // The text's own length 2 keeps " /" and drops the x.
    EXPECT_EQ(ops.call(MSG_WRITE_TEXT, {arg_text(TAG_DATA, " /x", 2)}), 0);                  // own length
    // A length of -1 writes up to the NUL, here "a;".
    EXPECT_EQ(ops.call(MSG_WRITE_TEXT, {arg_charptr(TAG_DATA, "a;"), arg_int(TAG_DATA_LENGTH, -1)}), 0);   // up to NUL
    // A length of 0 writes nothing, so "zzz" does not appear in the stream.
    EXPECT_EQ(ops.call(MSG_WRITE_TEXT, {arg_charptr(TAG_DATA, "zzz"), arg_length(TAG_DATA_LENGTH, 0)}), 0);
    EXPECT_EQ(ops.write(std::string("\0b", 2)), 0);   // any byte, also NUL
    ASSERT_EQ(ops.close(), 0);
    // 27 bytes of text plus NUL and b: 29 in all, the size both as double and as integer.
    const std::string first = std::string("define statgraph tervo; /a;") + std::string("\0b", 2);
    EXPECT_EQ(ops.size(), static_cast<double>(first.size()));
    MsgArg as_int = arg_int(PROP_STREAM_SIZE, 0);
    ASSERT_EQ(get_properties(s, 1, &as_int), 0);
    EXPECT_EQ(as_int.value.i32, static_cast<int32_t>(first.size()));

    // 'O' again continues after what is written.
    ASSERT_EQ(ops.open('O'), 0);
    ops.write("end;");
    ops.close();
    EXPECT_EQ(ops.size(), static_cast<double>(first.size() + 4));
    // 'I' reads from the start, each time.
    for (int32_t chunk : {1000, 3}) {
        ASSERT_EQ(ops.open('I'), 0);
        EXPECT_EQ(ops.read_all(chunk), first + "end;") << chunk;
        ops.close();
    }
    EXPECT_EQ(release_object(s), 0);
}

TEST_F(StreamsTest, MessagesOutOfTurnFailWithALogLine) {
    HostObject* s = create("ruv", "stream_memory");
    StreamOps ops(s);
    char buffer[8];
    struct Step {
        const char* what;
        uint32_t id;
        std::vector<MsgArg> args;
        bool ok;
        const char* log_part;
    } steps[] = {
        {"write before open", MSG_WRITE_TEXT, {arg_charptr(TAG_DATA, "x"), arg_int(TAG_DATA_LENGTH, 1)}, false,
         "not open for writing"},
        {"close before open", MSG_CLOSE_STREAM, {}, false, "not open"},
        {"bad mode", MSG_OPEN_STREAM, {arg_char(0, 'W')}, false, "'O' (write) or 'I' (read)"},
        {"open", MSG_OPEN_STREAM, {arg_char(0, 'O')}, true, nullptr},
        {"open twice", MSG_OPEN_STREAM, {arg_char(0, 'I')}, false, "already open"},
        {"read while writing", MSG_READ_TEXT,
         {arg_pointer(TAG_DATA, buffer), arg_int(TAG_DATA_LENGTH, 8), arg_int(TAG_BYTES_READ, 0)}, false,
         "not open for reading"},
        {"pointer without length", MSG_WRITE_TEXT, {arg_charptr(TAG_DATA, "x")}, false, "argument 937"},
        {"negative length", MSG_WRITE_TEXT, {arg_charptr(TAG_DATA, "x"), arg_int(TAG_DATA_LENGTH, -5)}, false,
         "must not be negative"},
        {"unknown tag", MSG_WRITE_TEXT, {arg_charptr(TAG_DATA, "x"), arg_int(TAG_DATA_LENGTH, 1), arg_int(77, 0)},
         false, "tag 77"},
        {"close", MSG_CLOSE_STREAM, {}, true, nullptr},
    };
    // Steps run in order on one stream, so each depends on the state left by the ones before it,
    // such as open succeeding and open twice failing.
    for (Step& st : steps) {
        host().log().clear();
        int32_t status = ops.call(st.id, st.args);
        if (st.ok) {
            EXPECT_EQ(status, 0) << st.what;
        } else {
            EXPECT_LT(status, 0) << st.what;
            EXPECT_TRUE(logged(st.log_part)) << st.what << ": " << log();
        }
    }
    // Only failed writes were sent while open, so the stream is still empty.
    EXPECT_EQ(ops.size(), 0.0);   // nothing was written by the failed calls
    EXPECT_EQ(release_object(s), 0);
}

class FlatFileTest : public StreamsTest {
protected:
    void SetUp() override {
        StreamsTest::SetUp();
        // One folder per process and test name, removed before and after the test so runs do not
        // see each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("kav-objects-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    static std::string contents(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::filesystem::path dir_;
};

TEST_F(FlatFileTest, WritesARealFileThatOAgainContinues) {
    const std::string path = (dir_ / "tervo.tmpl").string();
    // An existing file with other contents, so the test can see the first 'O' empty it.
    std::ofstream(path) << "proc template;\nold contents\n";   // a template program of an earlier run
    HostObject* f = create("ruv", "stream_flatfile", {text_arg(TAG_NAME, path)});
    ASSERT_NE(f, nullptr);
    StreamOps ops(f);
    ASSERT_EQ(ops.open('O'), 0);   // the first 'O' empties the file
    ops.write("proc template;\n");
    ASSERT_EQ(ops.close(), 0);
    EXPECT_EQ(contents(path), "proc template;\n");
    ASSERT_EQ(ops.open('O'), 0);
    ops.write("run;\n");
    ASSERT_EQ(ops.close(), 0);
    EXPECT_EQ(contents(path), "proc template;\nrun;\n");
    // 15 bytes from the first open plus 5 from the second give 20.
    EXPECT_EQ(ops.size(), 20.0);
    ASSERT_EQ(ops.open('I'), 0);
    // Five reads of 4 bytes, then a read of 0.
    EXPECT_EQ(ops.read_all(4), "proc template;\nrun;\n");
    ops.close();
    EXPECT_EQ(release_object(f), 0);
    // Releasing the stream leaves the file and its contents on disk.
    EXPECT_EQ(contents(path), "proc template;\nrun;\n");
}

TEST_F(FlatFileTest, AFileThatCannotBeOpenedFailsAndNoFolderIsMade) {
    const std::filesystem::path missing = dir_ / "no-such-folder" / "out.tmpl";
    // The object is made even though its folder does not exist; the failure comes only at open.
    HostObject* f = create("ruv", "stream_flatfile", {arg_string(TAG_NAME, make_string(missing.string().c_str(), -1))});
    ASSERT_NE(f, nullptr);
    StreamOps ops(f);
    EXPECT_EQ(ops.open('O'), mh::OBJ_IO_FAILED);
    EXPECT_TRUE(logged("ERROR: The file \"" + missing.string() + "\" cannot be opened for writing")) << log();
    // Open does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    // After the failed open the stream is not open, so write and close also fail.
    EXPECT_LT(ops.write("x"), 0);
    EXPECT_LT(ops.close(), 0);
    EXPECT_EQ(release_object(f), 0);

    // Without a name nothing is created.
    int32_t status = 0;
    // Without a name create fails, and the log names the missing argument.
    EXPECT_EQ(create("ruv", "stream_flatfile", {}, &status), nullptr);
    EXPECT_LT(status, 0);
    EXPECT_TRUE(logged("argument 138")) << log();
}

TEST_F(StreamsTest, StringManagerIsTheFirstArgumentOfGetStringText) {
    HostObject* m = create("ruv", "string_manager");
    ASSERT_NE(m, nullptr);
    const char* text = nullptr;
    int64_t length = 0;
    // The string manager is passed as the first argument; the text and length come back through
    // the two pointers.
    EXPECT_EQ(get_string_text(m, make_string("<Empty>", 7), &text, &length), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "<Empty>");
    // The string manager has no handler for collection messages.
    EXPECT_EQ(send(m, MSG_ADD_ITEM, {arg_int(TAG_VALUE, 1)}), HOST_NO_HANDLER);
    EXPECT_EQ(release_object(m), 0);
}

}  // namespace
