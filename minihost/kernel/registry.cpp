/*
 * Turns the text of a registry file into a tree of keys by upper-cased path and serves it to the
 * module through open, read and close handles. The host's tree is read by the first open, from the
 * file named in the settings. The static parse, read_file and colors_not_used also let the command
 * line check the same file beforehand. A handle from open is an OpenKey that keys_ owns and that
 * stays valid until close.
 */
#include "kernel/registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/host.h"
#include "core/operations.h"
#include "core/text.h"
#include "kernel/named_items.h"

namespace mh {

namespace {

constexpr char COLOR_KEY[] = "COLORNAMES";
constexpr char ACTIVE_VALUE[] = "ACTIVE";

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Registry::Registry(Host& host) : host_(host) {}

bool Registry::parse(const std::string& text, Tree& out, std::string& error) {
    Tree tree;
    std::istringstream in(text);
    std::string raw;
    int lineno = 0;
    // Blank and comment lines are counted too, so the message names the file's own line number.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineno) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++lineno;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        // The last "=" splits the line, so in "a/b=c=FF0000" the name part is "a/b=c" and the
        // color is FF0000.
        size_t eq = line.rfind('=');
        if (eq == std::string::npos) return fail("a line is ACTIVE=set or set/Name=RRGGBB, and this one has no \"=\"");
        std::string left = trim(line.substr(0, eq)), right = trim(line.substr(eq + 1));
        // ACTIVE is recognized in any case, and a later ACTIVE line replaces an earlier one.
        if (upper_text(left) == ACTIVE_VALUE) {
            if (right.empty()) return fail("ACTIVE= needs the name of a set");
            tree[COLOR_KEY].values[ACTIVE_VALUE] = Value{REGISTRY_TEXT, std::vector<uint8_t>(right.begin(), right.end())};
            continue;
        }
        size_t slash = left.find('/');
        if (slash == std::string::npos)
            return fail("\"" + left + "\" is neither ACTIVE nor set/Name");
        // Only the first "/" separates set from name, so a name may itself contain a "/".
        std::string set = trim(left.substr(0, slash)), name = trim(left.substr(slash + 1));
        if (set.empty() || name.empty()) return fail("set/Name needs both a set and a color name");
        if (right.size() != 6 || std::any_of(right.begin(), right.end(), [](char c) { return hex_value(c) < 0; }))
            return fail("the color " + name + " needs six hexadecimal digits RRGGBB, not \"" + right + "\"");
        std::vector<uint8_t> rgb;
        // Each pair of digits makes one byte: "1A2B3C" gives 26, 43 and 60.
        for (int i = 0; i < 3; ++i) rgb.push_back(static_cast<uint8_t>(hex_value(right[2 * i]) * 16 + hex_value(right[2 * i + 1])));
        // The parent key is created even without an ACTIVE line, so the module can still open
        // COLORNAMES and then its sets.
        tree[COLOR_KEY];
        tree[std::string(COLOR_KEY) + "/" + upper_text(set)].values[upper_text(name)] = Value{REGISTRY_BINARY, rgb};
    }
    // out is replaced only on success; on any error it keeps its earlier contents.
    out = std::move(tree);
    return true;
}

bool Registry::read_file(const std::string& path, Tree& out, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "it is a folder, not a file";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    std::stringstream text;
    if (f) text << f.rdbuf();
    if (!f || f.bad()) {
        error = "it cannot be read";
        return false;
    }
    return parse(text.str(), out, error);
}

std::string Registry::colors_not_used(const Tree& tree) {
    const std::string prefix = std::string(COLOR_KEY) + "/";
    std::string sets;
    // Sets holding at least one color are listed in map order and upper-cased, as "DARK, LIGHT",
    // for the hints below.
    for (const auto& [path, key] : tree)
        if (path.compare(0, prefix.size(), prefix) == 0 && !key.values.empty())
            sets += (sets.empty() ? "" : ", ") + path.substr(prefix.size());
    if (sets.empty()) return "";
    auto colors = tree.find(COLOR_KEY);
    const Value* active = nullptr;
    if (colors != tree.end()) {
        auto it = colors->second.values.find(ACTIVE_VALUE);
        if (it != colors->second.values.end()) active = &it->second;
    }
    if (!active)
        return "has no ACTIVE= line, so no set is active and its colors are not used. Add a line ACTIVE=set that "
               "names one of its sets (" + sets + ")";
    std::string name(active->bytes.begin(), active->bytes.end());
    auto set = tree.find(prefix + upper_text(name));
    // The active name is matched without regard to case: ACTIVE=dark selects COLORNAMES/DARK.
    if (set != tree.end() && !set->second.values.empty()) return "";
    return "makes " + name + " the active set, which holds no colors, so its colors are not used. Name one of its "
           "sets (" + sets + ") in ACTIVE=";
}

void Registry::load() {
    if (loaded_) return;
    // The flag is set before reading, so a missing or broken file is logged once and never
    // retried. tree_ then stays empty, and every open finds nothing.
    loaded_ = true;
    const std::string& path = host_.settings().registry_file;
    if (path.empty()) return;
    std::string error;
    if (read_file(path, tree_, error)) return;
    host_.log().line("ERROR: The registry file " + path + " is not used: " + error + ".");
}

int32_t Registry::open(void* parent, const char* name, int64_t length, void** key) {
    ++calls_;
    load();
    if (key) *key = nullptr;
    if (!name || length < 0 || !key) return HOST_BAD_ARGUMENT;
    std::string prefix;
    if (parent) {
        auto* p = static_cast<OpenKey*>(parent);
        if (!open_.count(p)) return HOST_BAD_ARGUMENT;
        prefix = p->path + "/";
    }
    std::string part(name, static_cast<size_t>(length));
    // Each call opens one path part. "colornames" with no parent gives COLORNAMES, and "dark"
    // under it gives COLORNAMES/DARK. A part containing "/" is never found.
    if (part.empty() || part.find('/') != std::string::npos) return HOST_ITEM_ABSENT;
    std::string path = prefix + upper_text(part);
    if (!tree_.count(path)) return HOST_ITEM_ABSENT;
    // keys_ owns the record, and open_ tells live handles from closed ones.
    keys_.push_back(std::make_unique<OpenKey>(OpenKey{path}));
    open_.insert(keys_.back().get());
    *key = keys_.back().get();
    return 0;
}

int32_t Registry::read(void* key, const char* name, int64_t length, int32_t* type, void* buffer, int64_t* size) {
    ++calls_;
    auto* k = static_cast<OpenKey*>(key);
    if (!k || !open_.count(k) || !name || length < 0 || !type || !buffer || !size || *size < 0) return HOST_BAD_ARGUMENT;
    const Key& node = tree_.at(k->path);
    auto it = node.values.find(upper_text(std::string(name, static_cast<size_t>(length))));
    if (it == node.values.end()) return HOST_ITEM_ABSENT;
    const Value& v = it->second;
    // *size is the capacity on entry and the byte count on success. Too small a buffer gives
    // HOST_NO_ROOM with nothing written, so a 3-byte color read with *size 2 fails.
    if (static_cast<int64_t>(v.bytes.size()) > *size) return HOST_NO_ROOM;
    std::memcpy(buffer, v.bytes.data(), v.bytes.size());
    *type = v.type;
    *size = static_cast<int64_t>(v.bytes.size());
    return 0;
}

int32_t Registry::close(void* key) {
    auto* k = static_cast<OpenKey*>(key);
    // A second close of the same handle finds it gone and gives HOST_BAD_ARGUMENT. After close,
    // the handle's memory is freed.
    if (!open_.erase(k)) return HOST_BAD_ARGUMENT;
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [k](const auto& p) { return p.get() == k; }), keys_.end());
    return 0;
}

}  // namespace mh

using mh::Host;
using mh::Registry;

extern "C" int32_t mh_open_registry_key(KernelObject*, void* parent, const char* name, int64_t length, void** key) {
    return Host::current().service<Registry>().open(parent, name, length, key);
}

extern "C" int32_t mh_read_registry_value(KernelObject*, void* key, const char* name, int64_t length, int32_t* type,
                                          void* buffer, int64_t* size, int32_t, int32_t) {
    return Host::current().service<Registry>().read(key, name, length, type, buffer, size);
}

extern "C" int32_t mh_close_registry_key(KernelObject*, void* key) {
    return Host::current().service<Registry>().close(key);
}
