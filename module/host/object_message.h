// Numbered messages to host objects, and the three fixed class entries.
#pragma once

#include "host_records.h"

// Sends message `id` to `object`, starting at `start_class` (null: the
// object's own class) and falling back along the parent chain.
int32_t send_object_message(HostObject* object, HostClass* start_class, uint32_t id,
                            int64_t count, MsgArg* args);

int32_t set_properties(HostObject* object, int64_t count, MsgArg* args);
int32_t get_properties(HostObject* object, int64_t count, MsgArg* args);
int32_t release_object(HostObject* object);

// Builders for message arguments; bytes a type does not name stay unset.
inline MsgArg arg_char(uint16_t tag, char c) {
    MsgArg a; a.tag = tag; a.type = ARG_CHAR; a.value.ptr = nullptr; a.value.ch = static_cast<uint8_t>(c); return a;
}
inline MsgArg arg_int(uint16_t tag, int32_t v) {
    MsgArg a; a.tag = tag; a.type = ARG_INT; a.value.ptr = nullptr; a.value.i32 = v; return a;
}
inline MsgArg arg_length(uint16_t tag, int32_t v) {
    MsgArg a; a.tag = tag; a.type = ARG_LENGTH; a.value.ptr = nullptr; a.value.i32 = v; return a;
}
inline MsgArg arg_double(uint16_t tag, double v) {
    MsgArg a; a.tag = tag; a.type = ARG_DOUBLE; a.value.f64 = v; return a;
}
inline MsgArg arg_pointer(uint16_t tag, void* p) {
    MsgArg a; a.tag = tag; a.type = ARG_POINTER; a.value.ptr = p; return a;
}
inline MsgArg arg_object(uint16_t tag, HostObject* o) {
    MsgArg a; a.tag = tag; a.type = ARG_OBJECT; a.value.object = o; return a;
}
inline MsgArg arg_flag(uint16_t tag, int32_t v) {
    MsgArg a; a.tag = tag; a.type = ARG_FLAG; a.value.f.low = 0; a.value.f.flag = v; return a;
}
inline MsgArg arg_charptr(uint16_t tag, const char* p) {
    MsgArg a; a.tag = tag; a.type = ARG_CHARPTR; a.value.ptr = const_cast<char*>(p); return a;
}
inline MsgArg arg_text(uint16_t tag, const char* text, uint64_t length) {
    MsgArg a; a.tag = tag; a.type = ARG_TEXT; a.value.ptr = nullptr; a.count = length; a.data = text; return a;
}
inline MsgArg arg_array(uint16_t tag, MsgArg* items, int64_t count) {
    MsgArg a; a.tag = tag; a.type = ARG_ARRAY; a.value.ptr = nullptr;
    a.count = static_cast<uint64_t>(count); a.data = items; return a;
}
inline MsgArg arg_string(uint16_t tag, HostString s) {
    MsgArg a; a.tag = tag; a.type = ARG_STRING; a.value.string = s; return a;
}
