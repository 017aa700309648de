/*
 * Builds the HTML results page, index.html in the output folder, while a run goes on. The
 * constructor puts itself into the log's sink, passing each line on and keeping it as a message of
 * the open section, and writes an interim page that says the run has not ended. Callers open a
 * section for each step or for the statements between steps, then add its program lines, return
 * code and graphs. close_section renders a section into body_, and finish renders the last one and
 * writes the page. An allocation failure sets broken_, so that finish reports the page as not
 * written.
 */
#include "program/results_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <new>

#include "catalog_messages.h"
#include "core/file_writer.h"
#include "core/host.h"
#include "core/messages.h"
#include "core/protected_files.h"
#include "core/text.h"
#include "graph/graph_output.h"
#include "picture/placed_items.h"
#include "program/program.h"
#include "titles/title_lines.h"

namespace mh {

namespace {

// The page's stylesheet; its class names are the ones the code emits: level_class's names, ln,
// rc-ok, rc-failed, picture and run.
constexpr char kStyle[] =
    "body{font:15px/1.45 sans-serif;margin:0;padding:1em 2em;color:#1b1b1b;background:#f6f6f4}\n"
    "h1{font-size:1.4em;margin:.2em 0 .6em}\n"
    "h2{font-size:1.15em;margin:0 0 .4em}\n"
    "section{background:#fff;border:1px solid #d9d9d4;border-radius:6px;padding:.8em 1.2em;margin:1em 0}\n"
    "pre.program{background:#f1f1ee;padding:.5em .8em;margin:.4em 0;overflow-x:auto}\n"
    "pre.program .ln{color:#8a8a84;display:inline-block;min-width:3.5em}\n"
    "ul.messages{list-style:none;padding:0;margin:.5em 0;font:.9em/1.4 monospace}\n"
    "ul.messages li{padding:.1em .6em;border-left:4px solid #e4e4e0;white-space:pre-wrap;overflow-wrap:anywhere}\n"
    "li.note{color:#24456b;border-left-color:#8fb0d6}\n"
    "li.warning{color:#5e4300;background:#fff5d6;border-left-color:#e0a400}\n"
    "li.error{color:#8a1010;background:#fde6e6;border-left-color:#d32f2f;font-weight:bold}\n"
    "p.rc{font-weight:bold;margin:.5em 0}\n"
    "p.rc-ok{color:#1e6b2b}\n"
    "p.rc-failed{color:#8a1010}\n"
    "figure{margin:1em 0}\n"
    "div.picture{display:inline-block;max-width:100%;overflow:auto;border:1px solid #d9d9d4}\n"
    "div.picture img{display:block;max-width:none}\n"
    "figcaption{margin-top:.4em;color:#3d3d3a}\n"
    "p.run{font-style:italic;color:#55554f}\n";

// Only the interim page written by the constructor carries this paragraph; finish writes body_
// without it.
constexpr char kRunning[] =
    "<p class=\"run\">The run has not ended: minihost writes this page again when it ends. If it stays as it "
    "is, the run stopped on the way; the log says where.</p>\n";

// Where `text` begins after the message id that --message-ids puts first.
std::string_view without_message_id(std::string_view text) {
    // For example "[123/4] NOTE: x" gives "NOTE: x", while "[ab] NOTE: x" is kept whole because
    // the brackets hold a character other than a digit or '/'.
    if (text.empty() || text[0] != '[') return text;
    size_t close = text.find("] ");
    if (close == std::string_view::npos || text.substr(1, close - 1).find_first_not_of("0123456789/") !=
                                               std::string_view::npos)
        return text;
    return text.substr(close + 2);
}

bool begins_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Its text's level word says what a message is; only the log's own count
// tells an ERROR, which the issuer marks as one.
char level_of(std::string_view line) {
    line = without_message_id(line);
    if (begins_with(line, "WARNING:")) return 'W';
    if (begins_with(line, "NOTE:")) return 'N';
    // An "ERROR:" text lands here too and gets ' ', shown with the plain "line" class, unless the
    // caller decides on 'E'.
    return ' ';
}

const char* level_class(char level) {
    switch (level) {
    case 'E': return "error";
    case 'W': return "warning";
    case 'N': return "note";
    default: return "line";
    }
}

void append_number(std::string& out, long long n) {
    // 24 characters hold any long long (at most 19 digits and a sign), so to_chars cannot run out
    // of room.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

// A pixel coordinate for an area: whole, and held within a range that
// any browser reads.
long long pixel(double v) { return static_cast<long long>(std::clamp(v, -1e6, 1e6)); }

bool has_scheme(std::string_view url, std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

// Whether every character of `text` is one that a browser keeps in a URL
// as it stands: no control character, C1 control or line separator, and
// UTF-8 throughout.
bool printable(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        if (p[i] < 0x80) {
            // ASCII control characters and DEL are refused.
            if (p[i] < 0x20 || p[i] == 0x7F) return false;
            ++i;
            continue;
        }
        size_t n = utf8_length(p + i, text.size() - i);
        // A length of 0 from utf8_length, a sequence that cannot be read, is refused, as is a code
        // point that unicode_control accepts.
        if (n == 0 || unicode_control(utf8_code(p + i, n))) return false;
        i += n;
    }
    return true;
}

// The coordinates of an area for the item, or false when it has none that
// a browser could use. Rectangles and circles are rounded outwards, so that
// the whole drawn shape is under the pointer.
bool append_area_shape(std::string& out, const PlacedItem& item) {
    // Any NaN or infinite coordinate drops the area before anything is written, so pixel never
    // sees one.
    const std::vector<double>& c = item.coords;
    for (double v : c)
        if (!std::isfinite(v)) return false;
    switch (item.shape) {
    case PlacedItem::Shape::Circle:
        if (c.size() != 3) return false;
        out += "<area shape=\"circle\" coords=\"";
        append_number(out, pixel(std::round(c[0])));
        out += ',';
        append_number(out, pixel(std::round(c[1])));
        out += ',';
        // The centre is rounded and the radius rounded up, to at least 1: (10.4, 20.6, 0.2) gives
        // "10,21,1".
        append_number(out, std::max(1LL, pixel(std::ceil(c[2]))));
        break;
    case PlacedItem::Shape::Rect:
        if (c.size() != 4) return false;
        out += "<area shape=\"rect\" coords=\"";
        // The corners may come in either order: (5.5, 8, 2.2, 3.9) gives "2,3,6,8".
        append_number(out, pixel(std::floor(std::min(c[0], c[2]))));
        out += ',';
        append_number(out, pixel(std::floor(std::min(c[1], c[3]))));
        out += ',';
        append_number(out, pixel(std::ceil(std::max(c[0], c[2]))));
        out += ',';
        append_number(out, pixel(std::ceil(std::max(c[1], c[3]))));
        break;
    case PlacedItem::Shape::Polygon: {
        if (c.size() < 6 || c.size() % 2) return false;
        // A vertex on the pixel of the one before it adds nothing: a
        // detailed region's outline shrinks to what can be pointed at.
        const size_t start = out.size();
        out += "<area shape=\"poly\" coords=\"";
        long long last_x = 0, last_y = 0;
        size_t vertices = 0;
        for (size_t i = 0; i < c.size(); i += 2) {
            const long long x = pixel(std::round(c[i])), y = pixel(std::round(c[i + 1]));
            // Only a vertex that repeats the one just kept is dropped; the first vertex is always
            // kept.
            if (vertices && x == last_x && y == last_y) continue;
            if (vertices++) out += ',';
            append_number(out, x);
            out += ',';
            append_number(out, y);
            last_x = x;
            last_y = y;
        }
        // With fewer than three distinct points left, the partly written area is taken back out of
        // out.
        if (vertices < 3) {
            out.resize(start);
            return false;
        }
        break;
    }
    }
    out += '"';
    return true;
}

// A tip's lines, each escaped, with a line break between them that a
// browser shows in the tip.
void append_tip(std::string& out, std::string_view tip) {
    for (size_t at = 0;;) {
        size_t nl = tip.find('\n', at);
        append_html(out, tip.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at));
        if (nl == std::string_view::npos) return;
        out += "&#10;";
        at = nl + 1;
    }
}

// Keeps one entry per plot and data set, with the number of refused rows and the lowest row and
// its URL: rows 7, 3 and 9 give a count of 3, first_row 3 and row 3's URL.
void note_refused(std::vector<RefusedLinks>& refused, const PlacedItem& item, std::string_view url) {
    auto it = std::find_if(refused.begin(), refused.end(), [&](const RefusedLinks& r) {
        return r.plot == item.plot && r.data_set == item.data_set;
    });
    if (it == refused.end()) {
        refused.push_back({item.plot, item.data_set, 0, item.row, std::string(url)});
        it = refused.end() - 1;
    } else if (item.row < it->first_row) {
        it->first_row = item.row;
        it->first_url = url;
    }
    ++it->count;
}

std::string size_text(size_t bytes) {
    // 2000000 gives "2 MB"; 1500000 gives "1500000 bytes".
    if (bytes % 1000000 == 0) return std::to_string(bytes / 1000000) + " MB";
    return std::to_string(bytes) + " bytes";
}

std::string trimmed(std::string_view text) {
    // Only spaces are trimmed, not tabs.
    size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return "";
    return std::string(text.substr(b, text.find_last_not_of(' ') - b + 1));
}

}  // namespace

void append_html(std::string& out, std::string_view text, bool keep_tabs) {
    // Only a text with a control character or a byte of 0x80 or more needs
    // the log's escapes; the rest is copied as it goes.
    bool plain = true;
    // Bytes of 0x80 or more are negative as char here, so they fail the test too.
    for (char c : text) plain &= c >= 0x20 && c < 0x7F;
    std::string shown;
    if (!plain) {
        // Control escapes come first, so that the &, <, > and quotes their output may hold are
        // escaped by the loop below; text then views shown, which lives to the end of the
        // function.
        shown = escape_controls(std::string(text), keep_tabs);
        text = shown;
    }
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* ref = nullptr;
        switch (text[i]) {
        case '&': ref = "&amp;"; break;
        case '<': ref = "&lt;"; break;
        case '>': ref = "&gt;"; break;
        case '"': ref = "&quot;"; break;
        case '\'': ref = "&#39;"; break;
        default: continue;
        }
        // The plain run since the last escaped character is copied in one append.
        out.append(text, from, i - from);
        out += ref;
        from = i + 1;
    }
    out.append(text, from, std::string_view::npos);
}

// Trims spaces and returns a view into url, so the caller's string must outlive the result. Empty
// or all-space input gives an empty result that is not refused. Only http:, https: and mailto: in
// any case, with printable() characters, pass; "javascript:x" gives empty and sets refused.
std::string_view link_of(std::string_view url, bool& refused) {
    refused = false;
    const size_t b = url.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    url = url.substr(b, url.find_last_not_of(' ') - b + 1);
    if ((has_scheme(url, "http:") || has_scheme(url, "https:") || has_scheme(url, "mailto:")) && printable(url))
        return url;
    refused = true;
    return {};
}

bool append_image_map(std::string& out, const DrawnGraph& graph, const std::string& map_name, size_t limit,
                      std::vector<RefusedLinks>& refused) {
    // limit caps the whole of out, including what it held before start. On any overflow give_back
    // restores out, and the links refused so far, kept in found, are dropped with it.
    const size_t start = out.size();
    std::vector<RefusedLinks> found;
    auto give_back = [&] {
        out.resize(start);
        return false;
    };
    out += "<map name=\"";
    append_html(out, map_name);
    out += "\">\n";
    bool any = false;
    // Items go in reverse because a browser uses the first area of a map that holds the pointer,
    // so the item drawn last, on top, must come first.
    for (auto it = graph.items.rbegin(); it != graph.items.rend(); ++it) {
        const PlacedItem& item = *it;
        if (item.tip.empty() && item.url.empty()) continue;
        bool bad = false;
        const std::string_view href = link_of(item.url, bad);
        // A refused URL is still noted, and its item still gets an area if it has a tip.
        if (bad) note_refused(found, item, item.url);
        if (item.tip.empty() && href.empty()) continue;
        const size_t area = out.size();
        if (!append_area_shape(out, item)) {
            out.resize(area);
            continue;
        }
        if (!item.tip.empty()) {
            out += " title=\"";
            append_tip(out, item.tip);
            out += '"';
        }
        if (!href.empty()) {
            out += " href=\"";
            append_html(out, href);
            out += "\" alt=\"";
            if (item.tip.empty())
                append_html(out, href);
            else
                append_tip(out, item.tip);
            out += '"';
        }
        out += ">\n";
        any = true;
        if (out.size() > limit) return give_back();
    }
    // A map with no area is removed but still counts as kept (true), and its refused links are
    // still reported.
    if (!any)
        out.resize(start);
    else if ((out += "</map>\n").size() > limit)
        return give_back();
    refused.insert(refused.end(), found.begin(), found.end());
    return true;
}

// ---------------------------------------------------------------- the page

ResultsPage::ResultsPage(Host& host, const Program& program, size_t limit)
    : host_(host), program_(program), limit_(limit) {
    // Its name in the output folder is the page's alone: a TMPLOUT= file
    // written there would be lost under the page at the run's end.
    host_.service<ProtectedFiles>().add_name_rule(
        [&host](const FileIdentity& folder, const std::string& name, OwnFileKind writer) {
            FileIdentity out;
            // An empty result lets the write go on. Only a writer other than the page itself,
            // naming index.html in the folder whose identity equals the output folder's, is
            // refused.
            if (writer == OwnFileKind::ResultsPage || name != "index.html" ||
                !identity_of_path(host.settings().out_dir, out) || !(out == folder))
                return std::string();
            return std::string("the results page that minihost writes");
        });
    sink_ = host_.log().sink;
    // Starts from the current count, so errors logged before the page existed do not mark its
    // first line.
    errors_seen_ = host_.log().error_lines();
    // Each line goes on to the sink there was before, or to standard output when there was none,
    // and is then kept for the page.
    host_.log().sink = [this](const std::string& line) {
        if (sink_)
            sink_(line);
        else
            std::cout << line << std::flush;
        take(line);
    };
    try {
        // What the log kept before the run began (the command line's
        // WARNING of a --registry file, say) opens the first section.
        take_kept(host_.log().contents());
        body_ = kResultsPageHead;
        body_ += "<title>Results of ";
        append_html(body_, program_.path);
        body_ += "</title>\n<style>\n";
        body_ += kStyle;
        body_ += "</style>\n</head>\n<body>\n<h1>Results of ";
        append_html(body_, program_.path);
        body_ += "</h1>\n";
        // A page that cannot be written now is the ERROR of the one
        // written when the run ends.
        std::string why;
        // The interim write's failure reason is thrown away; finish tries again and reports.
        write(body_ + kRunning + "</body>\n</html>\n", why);
    } catch (const std::bad_alloc&) {
        broken_ = true;
    }
}

// The sink's lambda holds this, so it must be unhooked before the page goes away.
ResultsPage::~ResultsPage() { host_.log().sink = sink_; }

void ResultsPage::take(const std::string& line) {
    // While echoing_ is set, lines pass through the sink but are not kept.
    if (echoing_) return;
    const size_t errors = host_.log().error_lines();
    // A rise in the log's error count since the last line makes this line the ERROR: a count going
    // from 2 to 3 gives 'E'.
    const char level = errors > errors_seen_ ? 'E' : level_of(line);
    errors_seen_ = errors;
    keep_message(line, level);
}

void ResultsPage::take_kept(std::string_view kept) {
    // Before a run only minihost itself speaks, and its lines begin with
    // their level, ERROR: included.
    while (!kept.empty()) {
        // The last line needs no newline; "a\n\nb" gives "a", an empty line and "b".
        const size_t end = std::min(kept.find('\n'), kept.size());
        const std::string line(kept.substr(0, end));
        keep_message(line, begins_with(without_message_id(line), "ERROR:") ? 'E' : level_of(line));
        kept.remove_prefix(std::min(end + 1, kept.size()));
    }
}

void ResultsPage::keep_message(const std::string& line, char level) {
    try {
        // A message with no section open starts the statements-outside-a-step section.
        if (open_.step < 0) open_.step = 0;
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // The 32 bytes per message stand for its markup in the size estimate that append_graph
        // makes.
        open_.message_bytes += text.size() + 32;
        open_.messages.push_back({level, std::move(text)});
    } catch (const std::bad_alloc&) {
        lost_messages_ = true;
    }
}

void ResultsPage::open_section(int step) {
    // Other calls close the current section, even for the same step number.
    if (step == 0 && open_.step == 0) return;   // the statements between two steps share one
    close_section();
    open_.step = step;
}

void ResultsPage::add_lines(int first, int last) {
    if (open_.step < 0) open_.step = 0;
    if (last < first) return;
    if (open_.first_line == 0) open_.first_line = first;
    open_.last_line = last;
}

void ResultsPage::step_ended(int32_t rc) {
    // Without this call, a step's section shows "The step did not run." instead of a return code.
    open_.ended = true;
    open_.rc = rc;
}

void ResultsPage::close_section() {
    // open_ is reset before rendering, so the next section starts fresh even when rendering fails.
    Section s = std::move(open_);
    open_ = Section{};
    if (s.step < 0 || broken_) return;
    if (s.step == 0 && s.first_line == 0 && s.messages.empty()) return;
    try {
        if (s.step > 0) {
            body_ += "<section id=\"step-";
            append_number(body_, s.step);
            body_ += "\">\n<h2>Step ";
            append_number(body_, s.step);
            body_ += "</h2>\n";
        } else {
            body_ += "<section>\n<h2>Statements outside a step</h2>\n";
        }
        if (s.first_line > 0) {
            body_ += "<pre class=\"program\">";
            // Lines beyond the program's own are not echoed.
            for (int n = s.first_line; n <= s.last_line && n <= static_cast<int>(program_.lines.size()); ++n) {
                body_ += "<span class=\"ln\">";
                append_number(body_, n);
                body_ += "</span>";
                // Tabs are the program's own layout.
                append_html(body_, program_.lines[static_cast<size_t>(n - 1)], true);
                body_ += '\n';
            }
            body_ += "</pre>\n";
        }
        if (!s.messages.empty()) {
            body_ += "<ul class=\"messages\">\n";
            for (const Message& m : s.messages) {
                body_ += "<li class=\"";
                body_ += level_class(m.level);
                body_ += "\">";
                append_html(body_, m.text);
                body_ += "</li>\n";
            }
            body_ += "</ul>\n";
        }
        if (s.ended) {
            body_ += s.rc == 0 ? "<p class=\"rc rc-ok\">" : "<p class=\"rc rc-failed\">";
            body_ += "Return code ";
            append_number(body_, s.rc);
            body_ += "</p>\n";
        } else if (s.step > 0) {
            body_ += "<p class=\"rc rc-failed\">The step did not run.</p>\n";
        }
        body_ += s.graphs;
        body_ += "</section>\n";
    } catch (const std::bad_alloc&) {
        broken_ = true;
    }
}

std::string ResultsPage::graph_alt(int k) const {
    const auto& descriptions = host_.service<OutputSettings>().descriptions;
    std::string description =
        k >= 1 && static_cast<size_t>(k) <= descriptions.size() ? trimmed(descriptions[static_cast<size_t>(k - 1)]) : "";
    // The module describes a graph with the procedure's title unless
    // DESCRIPTION= says otherwise; the graph's own first title says more.
    const CatalogMessage* fallback = host_.service<Catalogs>().find(CATALOG_TERVO, TEXT_PROCEDURE_TITLE);
    // A description equal to the procedure's catalog title counts as the default, and the graph's
    // first title is tried before it.
    if (!description.empty() && (!fallback || description != trimmed(fallback->text))) return description;
    for (const TitleLine* t = host_.service<TitleLines>().lists()->titles; t; t = t->next) {
        std::string text;
        bool host_default = false;
        const int count = t->item_bytes / TITLE_ITEM_BYTES;
        for (int i = 0; i < count; ++i) {
            const TitleItem& item = t->items[i];
            if (item.kind == TITLE_ITEM_DEFAULT_TITLE) host_default = true;
            // Segments that fall outside the line's text are skipped; the kept ones are joined
            // with single spaces.
            if (item.kind != TITLE_ITEM_TEXT || item.segment.offset < 0 || item.segment.length <= 0 ||
                item.segment.offset + item.segment.length > t->text_length)
                continue;
            if (!text.empty()) text += ' ';
            text.append(t->text + item.segment.offset, static_cast<size_t>(item.segment.length));
        }
        // A line with no items is taken as its whole text.
        if (count == 0 && t->text_length > 0) text.assign(t->text, static_cast<size_t>(t->text_length));
        // The host's own default title is no title of the graph.
        if (!host_default && !trimmed(text).empty()) return trimmed(text);
    }
    // The default description, when there is one, still wins over "Graph k".
    return description.empty() ? "Graph " + std::to_string(k) : description;
}

void ResultsPage::append_graph(int k) {
    const DrawnGraph* drawn = nullptr;
    for (const DrawnGraph& g : host_.service<DrawnGraphs>().graphs)
        if (g.number == k) drawn = &g;
    const std::string id = "graph-" + std::to_string(k);
    const std::string alt = graph_alt(k);
    std::string& out = open_.graphs;
    out += "<figure id=\"" + id + "\">\n";
    if (drawn && !drawn->picture.empty()) {
        std::string map;
        std::vector<RefusedLinks> refused;
        // The page so far, the open section's messages and its graph markup, plus 4096 bytes held
        // back, give used. With a limit of 2000000 and used at 1990000, the map may take 10000
        // bytes.
        const size_t used = body_.size() + open_.message_bytes + out.size() + 4096;
        const bool no_tips = std::none_of(drawn->items.begin(), drawn->items.end(),
                                        [](const PlacedItem& i) { return !i.tip.empty() || !i.url.empty(); });
        // A graph with no tip or link needs no map and counts as kept.
        const bool kept =
            no_tips || (used < limit_ && append_image_map(map, *drawn, id + "-map", limit_ - used, refused));
        out += "<div class=\"picture\"><img src=\"";
        append_html(out, drawn->picture);
        out += "\" width=\"";
        append_number(out, drawn->width);
        out += "\" height=\"";
        append_number(out, drawn->height);
        out += "\" alt=\"";
        append_html(out, alt);
        out += '"';
        if (!map.empty()) out += " usemap=\"#" + id + "-map\"";
        out += "></div>\n";
        out += map;
        if (!kept)
            host_.log().line("NOTE: The results page leaves out the tips and links of graph " + std::to_string(k) +
                             ": with them it would be larger than " + size_text(limit_) + ".");
        for (const RefusedLinks& r : refused) {
            // One WARNING per plot and data set, naming the lowest refused row and its URL.
            const std::string where = "row " + std::to_string(r.first_row) + " of " + r.data_set;
            const std::string plot = r.plot.empty() ? "" : " of the plot " + r.plot;
            host_.log().line("WARNING: The results page makes no link of " +
                             (r.count == 1 ? where : std::to_string(r.count) + " rows, the first " + where) + plot +
                             " in graph " + std::to_string(k) + ": \"" + r.first_url +
                             "\" is not an http:, https: or mailto: link.");
        }
    } else {
        out += "<p>No picture of graph " + std::to_string(k) + " was written.</p>\n";
    }
    // The template and request are linked by relative names, the files beside the page.
    const std::string file = "tervo-" + std::to_string(k);
    out += "<figcaption>Graph " + std::to_string(k) + ": ";
    append_html(out, alt);
    out += " (template <a href=\"" + file + ".tmpl\">" + file + ".tmpl</a>, request <a href=\"" + file +
           ".json\">" + file + ".json</a>)</figcaption>\n</figure>\n";
}

void ResultsPage::add_graphs(int first, int last) {
    if (broken_) return;
    try {
        // first to last, both included; an allocation failure stops the rest and marks the page
        // broken.
        for (int k = first; k <= last; ++k) append_graph(k);
    } catch (const std::bad_alloc&) {
        broken_ = true;
    }
}

void ResultsPage::finish() {
    close_section();
    try {
        if (lost_messages_)
            body_ += "<p class=\"run\">Some messages are not shown here: there was no memory to keep them. The "
                     "log has them all.</p>\n";
        body_ += "<p class=\"run\">The run has ended.</p>\n</body>\n</html>\n";
    } catch (const std::bad_alloc&) {
        broken_ = true;
    }
    // This reason stands only when broken_ is set and write is not called.
    std::string why = "minihost ran out of memory while making it.";
    if (broken_ || !write(body_, why))
        host_.log().line("ERROR: The results page " + path() + " cannot be written: " + why);
    // Frees the page's text once it is written.
    body_ = std::string();
}

std::string ResultsPage::path() const {
    // With an empty out_dir this is plain "index.html", in the current folder.
    return (std::filesystem::path(host_.settings().out_dir) / "index.html").string();
}

bool ResultsPage::write(const std::string& bytes, std::string& why) {
    std::error_code ec;
    bool refused = false;
    // The folder is created first, parents included; an empty out_dir needs none.
    if (!host_.settings().out_dir.empty()) std::filesystem::create_directories(host_.settings().out_dir, ec);
    if (ec)
        why = ec.message();
    else if (write_whole_file(host_, path(), OwnFileKind::ResultsPage, bytes, why, refused))
        return true;
    // The hint depends on whether the protected-file rules refused the write or the write itself
    // failed.
    why += refused ? ". minihost writes its results page only over a page it wrote itself; move that file away, or "
                     "give --out another folder."
                   : ". Give --out a folder that minihost can write.";
    return false;
}

}  // namespace mh
