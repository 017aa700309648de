// The run's results page, OUT/index.html: for each step its program lines,
// its messages, its return code and its graphs, each picture with an image
// map of its tips and links. Plain HTML and CSS, no script; every text of
// the program, the data and the log is escaped.
//
// The page is written twice: when the run begins, saying that the run has
// not ended, and when it ends, whole. So a run that stops on the way (killed,
// or out of memory) leaves a page that says so instead of an earlier run's,
// and each byte of the page is written once, whatever the number of steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mh {

class Host;
struct DrawnGraph;
struct Program;

// A page larger than this is more than a browser can be asked to hold: an
// image map that would make the page larger is left out.
inline constexpr size_t kResultsPageLimit = 50'000'000;

// Appends `text` for HTML text or a quoted attribute value: its control
// characters shown as the log shows them (a tab kept with `keep_tabs`),
// & < > " ' as references.
void append_html(std::string& out, std::string_view text, bool keep_tabs = false);

// The link of a URL= value: the value without the blanks around it, when it
// begins with http:, https: or mailto: in any case and holds no control
// character (which a browser would drop, so that "java\tscript:" would be
// read as "javascript:"); else "". `refused` says whether a value that is
// not blank was refused.
std::string_view link_of(std::string_view url, bool& refused);

// The URL= values of one plot and data set that no link was made of.
struct RefusedLinks {
    std::string plot, data_set;
    long long count = 0;
    long long first_row = 0;    // the lowest row
    std::string first_url;      // its value
};

// Appends the <map> of the graph's tips and links, the item drawn last
// first (a browser takes the first area under the pointer), and adds to
// `refused` the URL= values it made no link of. False, with `out` and
// `refused` as they were, when it would make `out` longer than `limit`.
bool append_image_map(std::string& out, const DrawnGraph& graph, const std::string& map_name, size_t limit,
                      std::vector<RefusedLinks>& refused);

class ResultsPage {
public:
    // Writes the page of a run that has begun, and keeps every message of
    // the log from now on, and those the log kept before.
    ResultsPage(Host& host, const Program& program, size_t limit = kResultsPageLimit);
    ~ResultsPage();   // the log's sink is its own again
    ResultsPage(const ResultsPage&) = delete;
    ResultsPage& operator=(const ResultsPage&) = delete;

    // While one lives, the log's lines are program lines echoed, not messages.
    class Echo {
    public:
        explicit Echo(ResultsPage& page) : page_(page) { page_.echoing_ = true; }
        ~Echo() { page_.echoing_ = false; }
        Echo(const Echo&) = delete;
        Echo& operator=(const Echo&) = delete;

    private:
        ResultsPage& page_;
    };

    // What follows belongs to step `step` (from 1), or with 0 to the
    // statements between steps (which share one section until a step).
    void open_section(int step);
    // Program lines first..last were echoed into the open section.
    void add_lines(int first, int last);
    // The open step rendered graphs first..last (none when last < first).
    void add_graphs(int first, int last);
    void step_ended(int32_t rc);
    // Writes the whole page.
    void finish();

private:
    struct Message {
        char level;   // 'N', 'W', 'E', or ' ' for a line of no level
        std::string text;
    };
    struct Section {
        int step = -1;   // -1: none open
        int first_line = 0, last_line = 0;
        std::vector<Message> messages;
        size_t message_bytes = 0;
        bool ended = false;
        int32_t rc = 0;
        std::string graphs;   // the graphs' HTML
    };

    void take(const std::string& line);
    // The lines the log kept before the page began.
    void take_kept(std::string_view kept);
    void keep_message(const std::string& line, char level);
    void close_section();
    void append_graph(int k);
    std::string graph_alt(int k) const;
    std::string path() const;
    // False with the reason for the ERROR line in `why`.
    bool write(const std::string& bytes, std::string& why);

    Host& host_;
    const Program& program_;
    size_t limit_;
    std::function<void(const std::string&)> sink_;   // the log's own
    bool echoing_ = false;
    size_t errors_seen_ = 0;
    bool lost_messages_ = false;
    bool broken_ = false;   // memory ran out while the page was made
    std::string body_;      // the page so far, from its head
    Section open_;
};

}  // namespace mh
