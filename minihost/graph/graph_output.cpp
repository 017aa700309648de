#include "graph/graph_output.h"

#include "graph/column_check.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/host.h"
#include "core/operations.h"
#include "core/options.h"
#include "core/text.h"
#include "data/data_library.h"
#include "data_records.h"

namespace mh {

namespace {

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// What the renderer must read of a data set: its name (LIBRARY.MEMBER) or
// its file, and what selects its rows.
std::string dataset_fields(Host& host, const void* handle) {
    DataSetReference ref;
    if (!dataset_reference(host, handle, ref)) return "\"data_set\": \"\"";
    std::string out;
    auto field = [&](const char* key, const std::string& value) {
        out += (out.empty() ? "\"" : ", \"") + std::string(key) + "\": " + value;
    };
    if (!ref.name.empty()) field("data_set", json_string(ref.name));
    if (!ref.path.empty()) field("path", json_string(ref.path));
    if (!ref.where.empty()) field("where", json_string(ref.where));
    if (!ref.step_where.empty()) field("step_where", json_string(ref.step_where));
    if (ref.obs >= 0) field("obs", std::to_string(ref.obs));
    return out;
}

}  // namespace

OutputSettings::OutputSettings(Host& host) : host_(host) {
    record_.graphics.format_text = format_;
    sync_format();
}

void OutputSettings::sync_format() {
    const std::string* v = host_.service<Options>().get("IMAGEFMT");
    std::string option = v ? *v : "PNG";
    if (option == last_option_) return;
    last_option_ = option;
    std::string f = upper_text(option).substr(0, sizeof format_ - 1);
    std::memset(format_, 0, sizeof format_);
    std::memcpy(format_, f.data(), f.size());
    record_.graphics.format_length = static_cast<int64_t>(f.size());
}

void* OutputSettings::record() {
    sync_format();
    return &record_;
}

std::string OutputSettings::image_format() {
    int64_t n = record_.graphics.format_length;
    if (n < 0) n = 0;
    if (n > static_cast<int64_t>(sizeof format_)) n = sizeof format_;
    return std::string(format_, static_cast<size_t>(n));
}

int32_t OutputSettings::render_check_word() { return record_.graphics.render_check_word; }

std::vector<std::pair<int32_t, int32_t>> OutputSettings::sizes() {
    // The OPTIONS statement lets only sizes within their bounds through.
    std::vector<std::pair<int32_t, int32_t>> out;
    const std::string* v = host_.service<Options>().get("GRAPHSIZE");
    if (!v || !graph_sizes(*v, out)) out.assign(1, {640, 480});
    return out;
}

void* OutputSettings::make_output_list() {
    auto s = sizes();
    // The header, its items, then one description per item, in one block.
    size_t items = sizeof(OutputList) + sizeof(OutputListItem) * s.size();
    auto block = std::make_unique<std::vector<unsigned char>>(items + sizeof(OutputDescription) * s.size(), 0);
    auto* list = reinterpret_cast<OutputList*>(block->data());
    auto* descriptions = reinterpret_cast<OutputDescription*>(block->data() + items);
    list->count = static_cast<int64_t>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        descriptions[i].height = s[i].second;
        descriptions[i].width = s[i].first;
        output_list_items(list)[i].description = &descriptions[i];
    }
    lists_.push_back(std::move(block));
    return list;
}

bool OutputSettings::free_output_list(void* list) {
    for (auto it = lists_.begin(); it != lists_.end(); ++it)
        if ((*it)->data() == list) {
            lists_.erase(it);
            return true;
        }
    return false;
}

int32_t render_graph_request(Host& host, const GraphRequest& request) {
    check_template_columns(host, request);
    OutputSettings& settings = host.service<OutputSettings>();
    // The request is described whole before either file is written, so that
    // memory that runs out on the way leaves no graph half-written.
    const int k = settings.rendered + 1;
    std::filesystem::path dir(host.settings().out_dir);
    std::filesystem::path tmpl = dir / ("tervo-" + std::to_string(k) + ".tmpl");
    std::filesystem::path json = dir / ("tervo-" + std::to_string(k) + ".json");
    std::ostringstream j;
    j << "{\n  \"name\": " << json_string(request.name) << ",\n  \"description\": "
      << json_string(request.description) << ",\n  \"template\": " << json_string(tmpl.filename().string())
      << ",\n  \"dynamics\": [";
    for (size_t i = 0; i < request.dynamics.size(); ++i)
        j << (i ? ",\n    " : "\n    ") << "{\"name\": " << json_string(request.dynamics[i].first)
          << ", \"value\": " << json_string(request.dynamics[i].second) << "}";
    j << (request.dynamics.empty() ? "]" : "\n  ]") << ",\n  \"map_data\": "
      << (request.map_data ? "{" + dataset_fields(host, request.map_data) + "}" : "null")
      << ",\n  \"data_sources\": [";
    for (size_t i = 0; i < request.sources.size(); ++i) {
        const GraphSource& s = request.sources[i];
        j << (i ? ",\n    " : "\n    ") << "{\"name\": " << json_string(s.name)
          << ", " << dataset_fields(host, s.handle) << ", \"columns\": [";
        for (size_t c = 0; c < s.columns.size(); ++c) j << (c ? ", " : "") << json_string(s.columns[c]);
        j << "]}";
    }
    j << (request.sources.empty() ? "]" : "\n  ]") << ",\n  \"output\": {\"format\": "
      << json_string(settings.image_format()) << ", \"sizes\": [";
    auto sizes = settings.sizes();
    for (size_t i = 0; i < sizes.size(); ++i)
        j << (i ? ", " : "") << "[" << sizes[i].first << ", " << sizes[i].second << "]";
    j << "]}\n}\n";
    const std::string description = j.str();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    settings.rendered = k;
    {
        std::ofstream out(tmpl, std::ios::binary | std::ios::trunc);
        out << request.template_text;
        if (!out) {
            host.log().line("ERROR: The renderer cannot write " + tmpl.string() + ".");
            return -1;
        }
    }
    std::ofstream out(json, std::ios::binary | std::ios::trunc);
    out << description;
    if (!out) {
        host.log().line("ERROR: The renderer cannot write " + json.string() + ".");
        return -1;
    }
    host.log().line("NOTE: Graph " + std::to_string(k) + " was written to " + tmpl.string() + ".");
    return 0;
}

}  // namespace mh

extern "C" void* mh_get_output_settings(int32_t) { return mh::Host::current().service<mh::OutputSettings>().record(); }

extern "C" int32_t mh_release_named_output(const char* name, int64_t length) {
    if (!name || length < 0) return -1;
    mh::Host::current().service<mh::OutputSettings>().released_outputs.emplace_back(name, static_cast<size_t>(length));
    return 0;
}
