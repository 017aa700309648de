#include "objects/message_args.h"

#include <algorithm>
#include <cstring>

#include "core/host.h"

namespace mh {

namespace {

bool integer_family(uint8_t t) { return t == ARG_CHAR || t == ARG_INT || t == ARG_LENGTH || t == ARG_FLAG; }
bool text_family(uint8_t t) { return t == ARG_TEXT || t == ARG_STRING; }
bool pointer_family(uint8_t t) { return t == ARG_POINTER || t == ARG_CHARPTR || t == ARG_OBJECT; }

}  // namespace

MsgArg* find_arg(ArgList args, uint16_t tag) {
    for (MsgArg& a : args)
        if (a.tag == tag) return &a;
    return nullptr;
}

int32_t check_tags(ArgList args, std::initializer_list<uint16_t> allowed, const std::string& where) {
    for (const MsgArg& a : args) {
        if (std::find(allowed.begin(), allowed.end(), a.tag) != allowed.end()) continue;
        std::string list;
        for (uint16_t t : allowed) list += (list.empty() ? "" : ", ") + std::to_string(t);
        object_error(where + ": argument tag " + std::to_string(a.tag) + " is not taken here; use only the tags " +
                     (list.empty() ? std::string("(none)") : list) + ".");
        return OBJ_BAD_ARGUMENT;
    }
    return 0;
}

bool text_of(const MsgArg& arg, std::string_view& out) {
    switch (arg.type) {
    case ARG_TEXT:
        if (!arg.data && arg.count) return false;
        out = arg.data ? std::string_view(static_cast<const char*>(arg.data), arg.count) : std::string_view();
        return true;
    case ARG_STRING:
        if (!arg.value.string) return false;
        out = std::string_view(arg.value.string->text, arg.value.string->length);
        return true;
    case ARG_CHARPTR:
        if (!arg.value.ptr) return false;
        out = std::string_view(static_cast<const char*>(arg.value.ptr));
        return true;
    default:
        return false;
    }
}

bool integer_of(const MsgArg& arg, int64_t& out) {
    switch (arg.type) {
    case ARG_CHAR: out = arg.value.ch; return true;
    case ARG_INT:
    case ARG_LENGTH: out = arg.value.i32; return true;
    case ARG_FLAG: out = arg.value.f.flag; return true;
    default: return false;
    }
}

const char* arg_type_name(uint8_t type) {
    switch (type) {
    case ARG_CHAR: return "ARG_CHAR";
    case ARG_INT: return "ARG_INT";
    case ARG_LENGTH: return "ARG_LENGTH";
    case ARG_DOUBLE: return "ARG_DOUBLE";
    case ARG_POINTER: return "ARG_POINTER";
    case ARG_OBJECT: return "ARG_OBJECT";
    case ARG_FLAG: return "ARG_FLAG";
    case ARG_CHARPTR: return "ARG_CHARPTR";
    case ARG_TEXT: return "ARG_TEXT";
    case ARG_ARRAY: return "ARG_ARRAY";
    case ARG_STRING: return "ARG_STRING";
    default: return "an unknown type";
    }
}

void object_error(const std::string& text) { Host::current().log().line("ERROR: " + text); }

// ------------------------------------------------------------------ ArgValue

bool ArgValue::from_arg(const MsgArg& arg, ArgValue& out) {
    out = ArgValue();
    out.type_ = arg.type;
    switch (arg.type) {
    case ARG_CHAR:
    case ARG_INT:
    case ARG_LENGTH:
    case ARG_FLAG:
        integer_of(arg, out.integer_);
        return true;
    case ARG_DOUBLE:
        out.number_ = arg.value.f64;
        return true;
    case ARG_POINTER:
    case ARG_CHARPTR:
        out.pointer_ = arg.value.ptr;
        return true;
    case ARG_OBJECT:
        out.pointer_ = arg.value.object;
        return true;
    case ARG_STRING:
        out.string_ = arg.value.string;
        return true;
    case ARG_TEXT:
        if (!arg.data && arg.count) return false;
        if (arg.count) out.text_.assign(static_cast<const char*>(arg.data), arg.count);
        return true;
    default:
        out.type_ = 0;
        return false;
    }
}

ArgValue ArgValue::integer(int64_t v) {
    ArgValue a;
    a.type_ = ARG_INT;
    a.integer_ = v;
    return a;
}

std::string ArgValue::key_text() const {
    if (text_family(type_)) {
        if (type_ == ARG_STRING) return string_ ? "T" + std::string(string_->text, string_->length) : "N";
        return "T" + text_;
    }
    if (integer_family(type_)) return "I" + std::to_string(integer_);
    if (type_ == ARG_DOUBLE) {
        // An integral double is the same key as that integer.
        if (number_ >= -9.2e18 && number_ <= 9.2e18 && number_ == static_cast<double>(static_cast<int64_t>(number_)))
            return "I" + std::to_string(static_cast<int64_t>(number_));
        uint64_t bits;
        std::memcpy(&bits, &number_, sizeof bits);
        return "D" + std::to_string(bits);
    }
    if (pointer_family(type_)) return "P" + std::to_string(reinterpret_cast<uintptr_t>(pointer_));
    return "";
}

void ArgValue::write_null(MsgArg& out) {
    out.value.ptr = nullptr;
    out.count = 0;
    out.data = nullptr;
}

bool ArgValue::write_to(MsgArg& out) const {
    uint8_t want = out.type ? out.type : type_;
    MsgArg v = out;
    v.type = want;
    v.value.ptr = nullptr;
    if (integer_family(want)) {
        if (!integer_family(type_)) return false;
        if (want == ARG_CHAR) v.value.ch = static_cast<uint8_t>(integer_);
        else if (want == ARG_FLAG) v.value.f.flag = static_cast<int32_t>(integer_);
        else v.value.i32 = static_cast<int32_t>(integer_);
    } else if (want == ARG_DOUBLE) {
        if (type_ == ARG_DOUBLE) v.value.f64 = number_;
        else if (integer_family(type_)) v.value.f64 = static_cast<double>(integer_);
        else return false;
    } else if (want == ARG_STRING) {
        if (type_ == ARG_STRING) v.value.string = string_;
        else if (type_ == ARG_TEXT) v.value.string = Host::current().intern(text_.data(), text_.size());
        else return false;
    } else if (want == ARG_TEXT) {
        if (type_ == ARG_TEXT) {
            v.count = text_.size();
            v.data = text_.data();
        } else if (type_ == ARG_STRING) {
            v.count = string_ ? string_->length : 0;
            v.data = string_ ? string_->text : nullptr;
        } else {
            return false;
        }
    } else if (want == ARG_POINTER || want == ARG_CHARPTR) {
        if (type_ != ARG_POINTER && type_ != ARG_CHARPTR) return false;
        v.value.ptr = const_cast<void*>(pointer_);
    } else if (want == ARG_OBJECT) {
        if (type_ != ARG_OBJECT) return false;
        v.value.object = static_cast<HostObject*>(const_cast<void*>(pointer_));
    } else {
        return false;
    }
    out = v;
    return true;
}

std::string ArgValue::describe() const {
    switch (type_) {
    case ARG_CHAR: case ARG_INT: case ARG_LENGTH: case ARG_FLAG: return "an integer";
    case ARG_DOUBLE: return "a double";
    case ARG_POINTER: case ARG_CHARPTR: return "a pointer";
    case ARG_OBJECT: return "an object";
    case ARG_STRING: return "a HostString";
    case ARG_TEXT: return "a counted text";
    default: return "nothing";
    }
}

}  // namespace mh
