// "collection"."list", "collection"."associativearray" and the
// CollectionIterator that get_iterator makes.
//
// How to talk to them
// -------------------
// Arguments say what they are by their tag:
//   TAG_KEY 150     the key of an associative-array item (arrays only)
//   TAG_VALUE 151   the value of an item
//   TAG_INDEX 152   a list position, from 1 (ARG_INT or ARG_LENGTH; lists only)
//   TAG_RESULT 144  an output
// Any other tag, or a tag the message does not take, fails with
// OBJ_BAD_ARGUMENT and a log line.
//
// Keys and values may be ARG_STRING, ARG_TEXT (the bytes are copied), ARG_INT,
// ARG_LENGTH, ARG_CHAR, ARG_FLAG, ARG_DOUBLE, ARG_OBJECT, ARG_POINTER or
// ARG_CHARPTR (a pointer kept as it is, not read as a text). Two keys (or
// values) are equal when both are texts or HostStrings with the same bytes
// (equal texts are one HostString, so HostString keys compare by identity; a
// null HostString equals only itself), both are numbers of the same value,
// or both are objects or pointers with the same address. A collection
// references the objects it holds; releasing it does not release them.
//
// Statuses: negative is a failure and nothing has changed; 0 is success.
// Of the messages below only has_key and find_item answer with their
// status: 1 found, 0 absent.
//
//   164 add_item
//       list:  {151 value}              appends
//       array: {150 key}, {151 value}   a new key is appended; a key already
//                                       present keeps its place and takes the
//                                       new value (one item per key)
//   165 find_item  {151 value} [{144 out}]
//       searches the values in order; 1 found (out = its position, from 1),
//       0 absent (out = 0)
//   166 has_key
//       list: {152 index}; array: {150 key}; 1 present, 0 absent
//   175 get_item
//       list: {152 index}, {144 out}; array: {150 key}, {144 out}
//       0 either way: the value written to out, or null when absent
//   178 get_iterator  {144 ARG_OBJECT out}
//       0; out = a new CollectionIterator on the first item (release it with
//       release_object)
//   180 clear_items   no arguments; 0
//   182 replace_item
//       list: {152 index}, {151 value}; array: {150 key}, {151 value}
//       0: the value is replaced, the item keeps its place; OBJ_ABSENT when
//       there is no such item (nothing is added)
//   property 158 item_count: ARG_INT, ARG_LENGTH or ARG_DOUBLE
//
// An output's type names the form wanted; type 0 takes the form the value
// was added in (and sets the type). Integers may also be read as
// ARG_DOUBLE, texts and HostStrings as each other (a text read as ARG_STRING
// is interned), ARG_POINTER and ARG_CHARPTR as each other; another form fails
// with OBJ_BAD_ARGUMENT and a log line. Null is a zero value with length 0
// and a null pointer. A text read back as ARG_TEXT points into the
// collection and stays valid until that item is replaced, the collection is
// cleared or it is released.
//
// CollectionIterator (items in insertion order; a list's key is the
// position, from 1, as an integer):
//   196 iterator_first  back to the first item: 1 on an item, 0 when empty
//   195 iterator_next   on to the next item: 1 on an item, 0 past the last
//   property 186 iterator_key, 187 iterator_value: read in the form asked,
//       as get_item; past the last item, OBJ_ABSENT with null written.
// Items added during a walk are met by it; clear_items ends it. Once its
// collection is released, every message to the iterator fails.
#pragma once

namespace mh {

class ObjectModel;

void install_collections(ObjectModel& model);

}  // namespace mh
