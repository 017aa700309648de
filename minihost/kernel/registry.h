// The host registry: keys holding values and further keys. minihost fills
// it from the --registry file, a text file of lines
//
//     ACTIVE=set          the active set of user colors
//     set/Name=RRGGBB     a user color of a set, six hexadecimal digits
//
// (blank lines and lines beginning with "#" are skipped). They become the
// key COLORNAMES with the text value ACTIVE and one key per set holding
// one 3-byte binary value per color. Key and value names are matched
// without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mh {

class Host;

class Registry {
public:
    struct Value {
        int32_t type;                  // REGISTRY_TYPE
        std::vector<uint8_t> bytes;
    };
    struct Key {
        std::map<std::string, Value> values;   // by upper-cased name
    };
    using Tree = std::map<std::string, Key>;   // by upper-cased path, parts joined by "/"

    explicit Registry(Host& host);

    int32_t open(void* parent, const char* name, int64_t length, void** key);
    int32_t read(void* key, const char* name, int64_t length, int32_t* type, void* buffer, int64_t* size);
    int32_t close(void* key);

    // Every open and read counts, so a test can tell that none happened.
    long calls() const { return calls_; }
    size_t open_keys() const { return open_.size(); }

    // Reads registry-file text; false with the line and the reason on error.
    static bool parse(const std::string& text, Tree& out, std::string& error);
    // Reads and parses a registry file; false with the reason on error.
    static bool read_file(const std::string& path, Tree& out, std::string& error);
    // Why the colors of a registry that holds some would not be used (no
    // set is active, or the active one holds none); "" when they are.
    static std::string colors_not_used(const Tree& tree);

private:
    struct OpenKey {
        std::string path;
    };
    void load();

    Host& host_;
    bool loaded_ = false;
    Tree tree_;
    std::set<OpenKey*> open_;
    std::vector<std::unique_ptr<OpenKey>> keys_;
    long calls_ = 0;
};

}  // namespace mh
