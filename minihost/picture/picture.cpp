/*
 * Turns one graph request into a PNG file and a DrawnGraph record. draw_graph_picture picks the
 * size and logs once-per-step notes through PictureNotes. It then compiles the statements into a
 * GraphDescription and lays out titles, map and legends into one Scene, in that order. It renders
 * and marks the PNG, then writes it. Each return path appends one DrawnGraph to the host's
 * DrawnGraphs service, so the results page keeps an entry per request even when no picture exists.
 */
#include "picture/picture.h"

#include <filesystem>
#include <exception>
#include <new>
#include <set>

#include "core/file_writer.h"
#include "core/host.h"
#include "core/text.h"
#include "picture/drawing.h"
#include "picture/graph_description.h"
#include "picture/legend_layout.h"
#include "picture/placed_items.h"
#include "picture/png_mark.h"
#include "picture/title_layout.h"

namespace mh {

namespace {

// What the log has said of the pictures in the running step: a NOTE or
// WARNING of one kind is given once a step.
class PictureNotes {
public:
    // Clearing the set at each step's end is what lets first() answer true again for the same kind
    // in a later step.
    explicit PictureNotes(Host& host) {
        host.add_step_end_hook([this] { said_.clear(); });
    }
    // True only when the kind was not yet said in this step; the insert also records it, so asking
    // is itself the act of saying.
    bool first(const std::string& kind) { return said_.insert(kind).second; }

private:
    std::set<std::string> said_;
};

// Puts a comma every three digits from the right: 20000 gives i=2 and "20,000"; 1234567 gets
// commas at 4 then 1, giving "1,234,567".
std::string thousands(int n) {
    std::string s = std::to_string(n);
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
    return s;
}

}  // namespace

bool draw_graph_picture(Host& host, const PictureRequest& request) {
    DrawnGraphs& drawn = host.service<DrawnGraphs>();
    DrawnGraph graph;
    graph.number = request.number;
    // Only the first requested size is drawn; with none, 640x480.
    const std::pair<int32_t, int32_t> size = request.sizes.empty() ? std::pair<int32_t, int32_t>{640, 480}
                                                                   : request.sizes.front();
    graph.width = size.first;
    graph.height = size.second;
    const std::string k = std::to_string(request.number);
    // With pictures turned off the graph is still recorded, with an empty picture name and no
    // items, and this counts as success.
    if (!host.settings().picture) {
        drawn.graphs.push_back(std::move(graph));
        return true;
    }
    // Each failure records a fresh DrawnGraph with no picture and no items, so any items placed
    // before the failure are dropped.
    auto error = [&](const std::string& why) {
        host.log().line("ERROR: The picture of graph " + k + " cannot be drawn: " + why +
                        " Its template and request are written.");
        drawn.graphs.push_back(DrawnGraph{graph.number, "", graph.width, graph.height, {}});
        return false;
    };
    if (size.first < 1 || size.second < 1 || size.first > kMaxPictureSide || size.second > kMaxPictureSide)
        return error("its size " + std::to_string(size.first) + "x" + std::to_string(size.second) +
                     " is beyond " + thousands(kMaxPictureSide) + " pixels a side. Give GRAPHSIZE= a smaller size.");
    PictureNotes& notes = host.service<PictureNotes>();
    const std::string format = upper_text(request.format);
    // An empty format means PNG; any other is noted once per step for each distinct upper-cased
    // format, and drawing goes on as PNG.
    if (!format.empty() && format != "PNG" && notes.first("format " + format))
        host.log().line("NOTE: The request asks for " + request.format + "; minihost draws PNG only, so graph " + k +
                        " is drawn as PNG.");

    // The name depends only on K, so drawing the same graph number again targets the same file.
    const std::filesystem::path path =
        std::filesystem::path(host.settings().out_dir) / ("tervo-" + k + ".png");
    std::string png, why;
    try {
        GraphDescription description = describe_graph(request.statements, size, request.dynamics);
        // Keyed by the text itself, so a thing already noted for another graph in this step is not
        // noted again.
        for (const std::string& what : description.not_shown)
            if (notes.first(what))
                host.log().line("NOTE: The picture of graph " + k + " does not show " + what +
                                ", which the template holds.");
        // The "colour " prefix keeps these keys apart from a not_shown text of the same words.
        for (const std::string& color : description.unread_colors)
            if (notes.first("colour " + color))
                host.log().line("WARNING: The picture of graph " + k + " cannot read the colour " + color +
                                " and draws it grey.");
        std::unique_ptr<TextMeasure> measure = make_text_measure();
        Scene scene;
        scene.width = size.first;
        scene.height = size.second;
        scene.background = description.background;
        Box frame{0, 0, static_cast<double>(size.first), static_cast<double>(size.second)};
        lay_out_titles(description, *measure, frame, scene);
        MapLayout map(host, description, request.data);
        LegendLayout legends(description, map, *measure, frame);
        // The map's area is taken from frame only after the titles and legends have been laid out
        // against it. The pads are subtracted and a negative remainder becomes 0: a 640-wide frame
        // with left and right pads of 400 and 300 gives width 0.
        Box area{frame.x + description.pad_left, frame.y + description.pad_top,
                 std::max(0.0, frame.w - description.pad_left - description.pad_right),
                 std::max(0.0, frame.h - description.pad_top - description.pad_bottom)};
        // Placement fills graph.items with the tips and links; the legends are added after it, so
        // they come later in the scene's drawing order.
        map.place(area, *measure, scene, graph.items);
        legends.draw(area, scene);
        if (!draw_png(scene, png, why)) return error("the drawing library answers \"" + why + "\".");
        if (!mark_png(png)) return error("the drawing library wrote no PNG.");
    } catch (const std::bad_alloc&) {
        return error("minihost ran out of memory while drawing it.");
    } catch (const std::exception& e) {
        return error(std::string("minihost stopped drawing it: ") + e.what() + ".");
    }
    if (!write_whole_file(host, path.string(), OwnFileKind::Picture, png, why))
        return error("minihost cannot write " + path.string() + ": " + why + ".");
    // Only the bare file name is kept, without the folder.
    graph.picture = path.filename().string();
    drawn.graphs.push_back(std::move(graph));
    host.log().line("NOTE: Graph " + k + " was drawn in " + path.string() + ".");
    return true;
}

}  // namespace mh
