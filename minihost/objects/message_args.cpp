/*
 * Holds the helpers that every object class uses for tagged message arguments, plus ArgValue, an
 * owned copy of one argument. Handlers validate tags with find_arg and check_tags, read inputs
 * with text_of and integer_of, and log failures with object_error. ArgValue::from_arg copies an
 * argument in, and key_text gives the string on which collection equality and indexing rest.
 * write_to converts a kept value back into the form the output argument names, and leaves the
 * output untouched when it cannot.
 */
#include "objects/message_args.h"

#include <algorithm>
#include <cstring>

#include "core/host.h"

namespace mh {

namespace {

bool integer_family(uint8_t t) { return t == ARG_CHAR || t == ARG_INT || t == ARG_LENGTH || t == ARG_FLAG; }
// ARG_OBJECT is grouped with the pointers, so an object and a raw pointer with the same address
// share a key text.
bool pointer_family(uint8_t t) { return t == ARG_POINTER || t == ARG_CHARPTR || t == ARG_OBJECT; }

}  // namespace

// Only the first match counts; a later argument with the same tag is ignored.
MsgArg* find_arg(ArgList args, uint16_t tag) {
    for (MsgArg& a : args)
        if (a.tag == tag) return &a;
    return nullptr;
}

int32_t check_tags(ArgList args, std::initializer_list<uint16_t> allowed, const std::string& where) {
    // Stops at the first tag that is not allowed. Repeated or missing allowed tags pass, so the
    // caller must check required arguments itself.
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
        // A null pointer is accepted only with count 0, which gives an empty text.
        if (!arg.data && arg.count) return false;
        out = arg.data ? std::string_view(static_cast<const char*>(arg.data), arg.count) : std::string_view();
        return true;
    case ARG_STRING:
        if (!arg.value.string) return false;
        out = std::string_view(arg.value.string->text, arg.value.string->length);
        return true;
    case ARG_CHARPTR:
        if (!arg.value.ptr) return false;
        // ARG_CHARPTR is measured up to its NUL.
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
    // ARG_INT and ARG_LENGTH share the 32-bit field, which is sign-extended into out.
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

ArgValue::ArgValue(const ArgValue& other) : type_(other.type_), value_(other.value_) {
    // A text is copied deeply, length header and bytes as one block, so each ArgValue frees only
    // its own. An empty text stays null, and other types copy as they are.
    if (type_ == ARG_TEXT && other.value_.text) {
        std::string_view t = other.text();
        value_.text = new char[sizeof(size_t) + t.size()];
        std::memcpy(value_.text, other.value_.text, sizeof(size_t) + t.size());
    }
}

ArgValue::~ArgValue() {
    // Only ARG_TEXT owns memory. The move constructor sets the source's type to 0, so a moved-from
    // value frees nothing.
    if (type_ == ARG_TEXT) delete[] value_.text;
}

std::string_view ArgValue::text() const {
    if (!value_.text) return std::string_view("", 0);
    size_t n;
    // The length is copied out with memcpy rather than read through a size_t pointer into the char
    // block.
    std::memcpy(&n, value_.text, sizeof n);
    return {value_.text + sizeof n, n};
}

bool ArgValue::from_arg(const MsgArg& arg, ArgValue& out) {
    // Resetting out frees any text it held and leaves type 0, so a false return leaves an empty
    // value.
    out = ArgValue();
    switch (arg.type) {
    case ARG_CHAR:
    case ARG_INT:
    case ARG_LENGTH:
    case ARG_FLAG:
        // integer_of cannot fail for these four types, so its result is not checked.
        integer_of(arg, out.value_.integer);
        break;
    case ARG_DOUBLE:
        out.value_.number = arg.value.f64;
        break;
    case ARG_POINTER:
    case ARG_CHARPTR:
        out.value_.pointer = arg.value.ptr;
        break;
    case ARG_OBJECT:
        out.value_.pointer = arg.value.object;
        break;
    case ARG_STRING:
        out.value_.string = arg.value.string;
        break;
    case ARG_TEXT:
        if (!arg.data && arg.count) return false;
        out.value_.text = nullptr;
        // A zero-length text keeps a null pointer, which text() reads back as empty.
        if (arg.count) {
            size_t n = arg.count;
            out.value_.text = new char[sizeof n + n];
            std::memcpy(out.value_.text, &n, sizeof n);
            std::memcpy(out.value_.text + sizeof n, arg.data, n);
        }
        break;
    default:
        return false;
    }
    // The type is set only once the value is complete.
    out.type_ = arg.type;
    return true;
}

ArgValue ArgValue::integer(int64_t v) {
    ArgValue a;
    a.type_ = ARG_INT;
    a.value_.integer = v;
    return a;
}

std::string ArgValue::key_text() const {
    // The leading letter keeps kinds apart. HostStrings and texts share T, so the two with the
    // same bytes are one key, while a null HostString gets N of its own.
    if (type_ == ARG_STRING) {
        const HostString string = value_.string;
        return string ? "T" + std::string(string->text, string->length) : "N";
    }
    if (type_ == ARG_TEXT) return "T" + std::string(text());
    if (integer_family(type_)) return "I" + std::to_string(value_.integer);
    if (type_ == ARG_DOUBLE) {
        // An integral double is the same key as that integer.
        const double number = value_.number;
        // The range check keeps the cast to int64_t defined. 3.0 gives I3, the key of integer 3,
        // and -0.0 gives I0. 2.5 gives D and its bit pattern, so non-integral doubles are equal
        // only with identical bits.
        if (number >= -9.2e18 && number <= 9.2e18 && number == static_cast<double>(static_cast<int64_t>(number)))
            return "I" + std::to_string(static_cast<int64_t>(number));
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        return "D" + std::to_string(bits);
    }
    if (pointer_family(type_)) return "P" + std::to_string(reinterpret_cast<uintptr_t>(value_.pointer));
    return "";
}

void ArgValue::write_null(MsgArg& out) {
    out.value.ptr = nullptr;
    out.count = 0;
    out.data = nullptr;
}

bool ArgValue::write_to(MsgArg& out) const {
    // Output type 0 takes the kept type, and the written type is set, so the caller learns the
    // form.
    uint8_t want = out.type ? out.type : type_;
    // Every change goes to v, which is copied back only on success, so a false return leaves out
    // as it was.
    MsgArg v = out;
    v.type = want;
    v.value.ptr = nullptr;
    if (integer_family(want)) {
        if (!integer_family(type_)) return false;
        // Narrowing keeps the low bits: 300 read as ARG_CHAR gives 44.
        if (want == ARG_CHAR) v.value.ch = static_cast<uint8_t>(value_.integer);
        else if (want == ARG_FLAG) v.value.f.flag = static_cast<int32_t>(value_.integer);
        else v.value.i32 = static_cast<int32_t>(value_.integer);
    } else if (want == ARG_DOUBLE) {
        if (type_ == ARG_DOUBLE) v.value.f64 = value_.number;
        else if (integer_family(type_)) v.value.f64 = static_cast<double>(value_.integer);
        else return false;
    } else if (want == ARG_STRING) {
        if (type_ == ARG_STRING) v.value.string = value_.string;
        else if (type_ == ARG_TEXT) v.value.string = Host::current().intern(text().data(), text().size());
        else return false;
    } else if (want == ARG_TEXT) {
        if (type_ == ARG_TEXT) {
            v.count = text().size();
            // The written pointer and length refer into this ArgValue's own block and are valid
            // only while it is.
            v.data = text().data();
        } else if (type_ == ARG_STRING) {
            const HostString string = value_.string;
            v.count = string ? string->length : 0;
            // A HostString gives its own text; a null one gives length 0 and a null pointer.
            v.data = string ? string->text : nullptr;
        } else {
            return false;
        }
    } else if (want == ARG_POINTER || want == ARG_CHARPTR) {
        if (type_ != ARG_POINTER && type_ != ARG_CHARPTR) return false;
        v.value.ptr = const_cast<void*>(value_.pointer);
    } else if (want == ARG_OBJECT) {
        // An object reads back only as ARG_OBJECT, and neither pointer type reads as an object.
        if (type_ != ARG_OBJECT) return false;
        v.value.object = static_cast<HostObject*>(const_cast<void*>(value_.pointer));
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
