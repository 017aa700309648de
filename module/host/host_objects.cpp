#include "host/host_objects.h"

#include <cstring>

#include "host/allocation.h"
#include "host/message_ids.h"

namespace {

// Every message of this file goes out through here, with null as the second argument.
int32_t send(HostObject* object, uint32_t id, int64_t count, MsgArg* args) {
    return send_object_message(object, nullptr, id, count, args);
}

// Copies the argument and replaces only its tag, so one MsgArg built by a caller can serve as a
// key, a value or a result slot.
MsgArg tagged(MsgArg arg, uint16_t tag) {
    arg.tag = tag;
    return arg;
}

// Room for 16 arguments: the three fixed ones plus at most 13 extras. Any further extras are
// dropped without notice.
HostObject* make_object(HostObject* factory, const char* component, const char* class_name, MsgArg* extras,
                        int count) {
    MsgArg args[16];
    int n = 0;
    args[n++] = arg_text(TAG_COMPONENT, component, std::strlen(component));
    args[n++] = arg_text(TAG_CLASS, class_name, std::strlen(class_name));
    args[n++] = arg_object(TAG_RESULT, nullptr);
    for (int i = 0; i < count && n < 16; ++i) args[n++] = extras[i];
    if (send(factory, MSG_CREATE_OBJECT, n, args) < 0) return nullptr;
    // The host writes the new object into the TAG_RESULT slot, which is the third argument.
    return args[2].value.object;
}

}  // namespace

HostObject* create_object(HostObject* factory, const char* component, const char* class_name, MsgArg* extras,
                          int count) {
    HostObject* made = make_object(factory, component, class_name, extras, count);
    if (!made) count_failed_allocation();
    return made;
}

HostObject* create_file_stream(HostObject* factory, MsgArg* extras, int count) {
    return make_object(factory, "ruv", "stream_flatfile", extras, count);
}

// This follows the class's factory path two links past its head, so that chain must have at least
// three links.
HostObject* list_factory_of(HostObject* object) {
    return object->cls->factory_path->next->next->list_factory;
}

int32_t open_stream(HostObject* stream, char mode) {
    MsgArg a = arg_char(0, mode);
    return send(stream, MSG_OPEN_STREAM, 1, &a);
}

// The length goes to the host as a 32-bit count.
int32_t write_text(HostObject* stream, const char* text, int64_t length) {
    MsgArg args[] = {arg_charptr(TAG_DATA, text), arg_length(TAG_DATA_LENGTH, static_cast<int32_t>(length))};
    return send(stream, MSG_WRITE_TEXT, 2, args);
}

int32_t write_text(HostObject* stream, const char* text) {
    return write_text(stream, text, static_cast<int64_t>(std::strlen(text)));
}

// When the string manager cannot give the bytes, its negative status is returned and nothing is
// written.
int32_t write_string(HostObject* stream, HostObject* string_manager, HostString text) {
    const char* bytes = nullptr;
    int64_t length = 0;
    int32_t status = get_string_text(string_manager, text, &bytes, &length);
    if (status < 0) return status;
    return write_text(stream, bytes, length);
}

int32_t close_stream(HostObject* stream) { return send(stream, MSG_CLOSE_STREAM, 0, nullptr); }

// The size travels as a double property. A failed query answers 0, the same as an empty stream.
int64_t stream_size(HostObject* stream) {
    MsgArg a = arg_double(PROP_STREAM_SIZE, 0);
    if (get_properties(stream, 1, &a) < 0) return 0;
    return static_cast<int64_t>(a.value.f64);
}

int32_t read_text(HostObject* stream, char* buffer, int64_t size, int64_t* bytes_read) {
    MsgArg args[] = {arg_pointer(TAG_DATA, buffer), arg_length(TAG_DATA_LENGTH, static_cast<int32_t>(size)),
                     arg_length(TAG_BYTES_READ, 0)};
    int32_t status = send(stream, MSG_READ_TEXT, 3, args);
    // bytes_read may be null. On failure it gets 0; otherwise it gets the count the host left in
    // the third argument.
    if (bytes_read) *bytes_read = status < 0 ? 0 : args[2].value.i32;
    return status;
}

int32_t add_item(HostObject* collection, MsgArg key, MsgArg value) {
    MsgArg args[] = {tagged(key, TAG_KEY), tagged(value, TAG_VALUE)};
    return send(collection, MSG_ADD_ITEM, 2, args);
}

int32_t add_item(HostObject* list, MsgArg value) {
    MsgArg a = tagged(value, TAG_VALUE);
    return send(list, MSG_ADD_ITEM, 1, &a);
}

int32_t get_item(HostObject* collection, MsgArg key, MsgArg* out) {
    // The caller's *out gives the type of the result slot. Afterwards *out holds whatever the host
    // left there, tagged TAG_RESULT, even when the status is negative.
    MsgArg args[] = {tagged(key, TAG_KEY), tagged(*out, TAG_RESULT)};
    int32_t status = send(collection, MSG_GET_ITEM, 2, args);
    *out = args[1];
    return status;
}

int32_t get_list_item_at(HostObject* list, int32_t index, MsgArg* out) {
    MsgArg args[] = {arg_int(TAG_INDEX, index), tagged(*out, TAG_RESULT)};
    int32_t status = send(list, MSG_GET_ITEM, 2, args);
    *out = args[1];
    return status;
}

int32_t has_key(HostObject* collection, MsgArg key) {
    MsgArg a = tagged(key, TAG_KEY);
    return send(collection, MSG_HAS_KEY, 1, &a);
}

int32_t find_item(HostObject* list, MsgArg value) {
    MsgArg args[] = {tagged(value, TAG_VALUE), arg_int(TAG_RESULT, 0)};
    int32_t status = send(list, MSG_FIND_ITEM, 2, args);
    // Status 1 means found and answers the host's result index. A negative status is passed on,
    // and any other status answers 0.
    return status == 1 ? args[1].value.i32 : (status < 0 ? status : 0);
}

int32_t replace_item(HostObject* collection, MsgArg key, MsgArg value) {
    MsgArg args[] = {tagged(key, TAG_KEY), tagged(value, TAG_VALUE)};
    return send(collection, MSG_REPLACE_ITEM, 2, args);
}

int32_t clear_items(HostObject* collection) { return send(collection, MSG_CLEAR_ITEMS, 0, nullptr); }

int64_t item_count(HostObject* collection) {
    MsgArg a = arg_int(PROP_ITEM_COUNT, 0);
    if (get_properties(collection, 1, &a) < 0) return 0;
    // The count is read as a 32-bit property; a failed query answers 0.
    return a.value.i32;
}

HostObject* get_iterator(HostObject* collection) {
    MsgArg a = arg_object(TAG_RESULT, nullptr);
    // A refused request or a null iterator counts as a failed allocation.
    if (send(collection, MSG_GET_ITERATOR, 1, &a) < 0 || !a.value.object) {
        count_failed_allocation();
        return nullptr;
    }
    return a.value.object;
}

int32_t iterator_first(HostObject* iterator) { return send(iterator, MSG_ITERATOR_FIRST, 0, nullptr); }
int32_t iterator_next(HostObject* iterator) { return send(iterator, MSG_ITERATOR_NEXT, 0, nullptr); }

int32_t iterator_key(HostObject* iterator, MsgArg* out) {
    // Only the tag is set here, so the caller's *out must already carry the expected value type.
    out->tag = PROP_ITERATOR_KEY;
    return get_properties(iterator, 1, out);
}

int32_t iterator_value(HostObject* iterator, MsgArg* out) {
    out->tag = PROP_ITERATOR_VALUE;
    return get_properties(iterator, 1, out);
}
