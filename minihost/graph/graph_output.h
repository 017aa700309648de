// What minihost's renderer writes, and the output settings it renders with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output_records.h"

namespace mh {

class Host;

struct GraphSource {
    std::string name;                  // the data object's name (PLOTDATA, RESPONSEDATA)
    void* handle = nullptr;            // the bound data set
    std::vector<std::string> columns;  // bound columns, in the order they were added
};

struct GraphRequest {
    std::string name, description, template_text;
    std::vector<std::pair<std::string, std::string>> dynamics;
    void* map_data = nullptr;
    std::vector<GraphSource> sources;
};

// Writes tervo-K.tmpl (the template, byte for byte) and tervo-K.json (the
// request) into the output folder, K counting the graphs of the program
// from 1. 0, or a negative status when a file cannot be written.
int32_t render_graph_request(Host& host, const GraphRequest& request);
// The host's file writes never make or change tervo-K.tmpl or tervo-K.json
// of the output folder, for any K, nor a graph file written so far under
// any other name.
void protect_graph_files(Host& host);

// The host's output settings: the image format (the IMAGEFMT option) and
// the render check word, in the record layout the module reads, and the
// output sizes (GRAPHSIZE: one or more WIDTHxHEIGHT).
class OutputSettings {
public:
    explicit OutputSettings(Host& host);
    void* record();   // what get_output_settings(0) returns
    std::string image_format();
    int32_t render_check_word();
    std::vector<std::pair<int32_t, int32_t>> sizes();   // (width, height)
    void* make_output_list();
    bool free_output_list(void* list);
    std::vector<std::string> released_outputs;          // release_named_output names, in order
    std::vector<int32_t> manager_flags_at_release;      // each manager's run flag when it was released
    int rendered = 0;                                   // graphs rendered so far
    std::vector<std::string> descriptions;              // of each graph rendered, graph K at K - 1

private:
    void sync_format();
    Host& host_;
    OutputSettingsRecord record_{};
    char format_[64] = {};
    std::string last_option_;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> lists_;
};

}  // namespace mh
