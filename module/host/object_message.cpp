/*
 * Finds a handler for a numbered message by hashing the id into each class's buckets and walking
 * up the parent chain, so the first class that knows the id answers. The three fixed entries skip
 * that search and call the object's own class with their operation codes.
 */
#include "host/object_message.h"

int32_t send_object_message(HostObject* object, HostClass* start_class, uint32_t id,
                            int64_t count, MsgArg* args) {
    for (HostClass* cls = start_class ? start_class : object->cls; cls; cls = cls->parent) {
        // The mask picks the bucket: with mask 15, id 147 lands in bucket 3.
        HostMethodEntry* entry = cls->buckets[id & cls->bucket_mask];
        for (; entry; entry = entry->next) {
            // The first match returns at once, so a class's entry hides any parent entry for the
            // same id.
            if (entry->id == id) {
                HostHandler* h = entry->handler;
                return h->fn(object, entry->context, h->code, count, args);
            }
        }
    }
    return HOST_NO_HANDLER;
}

int32_t set_properties(HostObject* object, int64_t count, MsgArg* args) {
    HostClass* cls = object->cls;
    return cls->set_properties->fn(object, cls->set_context, CLASS_OP_SET_PROPERTIES, count, args);
}

int32_t get_properties(HostObject* object, int64_t count, MsgArg* args) {
    HostClass* cls = object->cls;
    return cls->get_properties->fn(object, cls->get_context, CLASS_OP_GET_PROPERTIES, count, args);
}

int32_t release_object(HostObject* object) {
    HostClass* cls = object->cls;
    return cls->release->fn(object, cls->release_context, CLASS_OP_RELEASE, 0, nullptr);
}
