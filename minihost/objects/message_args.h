// Reading and writing the tagged arguments of object messages, for every
// class of minihost's object model.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "host_records.h"

namespace mh {

using ArgList = std::span<MsgArg>;

// Failure statuses of minihost's objects (negative as signed 32-bit).
// HOST_NO_HANDLER (0x80008001) stays the status of a message nobody answers.
constexpr int32_t OBJ_BAD_ARGUMENT = static_cast<int32_t>(0x80008002u);   // missing, unknown or mistyped argument
constexpr int32_t OBJ_UNKNOWN_CLASS = static_cast<int32_t>(0x80008003u);  // create_object: no such component/class
constexpr int32_t OBJ_WRONG_STATE = static_cast<int32_t>(0x80008004u);    // e.g. a stream that is not open
constexpr int32_t OBJ_NO_MEMORY = static_cast<int32_t>(0x80008005u);      // the object's record was not allocated
constexpr int32_t OBJ_IO_FAILED = static_cast<int32_t>(0x80008006u);      // a file could not be opened, written or closed
constexpr int32_t OBJ_ABSENT = static_cast<int32_t>(0x80008007u);         // nothing there: replace of an absent item, iterator past the end
constexpr int32_t OBJ_NOT_ALIVE = static_cast<int32_t>(0x80008008u);      // not an object of the model, or released
constexpr int32_t OBJ_UNKNOWN_PROPERTY = static_cast<int32_t>(0x80008009u);

// The first argument with this tag, or null.
MsgArg* find_arg(ArgList args, uint16_t tag);

// Fails with a log line naming `where` when an argument carries a tag that
// is not in `allowed`.
int32_t check_tags(ArgList args, std::initializer_list<uint16_t> allowed, const std::string& where);

// A text argument: ARG_TEXT (length and pointer), ARG_STRING (a HostString)
// or ARG_CHARPTR (NUL-terminated). False for other types, a null HostString
// or a null pointer with a length.
bool text_of(const MsgArg& arg, std::string_view& out);

// An integer argument: ARG_CHAR, ARG_INT, ARG_LENGTH or ARG_FLAG.
bool integer_of(const MsgArg& arg, int64_t& out);

const char* arg_type_name(uint8_t type);

// Logs "ERROR: " and the text.
void object_error(const std::string& text);

// A value taken from a message argument and kept by the host, as the
// collections keep their keys and values. Texts are copied; HostStrings,
// objects and pointers are kept as references.
class ArgValue {
public:
    // False for the types that cannot be kept (ARG_ARRAY, unknown codes) and
    // for a text argument whose pointer is null while its length is not 0.
    static bool from_arg(const MsgArg& arg, ArgValue& out);
    static ArgValue integer(int64_t v);

    ArgValue() = default;
    ArgValue(const ArgValue& other);
    ArgValue(ArgValue&& other) noexcept : type_(other.type_), value_(other.value_) { other.type_ = 0; }
    ArgValue& operator=(ArgValue other) noexcept {
        std::swap(type_, other.type_);
        std::swap(value_, other.value_);
        return *this;
    }
    ~ArgValue();


    uint8_t type() const { return type_; }

    // Equality of keys and values: texts and HostStrings by their bytes
    // (equal texts are one HostString, so this is the identity test; a null
    // HostString equals only itself); integers and doubles by numeric value;
    // objects and pointers by address. Values are equal exactly when their
    // key texts are.
    bool same_as(const ArgValue& other) const { return key_text() == other.key_text(); }
    std::string key_text() const;

    // Writes the value into an output argument in the form that the
    // output's type asks for; type 0 takes the kept form. Integers also
    // read as doubles, texts and HostStrings as each other, ARG_POINTER and
    // ARG_CHARPTR as each other. False (nothing written) for any other form.
    bool write_to(MsgArg& out) const;

    // Writes null: a zero value, and length 0 with a null pointer.
    static void write_null(MsgArg& out);

    std::string describe() const;   // for log lines: "a HostString", "an integer", ...

private:
    std::string_view text() const;   // ARG_TEXT

    // 16 bytes, so that a collection of many numbers stays small. A copied
    // text is one block: its length, then its bytes; null when empty.
    uint8_t type_ = 0;
    union Value {
        int64_t integer;
        double number;
        const void* pointer;   // ARG_POINTER, ARG_CHARPTR, ARG_OBJECT
        HostString string;
        char* text;
    } value_{0};
};
static_assert(sizeof(ArgValue) == 16);

}  // namespace mh
