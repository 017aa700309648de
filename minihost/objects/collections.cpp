/*
 * Implements the list and associative-array collection classes and their iterator on the object
 * model. install_collections defines a base class with the two kinds beneath it. It binds each
 * message to a plain function through add, which fetches the object's CollectionState and hands it
 * over with the arguments in a Call; the functions then address items by position or through the
 * key index. A CollectionState keeps values (and, for arrays, keys at the same positions) in
 * chunked Items stores, with a key-text-to-position index for arrays and a value index for
 * find_item that is built on first use. An iterator holds only a collection serial and a position,
 * and looks the collection up again on every message.
 */
#include "objects/collections.h"

#include <bit>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/large_memory.h"
#include "message_ids.h"
#include "objects/object_model.h"

namespace mh {

namespace {

// A collection's values (or keys), 16 bytes each, in chunks that double in
// size and never move: a growing collection neither copies its items nor
// touches memory before it holds them, and a small one stays small.
class Items {
public:
    Items() = default;
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;
    ~Items() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Maps a position to its chunk and offset. For example, i = 40 gives chunk_of = bit_width(2) =
    // 2, which starts at 32, so the item is slot 8 of chunk 2. Nothing checks bounds, so i must be
    // below size().
    ArgValue& operator[](size_t i) const {
        size_t k = chunk_of(i);
        return chunks_[k][i - first_of(k)];
    }
    // A chunk is made only when size_ reaches the first position of a chunk not yet allocated,
    // because chunks are created strictly in order; so only the last chunk is ever partly filled.
    void push_back(ArgValue v) {
        size_t k = chunk_of(size_);
        if (k == chunks_.size()) {
            chunks_.reserve(k + 1);   // room to keep the chunk first, so that a chunk made is never lost
            chunks_.push_back(LargeAllocator<ArgValue>().allocate(chunk_size(k)));
        }
        // The slot is raw memory from the allocator, so the value is constructed in place rather
        // than assigned.
        new (&chunks_[k][size_ - first_of(k)]) ArgValue(std::move(v));
        ++size_;
    }
    void clear() {
        // Items are destroyed before their chunks are freed, and each chunk is freed with the size
        // it was allocated with, so the two loops cannot swap.
        for (size_t i = 0; i < size_; ++i) (*this)[i].~ArgValue();
        for (size_t k = 0; k < chunks_.size(); ++k) LargeAllocator<ArgValue>().deallocate(chunks_[k], chunk_size(k));
        chunks_.clear();
        size_ = 0;
    }

private:
    static constexpr int kFirstBits = 4;   // the first two chunks hold 16 items each
    // Positions 0–15 give chunk 0, 16–31 chunk 1 and 32–63 chunk 2. first_of and chunk_size give
    // 0/16, 16/16, 32/32 and 64/64 for chunks 0 to 3, so every chunk after the second doubles.
    static size_t chunk_of(size_t i) { return static_cast<size_t>(std::bit_width(i >> kFirstBits)); }
    static size_t first_of(size_t k) { return k ? size_t{1} << (kFirstBits + k - 1) : 0; }
    static size_t chunk_size(size_t k) { return k ? first_of(k) : size_t{1} << kFirstBits; }
    // The blocks are owned here and freed only in clear; chunk k always has chunk_size(k) slots.
    std::vector<ArgValue*> chunks_;
    size_t size_ = 0;
};

class CollectionState : public ObjectState {
public:
    explicit CollectionState(bool keyed) : keyed(keyed) {}
    // For arrays, keys, values and index grow together in add_item, so keys[p] is the key of
    // values[p] and index maps its key text to p. Positions never move, because only clear removes
    // items.
    bool keyed;
    Items values;   // an item is its value
    Items keys;     // arrays only, alongside the values
    std::unordered_map<std::string, size_t> index;   // key text -> position from 0 (arrays)

    // Resetting found_built makes the next find rebuild the value index from the new contents
    // instead of reading stale positions.
    void clear() {
        values.clear();
        keys.clear();
        index.clear();
        found.clear();
        found_built = false;
    }

    // Only an index that is already built is updated; otherwise the next find builds it from every
    // value.
    void append(ArgValue value) {
        if (found_built) found.emplace(value.key_text(), values.size());   // an earlier equal value stays first
        values.push_back(std::move(value));
    }

    void replace(size_t position, ArgValue value) {
        // refind runs before the assignment because it reads the outgoing value's key text at that
        // position.
        if (found_built) refind(position, value.key_text());
        values[position] = std::move(value);
    }

    // The position from 0 of the first value equal to `text`, or -1.
    int64_t find(const std::string& text) {
        if (!found_built) {
            // Scanning upward with emplace, which never overwrites, leaves each key text mapped to
            // its first position. For example, values 7, 9, 7 give I7 → 0 and I9 → 1.
            for (size_t i = 0; i < values.size(); ++i) found.emplace(values[i].key_text(), i);
            found_built = true;
        }
        auto it = found.find(text);
        return it == found.end() ? -1 : static_cast<int64_t>(it->second);
    }

private:
    // Value key text -> first position holding it. Built by the first find,
    // so that a collection nobody searches never pays for it, and kept by
    // every change after that.
    std::unordered_map<std::string, size_t> found;
    bool found_built = false;

    // The value at `position` becomes one whose key text is `text`.
    void refind(size_t position, std::string text) {
        std::string old_text = values[position].key_text();
        // Equal key text leaves the map unchanged even when the form differs, such as 3 replaced
        // by 3.0.
        if (text == old_text) return;
        // The entry moves only when this position was the first holder of the old text: it goes to
        // the next later holder, or it is dropped. An earlier first holder stays first.
        if (auto it = found.find(old_text); it != found.end() && it->second == position) {
            size_t next = position + 1;
            while (next < values.size() && values[next].key_text() != old_text) ++next;
            if (next < values.size()) it->second = next;
            else found.erase(it);
        }
        // emplace keeps an existing entry, so that entry is lowered only when this position comes
        // before it. For example, with values a, b, a, replacing position 0 by b moves a's entry
        // to 2 and b's entry from 1 to 0.
        auto [it, added] = found.emplace(std::move(text), position);
        if (!added && it->second > position) it->second = position;
    }
};

class IteratorState : public ObjectState {
public:
    // The iterator holds no pointer to its collection; walked looks this serial up on every
    // message.
    uint64_t collection = 0;   // serial of the collection walked
    // iterator_next never moves the position beyond values.size().
    size_t position = 0;       // from 0; values.size() is past the last
};

// What one message needs to know about its collection and its arguments.
struct Call {
    ObjectModel& model;
    // Refers to the label captured by the handler lambda that builds this Call, so it outlives the
    // call.
    const std::string& where;
    CollectionState* state;
    ArgList args;

    // Prefixes the message's label to the log line and returns the status for the caller to pass
    // straight back.
    int32_t fail(const std::string& what, int32_t status = OBJ_BAD_ARGUMENT) const {
        object_error(where + ": " + what);
        return status;
    }
    // The value of argument `tag`, required.
    int32_t value_arg(uint16_t tag, ArgValue& out) const {
        MsgArg* a = find_arg(args, tag);
        if (!a) return fail("give argument " + std::to_string(tag) + ".");
        // from_arg refuses ARG_ARRAY, unknown types and a text whose data is null while its count
        // is not 0.
        if (!ArgValue::from_arg(*a, out))
            return fail("argument " + std::to_string(tag) + " of type " + arg_type_name(a->type) +
                        " cannot be kept in a collection.");
        return 0;
    }
    // Finds the item that the key (arrays) or index (lists) names.
    // Returns 1 and its position, 0 when absent, or a failure.
    int32_t locate(size_t& position) const {
        // Array keys are matched by key text, so the integer 3 and the double 3.0 find the same
        // item.
        if (state->keyed) {
            ArgValue key;
            if (int32_t s = value_arg(TAG_KEY, key); s < 0) return s;
            auto it = state->index.find(key.key_text());
            if (it == state->index.end()) return 0;
            position = it->second;
            return 1;
        }
        MsgArg* a = find_arg(args, TAG_INDEX);
        int64_t i = 0;
        // A missing or non-integer index is a failure, while an out-of-range one only means
        // absent.
        if (!a || !integer_of(*a, i)) return fail("give the position, from 1, as argument 152 of type ARG_INT.");
        if (i < 1 || static_cast<uint64_t>(i) > state->values.size()) return 0;
        // Index 3 from 1 addresses values[2].
        position = static_cast<size_t>(i - 1);
        return 1;
    }
    // The tag that each kind allows in check_tags and reads in locate.
    uint16_t address_tag() const { return state->keyed ? TAG_KEY : TAG_INDEX; }
};

int32_t write_output(const Call& c, MsgArg& out, const ArgValue& v) {
    // When the value cannot take the asked form, out is nulled so it holds no stale value, and the
    // failure names both forms.
    if (v.write_to(out)) return 0;
    ArgValue::write_null(out);
    return c.fail(std::string("the item is ") + v.describe() + " and cannot be read as " + arg_type_name(out.type) +
                  ".");
}

void add(ObjectModel& model, ObjectClass& cls, uint32_t id, const char* name,
         int32_t (*fn)(const Call&)) {
    // The label is built once, at install time, and captured by value; each Call refers to this
    // copy.
    std::string where = cls.label() + " " + name + " (" + std::to_string(id) + ")";
    cls.add_message(id, name, [&model, where, fn](HostObject* self, ArgList args) {
        // An object whose state is not a CollectionState fails here, before fn runs.
        auto* state = model.state<CollectionState>(self);
        if (!state) {
            object_error(where + ": the object is not a collection.");
            return OBJ_BAD_ARGUMENT;
        }
        return fn(Call{model, where, state, args});
    });
}

// ------------------------------------------------------------------ messages

int32_t add_item(const Call& c) {
    CollectionState& s = *c.state;
    if (s.keyed) {
        // value_arg then fails if either tag is missing, so arrays need both.
        if (int32_t t = check_tags(c.args, {TAG_KEY, TAG_VALUE}, c.where); t < 0) return t;
        ArgValue key, value;
        if (int32_t t = c.value_arg(TAG_KEY, key); t < 0) return t;
        if (int32_t t = c.value_arg(TAG_VALUE, value); t < 0) return t;
        std::string k = key.key_text();
        auto it = s.index.find(k);
        // An existing key keeps its position and the key form first stored; only the value
        // changes, through replace, so find's index stays right.
        if (it != s.index.end()) {
            s.replace(it->second, std::move(value));
            return 0;
        }
        // The key is pushed before the value is appended, so the index entry at values.size() - 1
        // names both.
        s.keys.push_back(std::move(key));
        s.append(std::move(value));
        s.index.emplace(std::move(k), s.values.size() - 1);
        return 0;
    }
    if (int32_t t = check_tags(c.args, {TAG_VALUE}, c.where); t < 0) return t;
    ArgValue value;
    if (int32_t t = c.value_arg(TAG_VALUE, value); t < 0) return t;
    s.append(std::move(value));
    return 0;
}

int32_t find_item(const Call& c) {
    // Shared by both kinds, this searches values, never keys, even on an array.
    if (int32_t t = check_tags(c.args, {TAG_VALUE, TAG_RESULT}, c.where); t < 0) return t;
    ArgValue wanted;
    if (int32_t t = c.value_arg(TAG_VALUE, wanted); t < 0) return t;
    // find gives -1 or a position from 0, so found is 0 when absent or the position from 1; for
    // example, position 0 becomes 1.
    int64_t found = c.state->find(wanted.key_text()) + 1;
    // The output is optional, and when given it is written whether or not the value was found.
    if (MsgArg* out = find_arg(c.args, TAG_RESULT))
        if (int32_t t = write_output(c, *out, ArgValue::integer(found)); t < 0) return t;
    return found ? 1 : 0;
}

int32_t has_key(const Call& c) {
    if (int32_t t = check_tags(c.args, {c.address_tag()}, c.where); t < 0) return t;
    size_t pos;
    // locate's 1, 0 or negative result is the message status as it stands.
    return c.locate(pos);
}

int32_t get_item(const Call& c) {
    if (int32_t t = check_tags(c.args, {c.address_tag(), TAG_RESULT}, c.where); t < 0) return t;
    MsgArg* out = find_arg(c.args, TAG_RESULT);
    // Unlike find_item, this message requires the output.
    if (!out) return c.fail("give the output as argument 144.");
    size_t pos;
    int32_t found = c.locate(pos);
    // Both absent (0) and a failed locate null the output; absent still returns 0.
    if (found <= 0) {
        ArgValue::write_null(*out);
        return found;
    }
    return write_output(c, *out, c.state->values[pos]);
}

int32_t replace_item(const Call& c) {
    if (int32_t t = check_tags(c.args, {c.address_tag(), TAG_VALUE}, c.where); t < 0) return t;
    ArgValue value;
    // The value is read before locate, so a bad value fails even when the item is absent.
    if (int32_t t = c.value_arg(TAG_VALUE, value); t < 0) return t;
    size_t pos;
    int32_t found = c.locate(pos);
    if (found < 0) return found;
    // Absent is a failure here; replace never appends.
    if (found == 0) return OBJ_ABSENT;
    c.state->replace(pos, std::move(value));
    return 0;
}

int32_t clear_items(const Call& c) {
    if (int32_t t = check_tags(c.args, {}, c.where); t < 0) return t;
    // Iterators on this collection keep their positions, which are now at or past the size, so
    // their next read is absent.
    c.state->clear();
    return 0;
}

}  // namespace

void install_collections(ObjectModel& model) {
    // Lists and arrays name base as their parent, so messages installed once on base reach both
    // kinds.
    ObjectClass& base = model.define_class("collection", nullptr, 4);
    ObjectClass& list = model.define_class("\"collection\".\"list\"", &base, 4);
    ObjectClass& array = model.define_class("\"collection\".\"associativearray\"", &base, 4);
    ObjectClass& iter = model.define_class("CollectionIterator", nullptr, 2);

    // What both kinds share sits in the base class and is found through the
    // parent chain; the kinds differ in how an item is addressed.
    add(model, base, MSG_FIND_ITEM, "find_item", &find_item);
    add(model, base, MSG_CLEAR_ITEMS, "clear_items", &clear_items);
    for (ObjectClass* cls : {&list, &array}) {
        add(model, *cls, MSG_ADD_ITEM, "add_item", &add_item);
        add(model, *cls, MSG_HAS_KEY, "has_key", &has_key);
        add(model, *cls, MSG_GET_ITEM, "get_item", &get_item);
        add(model, *cls, MSG_REPLACE_ITEM, "replace_item", &replace_item);
    }

    base.add_message(MSG_GET_ITERATOR, "get_iterator", [&model, &iter](HostObject* self, ArgList args) {
        const std::string where = "collection get_iterator (178)";
        if (!model.state<CollectionState>(self)) {
            object_error(where + ": the object is not a collection.");
            return OBJ_BAD_ARGUMENT;
        }
        if (int32_t t = check_tags(args, {TAG_RESULT}, where); t < 0) return t;
        MsgArg* out = find_arg(args, TAG_RESULT);
        // The output must already be typed ARG_OBJECT; type 0 is refused here, unlike for
        // get_item.
        if (!out || out->type != ARG_OBJECT) {
            object_error(where + ": give the output as argument 144 of type ARG_OBJECT.");
            return OBJ_BAD_ARGUMENT;
        }
        auto state = std::make_unique<IteratorState>();
        // The iterator starts at position 0, the first item, without needing iterator_first.
        state->collection = model.serial_of(self);
        out->value.object = model.new_object(iter, std::move(state));
        // A null object from new_object is reported as OBJ_NO_MEMORY.
        return out->value.object ? 0 : OBJ_NO_MEMORY;
    });

    base.add_getter(PROP_ITEM_COUNT, "item_count", [&model](HostObject* self, MsgArg& arg) {
        auto* state = model.state<CollectionState>(self);
        if (!state) return OBJ_BAD_ARGUMENT;
        ArgValue n = ArgValue::integer(static_cast<int64_t>(state->values.size()));
        // The type is checked before write_to, which would also accept ARG_CHAR or ARG_FLAG.
        // ARG_INT and ARG_LENGTH receive the count narrowed to 32 bits.
        if (arg.type != ARG_INT && arg.type != ARG_LENGTH && arg.type != ARG_DOUBLE) {
            object_error("collection item_count (158): read it as ARG_INT, ARG_LENGTH or ARG_DOUBLE.");
            return OBJ_BAD_ARGUMENT;
        }
        n.write_to(arg);
        return 0;
    });

    // The iterator finds its collection by serial, so a released collection
    // is noticed instead of read.
    auto walked = [&model](HostObject* self, const char* what, CollectionState*& coll,
                           IteratorState*& it) -> int32_t {
        it = model.state<IteratorState>(self);
        // An object that is not an iterator fails with OBJ_BAD_ARGUMENT and no log line.
        if (!it) return OBJ_BAD_ARGUMENT;
        HostObject* c = model.object_with_serial(it->collection);
        // A serial that names no object, or names one that is not a collection, gives
        // OBJ_NOT_ALIVE.
        coll = c ? model.state<CollectionState>(c) : nullptr;
        if (!coll) {
            object_error(std::string("CollectionIterator ") + what + ": its collection has been released.");
            return OBJ_NOT_ALIVE;
        }
        return 0;
    };
    iter.add_message(MSG_ITERATOR_FIRST, "iterator_first", [walked](HostObject* self, ArgList args) {
        if (int32_t t = check_tags(args, {}, "CollectionIterator iterator_first (196)"); t < 0) return t;
        CollectionState* coll;
        IteratorState* it;
        if (int32_t t = walked(self, "iterator_first (196)", coll, it); t < 0) return t;
        it->position = 0;
        // The status only says whether position 0 holds an item; an empty collection is not a
        // failure.
        return coll->values.empty() ? 0 : 1;
    });
    iter.add_message(MSG_ITERATOR_NEXT, "iterator_next", [walked](HostObject* self, ArgList args) {
        if (int32_t t = check_tags(args, {}, "CollectionIterator iterator_next (195)"); t < 0) return t;
        CollectionState* coll;
        IteratorState* it;
        if (int32_t t = walked(self, "iterator_next (195)", coll, it); t < 0) return t;
        // The position stops at the size. For example, with 2 items, position 1 moves to 2 and
        // returns 0, and a further call stays at 2 and returns 0 again.
        if (it->position < coll->values.size()) ++it->position;
        return it->position < coll->values.size() ? 1 : 0;
    });
    auto reader = [walked](bool key) {
        return [walked, key](HostObject* self, MsgArg& arg) -> int32_t {
            const char* what = key ? "iterator_key (186)" : "iterator_value (187)";
            CollectionState* coll;
            IteratorState* it;
            if (int32_t t = walked(self, what, coll, it); t < 0) {
                ArgValue::write_null(arg);
                return t;
            }
            // Past the last item, including after clear_items shrinks the collection, the reader
            // writes null and reports OBJ_ABSENT.
            if (it->position >= coll->values.size()) {
                ArgValue::write_null(arg);
                return OBJ_ABSENT;
            }
            // A list stores no keys, so its key is made from the position: position 0 reads as 1.
            ArgValue v = key ? (coll->keyed ? coll->keys[it->position]
                                            : ArgValue::integer(static_cast<int64_t>(it->position) + 1))
                             : coll->values[it->position];
            if (v.write_to(arg)) return 0;
            ArgValue::write_null(arg);
            object_error(std::string("CollectionIterator ") + what + ": the item is " + v.describe() +
                         " and cannot be read as " + arg_type_name(arg.type) + ".");
            return OBJ_BAD_ARGUMENT;
        };
    };
    iter.add_getter(PROP_ITERATOR_KEY, "iterator_key", reader(true));
    iter.add_getter(PROP_ITERATOR_VALUE, "iterator_value", reader(false));

    auto factory = [&model](ObjectClass& cls, bool keyed) {
        // Each kind gets a creation function that closes over its class and the keyed flag; any
        // extra creation argument is refused.
        return [&model, &cls, keyed](ArgList extras, HostObject** out) -> int32_t {
            if (int32_t t = check_tags(extras, {}, "create_object " + cls.label()); t < 0) return t;
            *out = model.new_object(cls, std::make_unique<CollectionState>(keyed));
            return *out ? 0 : OBJ_NO_MEMORY;
        };
    };
    // Both kinds are registered under the component name "collection", each with its own class
    // name and factory.
    model.register_class("collection", "list", factory(list, false));
    model.register_class("collection", "associativearray", factory(array, true));
}

}  // namespace mh
