// Reading a collection's items back in tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/host_objects.h"

// The text of a HostString argument, or "" for any other.
inline std::string string_arg_text(const MsgArg& a) {
    return a.type == ARG_STRING && a.value.string ? std::string(a.value.string->text, a.value.string->length) : "";
}

// The (key, value) pairs of an associative array of HostStrings, in insertion order.
inline std::vector<std::pair<std::string, std::string>> collection_entries(HostObject* collection) {
    std::vector<std::pair<std::string, std::string>> out;
    HostObject* it = get_iterator(collection);
    for (int32_t more = iterator_first(it); more == 1; more = iterator_next(it)) {
        MsgArg key = arg_string(0, nullptr), value = arg_string(0, nullptr);
        iterator_key(it, &key);
        iterator_value(it, &value);
        out.emplace_back(string_arg_text(key), string_arg_text(value));
    }
    release_object(it);
    return out;
}
