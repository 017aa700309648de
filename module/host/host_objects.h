// The module's side of the messages to the host's streams, collections,
// iterators and factories: one function per message, as the writers use
// them. Every function passes the host's status through (negative: failed).
#pragma once

#include "host_calls.h"
#include "object_message.h"

// create_object (147) on a factory with component and class name, and any
// extra arguments; the new object, or null. An object the host could not
// make counts as a failed allocation of the run.
HostObject* create_object(HostObject* factory, const char* component, const char* class_name,
                          MsgArg* extras = nullptr, int count = 0);
// The same for a stream on a file, which the host also refuses when the
// file cannot be made: that is the file's fault, not memory's.
HostObject* create_file_stream(HostObject* factory, MsgArg* extras, int count);
// The list factory reached from any object's class.
HostObject* list_factory_of(HostObject* object);

// Streams
int32_t open_stream(HostObject* stream, char mode);
int32_t write_text(HostObject* stream, const char* text, int64_t length);
int32_t write_text(HostObject* stream, const char* text);   // up to the NUL
int32_t write_string(HostObject* stream, HostObject* string_manager, HostString text);
int32_t close_stream(HostObject* stream);
int64_t stream_size(HostObject* stream);
int32_t read_text(HostObject* stream, char* buffer, int64_t size, int64_t* bytes_read);

// Collections. A key or value is a MsgArg built with the arg_ builders
// (its tag is set here). Outputs: set the wanted type in `out` first.
int32_t add_item(HostObject* collection, MsgArg key, MsgArg value);
int32_t add_item(HostObject* list, MsgArg value);
int32_t get_item(HostObject* collection, MsgArg key, MsgArg* out);   // absent: null written
int32_t get_list_item_at(HostObject* list, int32_t index, MsgArg* out);
int32_t has_key(HostObject* collection, MsgArg key);                 // 1 present, 0 absent
int32_t find_item(HostObject* list, MsgArg value);                   // position from 1, 0 absent
int32_t replace_item(HostObject* collection, MsgArg key, MsgArg value);
int32_t clear_items(HostObject* collection);
int64_t item_count(HostObject* collection);

// Iterators: first and next answer 1 on an item, 0 past the last.
HostObject* get_iterator(HostObject* collection);
int32_t iterator_first(HostObject* iterator);
int32_t iterator_next(HostObject* iterator);
int32_t iterator_key(HostObject* iterator, MsgArg* out);
int32_t iterator_value(HostObject* iterator, MsgArg* out);
