/*
 * Adds the stream classes to the object model. A base class carries the open, write, read and
 * close messages and a size property. Two subclasses have factories that give each object a memory
 * state or a file state, and a string manager class has no messages. Each message looks up the
 * object's StreamState, checks tags, argument types and the stream's mode, then calls the state's
 * virtual method, so both kinds answer the same messages. A stream must be opened with 'O' or 'I'
 * before it is written or read, and closed before it is opened again.
 */
#include "objects/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/file_writer.h"
#include "core/host.h"
#include "message_ids.h"
#include "objects/object_model.h"

namespace mh {

namespace {

// open_stream proceeds only from Closed, and close_stream refuses when already Closed.
enum class Mode { Closed, Writing, Reading };

// What a stream does with its bytes; the messages are common to both kinds.
class StreamState : public ObjectState {
public:
    // Each state's open and close set this field; the message functions read it before touching
    // the bytes.
    Mode mode = Mode::Closed;
    virtual int32_t open(Mode m) = 0;
    virtual int32_t write(const char* bytes, size_t n) = 0;
    virtual int32_t read(char* buffer, size_t size, size_t& got) = 0;
    virtual int32_t close() = 0;
    virtual uint64_t size() = 0;
};

// The bytes stay in memory across close, and opening for writing again appends to them, since open
// never clears text_.
class MemoryStream : public StreamState {
public:
    int32_t open(Mode m) override {
        // Only reading rewinds; otherwise the read position from an earlier pass is kept.
        if (m == Mode::Reading) read_at_ = 0;
        mode = m;
        return 0;
    }
    int32_t write(const char* bytes, size_t n) override {
        text_.append(bytes, n);
        return 0;
    }
    int32_t read(char* buffer, size_t size, size_t& got) override {
        // Copies what is left, up to size: with 10 bytes held, read_at_ at 7 and size 5, got is 3,
        // and the next read gives 0.
        got = std::min(size, text_.size() - read_at_);
        if (got) std::memcpy(buffer, text_.data() + read_at_, got);
        read_at_ += got;
        return 0;
    }
    int32_t close() override {
        mode = Mode::Closed;
        return 0;
    }
    uint64_t size() override { return text_.size(); }

private:
    std::string text_;
    size_t read_at_ = 0;
};

// A stream over one named file; the destructor closes any file left open.
class FileStream : public StreamState {
public:
    explicit FileStream(std::string path) : path_(std::move(path)) {}
    ~FileStream() override {
        if (file_) std::fclose(file_);
    }
    int32_t open(Mode m) override {
        if (m == Mode::Writing) {
            if (int32_t status = open_to_write(); status != 0) return status;
            // Set only after a successful open, so if a first open fails, the next try still
            // empties the file.
            written_before_ = true;
        } else if (!(file_ = std::fopen(path_.c_str(), "rb"))) {
            return failed("cannot be opened for reading", errno);
        }
        mode = m;
        return 0;
    }
    int32_t write(const char* bytes, size_t n) override {
        if (n && std::fwrite(bytes, 1, n, file_) != n) return failed("could not be written", errno);
        return 0;
    }
    int32_t read(char* buffer, size_t size, size_t& got) override {
        // A short read with no stream error means the end of the file, and returns 0 with got
        // below size.
        got = size ? std::fread(buffer, 1, size, file_) : 0;
        if (got < size && std::ferror(file_)) return failed("could not be read", errno);
        return 0;
    }
    int32_t close() override {
        int rc = std::fclose(file_);
        // errno is saved right after fclose, before anything else can change it.
        int err = errno;
        // file_ and mode are reset even when fclose fails, so the stream counts as closed either
        // way.
        file_ = nullptr;
        mode = Mode::Closed;
        return rc == 0 ? 0 : failed("could not be closed", err);
    }
    uint64_t size() override {
        // While writing, buffered data is flushed first so ftell reports what is in the file; a
        // negative ftell gives 0.
        if (file_ && mode == Mode::Writing) {
            std::fflush(file_);
            long at = std::ftell(file_);
            return at < 0 ? 0 : static_cast<uint64_t>(at);
        }
        std::error_code ec;
        // Otherwise the size comes from the path, and any filesystem error, such as a missing
        // file, gives 0.
        uint64_t n = std::filesystem::file_size(path_, ec);
        return ec ? 0 : n;
    }

private:
    // The first 'O' empties the file, a later one writes at its end; the
    // host's one writer opens it and checks what it opened.
    int32_t open_to_write() {
        OwnFile opened = open_own_file(Host::current(), path_, OwnFileKind::TemplateProgram, !written_before_);
        // refused means the writer declined the file and left it as it is; a negative fd means the
        // open itself failed.
        if (opened.refused) {
            object_error("TMPLOUT= names the file \"" + path_ + "\", but " + opened.why +
                         ". The template is not written to it and the file is left as it is; name another file.");
            return OBJ_IO_FAILED;
        }
        if (opened.fd < 0) {
            object_error("The file \"" + path_ + "\" cannot be opened for writing: " + opened.why +
                         ". The template is not written to it.");
            return OBJ_IO_FAILED;
        }
        // Append mode sends every write to the file's end. If fdopen fails, no FILE owns the
        // descriptor, so it is closed here.
        file_ = ::fdopen(opened.fd, "ab");
        if (!file_) {
            int err = errno;
            ::close(opened.fd);
            return failed("cannot be opened for writing", err);
        }
        return 0;
    }

    int32_t failed(const std::string& what, int err) {
        object_error("The file \"" + path_ + "\" " + what + ": " + std::strerror(err) + ".");
        return OBJ_IO_FAILED;
    }
    std::string path_;
    std::FILE* file_ = nullptr;
    bool written_before_ = false;
};

// The bytes of a text or buffer argument 504 with its length 937.
bool data_and_length(const MsgArg& data, const MsgArg* length, const char*& bytes, int64_t& n) {
    // -2 marks an absent length; -1 asks for the length up to the first NUL.
    int64_t given = -2;   // not given
    if (length && !integer_of(*length, given)) return false;
    // ARG_TEXT uses its own count when no length is given. A char pointer or plain pointer needs a
    // length: ARG_CHARPTR with length -1 uses strlen, and without a length it fails.
    if (data.type == ARG_TEXT) {
        bytes = static_cast<const char*>(data.data);
        n = length ? given : static_cast<int64_t>(data.count);
    } else if (data.type == ARG_CHARPTR || data.type == ARG_POINTER) {
        bytes = static_cast<const char*>(data.value.ptr);
        if (!length) return false;
        n = given;
    } else {
        return false;
    }
    if (n == -1 && bytes) n = static_cast<int64_t>(std::strlen(bytes));
    // Fails on a negative length other than -1, or on a null pointer with bytes to cover; a null
    // pointer with length 0 passes.
    return n >= 0 && (bytes || n == 0);
}

void add(ObjectModel& model, ObjectClass& cls, uint32_t id, const char* name,
         int32_t (*fn)(const std::string& where, StreamState& s, ArgList args)) {
    std::string where = "stream " + std::string(name) + " (" + std::to_string(id) + ")";
    // where is built once and copied into the handler. model is captured by reference and owns the
    // class, so it outlives the handler.
    cls.add_message(id, name, [&model, where, fn](HostObject* self, ArgList args) {
        // dynamic_cast gives null for an object whose state is not a StreamState.
        auto* s = model.state<StreamState>(self);
        if (!s) {
            object_error(where + ": the object is not a stream.");
            return OBJ_BAD_ARGUMENT;
        }
        return fn(where, *s, args);
    });
}

int32_t fail(const std::string& where, const std::string& what, int32_t status = OBJ_BAD_ARGUMENT) {
    object_error(where + ": " + what);
    return status;
}

int32_t open_stream(const std::string& where, StreamState& s, ArgList args) {
    // A negative status from check_tags is returned unchanged.
    if (int32_t t = check_tags(args, {0}, where); t < 0) return t;
    MsgArg* mode = find_arg(args, 0);
    if (!mode || mode->type != ARG_CHAR || (mode->value.ch != 'O' && mode->value.ch != 'I'))
        return fail(where, "give the mode as ARG_CHAR 'O' (write) or 'I' (read).");
    // The mode argument is checked before the stream's state, so a bad mode reports a bad argument
    // even on an open stream.
    if (s.mode != Mode::Closed) return fail(where, "the stream is already open; close it first.", OBJ_WRONG_STATE);
    return s.open(mode->value.ch == 'O' ? Mode::Writing : Mode::Reading);
}

int32_t write_text(const std::string& where, StreamState& s, ArgList args) {
    if (int32_t t = check_tags(args, {TAG_DATA, TAG_DATA_LENGTH}, where); t < 0) return t;
    MsgArg* data = find_arg(args, TAG_DATA);
    const char* bytes = nullptr;
    int64_t n = 0;
    if (!data || !data_and_length(*data, find_arg(args, TAG_DATA_LENGTH), bytes, n))
        return fail(where, "give the text as argument 504 (ARG_CHARPTR or ARG_POINTER with its length as "
                           "argument 937, or ARG_TEXT); a length must not be negative.");
    if (s.mode != Mode::Writing)
        return fail(where, "the stream is not open for writing; open it with 'O' first.", OBJ_WRONG_STATE);
    // data_and_length succeeds only with n at least 0, so the cast keeps the value.
    return s.write(bytes, static_cast<size_t>(n));
}

int32_t read_text(const std::string& where, StreamState& s, ArgList args) {
    if (int32_t t = check_tags(args, {TAG_DATA, TAG_DATA_LENGTH, TAG_BYTES_READ}, where); t < 0) return t;
    MsgArg* data = find_arg(args, TAG_DATA);
    MsgArg* out = find_arg(args, TAG_BYTES_READ);
    const char* buffer = nullptr;
    int64_t size = 0;
    if (!data || !data_and_length(*data, find_arg(args, TAG_DATA_LENGTH), buffer, size))
        return fail(where, "give the buffer as argument 504 (ARG_POINTER, ARG_CHARPTR or ARG_TEXT) and its size "
                           "as argument 937.");
    if (s.mode != Mode::Reading)
        return fail(where, "the stream is not open for reading; open it with 'I' first.", OBJ_WRONG_STATE);
    size_t got = 0;
    // The buffer comes back const from data_and_length, but it is the caller's buffer and is
    // written here.
    int32_t status = s.read(const_cast<char*>(buffer), static_cast<size_t>(size), got);
    // The count is written even when the read failed. A count argument of the wrong type replaces
    // the read's status with its own error.
    if (out && !ArgValue::integer(static_cast<int64_t>(got)).write_to(*out))
        return fail(where, "read the byte count (argument 939) as ARG_INT, ARG_LENGTH or ARG_DOUBLE.");
    return status;
}

int32_t close_stream(const std::string& where, StreamState& s, ArgList args) {
    if (int32_t t = check_tags(args, {}, where); t < 0) return t;
    // Closing a closed stream is a wrong-state error, so FileStream::close never sees a null file
    // through this message.
    if (s.mode == Mode::Closed) return fail(where, "the stream is not open.", OBJ_WRONG_STATE);
    return s.close();
}

}  // namespace

void install_streams(ObjectModel& model) {
    // The base class holds the four messages in four buckets; the three concrete classes define no
    // messages of their own, so they get one bucket each.
    ObjectClass& base = model.define_class("stream", nullptr, 4);
    ObjectClass& memory = model.define_class("\"ruv\".\"stream_memory\"", &base, 1);
    ObjectClass& file = model.define_class("\"ruv\".\"stream_flatfile\"", &base, 1);
    ObjectClass& strings = model.define_class("\"ruv\".\"string_manager\"", nullptr, 1);

    add(model, base, MSG_OPEN_STREAM, "open_stream", &open_stream);
    add(model, base, MSG_WRITE_TEXT, "write_text", &write_text);
    add(model, base, MSG_READ_TEXT, "read_text", &read_text);
    add(model, base, MSG_CLOSE_STREAM, "close_stream", &close_stream);
    base.add_getter(PROP_STREAM_SIZE, "stream_size", [&model](HostObject* self, MsgArg& arg) {
        auto* s = model.state<StreamState>(self);
        if (!s) return OBJ_BAD_ARGUMENT;
        if (arg.type != ARG_DOUBLE && arg.type != ARG_INT && arg.type != ARG_LENGTH) {
            object_error("stream stream_size (381): read it as ARG_DOUBLE, ARG_INT or ARG_LENGTH.");
            return OBJ_BAD_ARGUMENT;
        }
        uint64_t n = s->size();
        // The integer types receive the size in value.i32.
        if (arg.type == ARG_DOUBLE) arg.value.f64 = static_cast<double>(n);
        else arg.value.i32 = static_cast<int32_t>(n);
        return 0;
    });

    // A memory stream takes no extra arguments.
    model.register_class("ruv", "stream_memory", [&model, &memory](ArgList extras, HostObject** out) -> int32_t {
        if (int32_t t = check_tags(extras, {}, "create_object " + memory.label()); t < 0) return t;
        *out = model.new_object(memory, std::make_unique<MemoryStream>());
        return *out ? 0 : OBJ_NO_MEMORY;
    });
    model.register_class("ruv", "stream_flatfile", [&model, &file](ArgList extras, HostObject** out) -> int32_t {
        const std::string where = "create_object " + file.label();
        if (int32_t t = check_tags(extras, {TAG_NAME}, where); t < 0) return t;
        MsgArg* name = find_arg(extras, TAG_NAME);
        std::string_view path;
        if (!name || !text_of(*name, path))
            return fail(where, "give the file's path as argument 138 (ARG_TEXT, ARG_STRING or ARG_CHARPTR).");
        // An empty path gets its own message, separate from a missing or non-text argument.
        if (path.empty()) {
            object_error("The file name is empty, so no file can be written. Give the file a name, such as "
                         "TMPLOUT=\"tervo.tmpl\".");
            return OBJ_BAD_ARGUMENT;
        }
        // The path later reaches C calls as a NUL-terminated string, where an embedded NUL would
        // shorten it, so such a path is refused here.
        if (path.find('\0') != std::string_view::npos)
            return fail(where, "the file's path must not hold a NUL character.");
        *out = model.new_object(file, std::make_unique<FileStream>(std::string(path)));
        return *out ? 0 : OBJ_NO_MEMORY;
    });
    // The string manager object gets a plain ObjectState and answers no messages.
    model.register_class("ruv", "string_manager", [&model, &strings](ArgList extras, HostObject** out) -> int32_t {
        if (int32_t t = check_tags(extras, {}, "create_object " + strings.label()); t < 0) return t;
        *out = model.new_object(strings, std::make_unique<ObjectState>());
        return *out ? 0 : OBJ_NO_MEMORY;
    });
}

}  // namespace mh
