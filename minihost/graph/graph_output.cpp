#include "graph/graph_output.h"

#include "graph/column_check.h"
#include "graph/json_text.h"
#include "graph/template_compiler.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include "core/file_writer.h"
#include "core/host.h"
#include "core/operations.h"
#include "core/options.h"
#include "core/protected_files.h"
#include "core/text.h"
#include "data/data_library.h"
#include "picture/picture.h"
#include "picture/placed_items.h"
#include "data_records.h"

namespace mh {

namespace {

// Every text of a request passes here; the first one that is not UTF-8 is
// kept, to name it in the log.
struct JsonTexts {
    std::string operator()(const std::string& text) {
        bool replaced = false;
        std::string literal = json_string(text, replaced);
        if (replaced && ++lossy == 1) first_lossy = text;
        return literal;
    }
    int lossy = 0;
    std::string first_lossy;
};

// What the renderer must read of a data set: its name (LIBRARY.MEMBER) or
// its file, and what selects its rows.
std::string dataset_fields(Host& host, const void* handle, JsonTexts& quoted) {
    DataSetReference ref;
    if (!dataset_reference(host, handle, ref)) return "\"data_set\": \"\"";
    std::string out;
    auto field = [&](const char* key, const std::string& value) {
        out += (out.empty() ? "\"" : ", \"") + std::string(key) + "\": " + value;
    };
    if (!ref.name.empty()) field("data_set", quoted(ref.name));
    if (!ref.path.empty()) field("path", quoted(ref.path));
    if (!ref.where.empty()) field("where", quoted(ref.where));
    if (!ref.step_where.empty()) field("step_where", quoted(ref.step_where));
    if (ref.obs >= 0) field("obs", std::to_string(ref.obs));
    return out;
}

// What the graph file `name` of the output folder is: "tervo-K.tmpl",
// "tervo-K.json" or "tervo-K.png", K as the renderer counts (no leading
// zero), else "".
std::string graph_file_what(const std::string& name) {
    const std::string head = "tervo-";
    if (name.compare(0, head.size(), head) != 0) return "";
    size_t dot = name.find('.', head.size());
    if (dot == std::string::npos || dot == head.size() || name[head.size()] == '0') return "";
    std::string k = name.substr(head.size(), dot - head.size()), ext = name.substr(dot);
    const char* what = ext == ".tmpl" ? "template" : ext == ".json" ? "request" : ext == ".png" ? "picture" : nullptr;
    if (k.find_first_not_of("0123456789") != std::string::npos || !what) return "";
    return "the file that the renderer writes graph " + k + "'s " + what + " to";
}

// Why the output folder cannot be made: the part of its path that is a
// file, not a folder, or else the operating system's reason.
std::string folder_failure(const std::filesystem::path& dir, const std::error_code& ec) {
    std::filesystem::path part;
    for (const std::filesystem::path& name : dir) {
        part /= name;
        std::error_code e;
        if (std::filesystem::exists(part, e) && !std::filesystem::is_directory(part, e))
            return part.string() + " is not a folder";
    }
    return ec.message();
}

// Takes back a file of a graph that could not be written whole; a link is
// left to what it names.
void remove_written(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) std::filesystem::remove(path, ec);
}

// What graph K's picture is drawn from: the template's statements and the
// request's data and output settings.
PictureRequest picture_request(Host& host, const GraphRequest& request, int k) {
    PictureRequest p;
    p.number = k;
    CompiledTemplate compiled;
    std::string why;
    if (compile_template_text(request.template_text, compiled, why))
        for (const TemplateStatement& st : compiled.statements) p.statements.push_back(st.text);
    p.dynamics = request.dynamics;
    p.data.map_data = request.map_data;
    for (const GraphSource& s : request.sources) p.data.sources.emplace_back(s.name, s.handle);
    OutputSettings& settings = host.service<OutputSettings>();
    p.format = settings.image_format();
    p.sizes = settings.sizes();
    return p;
}

}  // namespace

void protect_graph_files(Host& host) {
    // Every K: a graph written before keeps its files, and one written
    // later in the run would replace what was written there.
    // The renderer itself writes them, each of its own kind.
    host.service<ProtectedFiles>().add_name_rule(
        [&host](const FileIdentity& folder, const std::string& name, OwnFileKind writer) {
            FileIdentity out;
            if (!identity_of_path(host.settings().out_dir, out) || !(out == folder)) return std::string();
            if ((writer == OwnFileKind::GraphTemplate && name.ends_with(".tmpl")) ||
                (writer == OwnFileKind::GraphRequest && name.ends_with(".json")) ||
                (writer == OwnFileKind::Picture && name.ends_with(".png")))
                return std::string();
            return graph_file_what(name);
        });
}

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
    int k = settings.rendered + 1;
    std::filesystem::path dir(host.settings().out_dir);
    std::filesystem::path tmpl = dir / ("tervo-" + std::to_string(k) + ".tmpl");
    std::filesystem::path json = dir / ("tervo-" + std::to_string(k) + ".json");
    JsonTexts quoted;
    std::ostringstream j;
    j << "{\n  \"name\": " << quoted(request.name) << ",\n  \"description\": "
      << quoted(request.description) << ",\n  \"template\": " << quoted(tmpl.filename().string())
      << ",\n  \"dynamics\": [";
    for (size_t i = 0; i < request.dynamics.size(); ++i)
        j << (i ? ",\n    " : "\n    ") << "{\"name\": " << quoted(request.dynamics[i].first)
          << ", \"value\": " << quoted(request.dynamics[i].second) << "}";
    j << (request.dynamics.empty() ? "]" : "\n  ]") << ",\n  \"map_data\": "
      << (request.map_data ? "{" + dataset_fields(host, request.map_data, quoted) + "}" : "null")
      << ",\n  \"data_sources\": [";
    for (size_t i = 0; i < request.sources.size(); ++i) {
        const GraphSource& s = request.sources[i];
        j << (i ? ",\n    " : "\n    ") << "{\"name\": " << quoted(s.name)
          << ", " << dataset_fields(host, s.handle, quoted) << ", \"columns\": [";
        for (size_t c = 0; c < s.columns.size(); ++c) j << (c ? ", " : "") << quoted(s.columns[c]);
        j << "]}";
    }
    j << (request.sources.empty() ? "]" : "\n  ]") << ",\n  \"output\": {\"format\": "
      << quoted(settings.image_format()) << ", \"sizes\": [";
    auto sizes = settings.sizes();
    for (size_t i = 0; i < sizes.size(); ++i)
        j << (i ? ", " : "") << "[" << sizes[i].first << ", " << sizes[i].second << "]";
    j << "]}\n}\n";

    // Both files or neither: a graph without its request is no graph.
    std::string why;
    bool refused = false;
    std::filesystem::path failed = tmpl;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        why = folder_failure(dir, ec);
    } else if (write_whole_file(host, tmpl.string(), OwnFileKind::GraphTemplate, request.template_text, why,
                                refused) &&
               !write_whole_file(host, json.string(), OwnFileKind::GraphRequest, j.str(), why, refused)) {
        failed = json;
        remove_written(tmpl);
    }
    if (!why.empty()) {
        host.log().line("ERROR: The renderer cannot write " + failed.string() + ": " + why +
                        (refused ? ". minihost writes a graph's files only over files it wrote itself; move that "
                                   "file away, or give --out another folder."
                                 : ". Give --out a folder that minihost can write."));
        return OUTPUT_NOT_WRITTEN;
    }
    settings.rendered = k;
    settings.descriptions.push_back(request.description);
    // Also under another name (a hard link) they are the graph's.
    for (const std::filesystem::path& written : {tmpl, json})
        host.service<ProtectedFiles>().add_file(written.string(), graph_file_what(written.filename().string()));
    if (quoted.lossy)
        host.log().line("WARNING: The graph request " + json.string() + " holds " + std::to_string(quoted.lossy) +
                        " text(s) that are not UTF-8, the first \"" + quoted.first_lossy +
                        "\"; each byte of them that is not UTF-8 is written as U+FFFD.");
    host.log().line("NOTE: Graph " + std::to_string(k) + " was written to " + tmpl.string() + ".");
    draw_graph_picture(host, picture_request(host, request, k));
    // A picture written is the graph's too, also under another name.
    const std::vector<DrawnGraph>& drawn = host.service<DrawnGraphs>().graphs;
    if (!drawn.empty() && drawn.back().number == k && !drawn.back().picture.empty()) {
        std::filesystem::path png = dir / drawn.back().picture;
        host.service<ProtectedFiles>().add_file(png.string(), graph_file_what(png.filename().string()));
    }
    return 0;
}

}  // namespace mh

extern "C" void* mh_get_output_settings(int32_t) { return mh::Host::current().service<mh::OutputSettings>().record(); }

extern "C" int32_t mh_release_named_output(const char* name, int64_t length) {
    if (!name || length < 0) return -1;
    mh::Host::current().service<mh::OutputSettings>().released_outputs.emplace_back(name, static_cast<size_t>(length));
    return 0;
}
