// The module's object-message call and the three class entries, on classes
// built by hand so that every byte the lookup reads is ours.
#include <gtest/gtest.h>

#include <vector>

#include "host/object_message.h"

namespace {

struct Call {
    HostObject* object;
    void* context;
    uint32_t code;
    int64_t count;
    MsgArg* args;
    int which;   // the handler that was reached
};
std::vector<Call> g_calls;

template <int Which>
int32_t record(HostObject* object, void* context, uint32_t code, int64_t count, MsgArg* args) {
    g_calls.push_back({object, context, code, count, args, Which});
    return 100 + Which;
}

// Two classes, child -> parent, four buckets each. Ids 5 and 9 share bucket 1
// of the child; id 13 (also bucket 1) is answered only by the parent; id 6
// (bucket 2) by the parent alone, through an empty child bucket.
struct HandBuiltClasses {
    HostHandler h_child5{&record<1>, nullptr, 0x51, 0};
    HostHandler h_child9{&record<2>, nullptr, 0x92, 0};
    HostHandler h_parent13{&record<3>, nullptr, 0x133, 0};
    HostHandler h_parent6{&record<4>, nullptr, 0x64, 0};
    HostHandler h_set{&record<5>, nullptr, 0x555, 0};
    HostHandler h_get{&record<6>, nullptr, 0x666, 0};
    HostHandler h_release{&record<7>, nullptr, 0x777, 0};
    int ctx[8] = {};

    HostMethodEntry child9{nullptr, &ctx[2], &h_child9, 9, 0};
    HostMethodEntry child5{&child9, &ctx[1], &h_child5, 5, 0};
    HostMethodEntry parent6{nullptr, &ctx[4], &h_parent6, 6, 0};
    HostMethodEntry parent13{nullptr, &ctx[3], &h_parent13, 13, 0};
    HostMethodEntry* child_buckets[4] = {nullptr, &child5, nullptr, nullptr};
    HostMethodEntry* parent_buckets[4] = {nullptr, &parent13, &parent6, nullptr};
    HostClass parent{};
    HostClass child{};
    HostObject object{};

    HandBuiltClasses() {
        parent.buckets = parent_buckets;
        parent.bucket_mask = 3;
        child.parent = &parent;
        child.buckets = child_buckets;
        child.bucket_mask = 3;
        child.set_properties = &h_set;
        child.set_context = &ctx[5];
        child.get_properties = &h_get;
        child.get_context = &ctx[6];
        child.release = &h_release;
        child.release_context = &ctx[7];
        object.cls = &child;
        g_calls.clear();
    }
};

TEST(ObjectMessage, FindsTheHandlerWhoseIdMatchesAlongTheChain) {
    struct Case {
        uint32_t id;
        int handler;
        int context;
        uint32_t code;
    };
    const Case cases[] = {
        {5, 1, 1, 0x51},     // first entry of a shared bucket
        {9, 2, 2, 0x92},     // second entry of the same bucket
        {13, 3, 3, 0x133},   // own chain exhausted, found in the parent
        {6, 4, 4, 0x64},     // own bucket empty, found in the parent
    };
    for (const Case& c : cases) {
        HandBuiltClasses k;
        MsgArg args[2] = {arg_int(1, 7), arg_int(2, 8)};
        EXPECT_EQ(send_object_message(&k.object, nullptr, c.id, 2, args), 100 + c.handler) << c.id;
        ASSERT_EQ(g_calls.size(), 1u) << c.id;
        const Call& got = g_calls[0];
        EXPECT_EQ(got.which, c.handler);
        EXPECT_EQ(got.object, &k.object);
        // The entry's context word and the HostHandler's code, not the id.
        EXPECT_EQ(got.context, &k.ctx[c.context]);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.count, 2);
        EXPECT_EQ(got.args, args);
    }
}

TEST(ObjectMessage, NoHandlerAnswersWithoutCallingAnything) {
    HandBuiltClasses k;
    // 17 falls in bucket 1 of both classes and matches no entry; 3 falls in
    // bucket 3, empty in both; 7 in the parent's bucket 3.
    for (uint32_t id : {17u, 3u, 7u, 0u}) {
        EXPECT_EQ(send_object_message(&k.object, nullptr, id, 0, nullptr), static_cast<int32_t>(0x80008001u)) << id;
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST(ObjectMessage, AGivenStartClassIsUsedInsteadOfTheObjects) {
    HandBuiltClasses k;
    // Starting at the parent skips the child's entries for id 5.
    EXPECT_EQ(send_object_message(&k.object, &k.parent, 5, 0, nullptr), HOST_NO_HANDLER);
    EXPECT_EQ(send_object_message(&k.object, &k.parent, 13, 0, nullptr), 103);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].object, &k.object);
}

TEST(ObjectMessage, ClassEntriesGetTheirContextAndOperationCode) {
    HandBuiltClasses k;
    MsgArg props[1] = {arg_int(158, 0)};
    EXPECT_EQ(set_properties(&k.object, 1, props), 105);
    EXPECT_EQ(get_properties(&k.object, 1, props), 106);
    EXPECT_EQ(release_object(&k.object), 107);
    ASSERT_EQ(g_calls.size(), 3u);
    const struct {
        int context;
        uint32_t code;
        int64_t count;
        MsgArg* args;
    } want[] = {{5, CLASS_OP_SET_PROPERTIES, 1, props}, {6, CLASS_OP_GET_PROPERTIES, 1, props}, {7, CLASS_OP_RELEASE, 0, nullptr}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_calls[i].object, &k.object);
        EXPECT_EQ(g_calls[i].context, &k.ctx[want[i].context]);
        EXPECT_EQ(g_calls[i].code, want[i].code);
        EXPECT_EQ(g_calls[i].count, want[i].count);
        EXPECT_EQ(g_calls[i].args, want[i].args);
    }
}

}  // namespace
