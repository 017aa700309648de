// The results page of a step with N tipped and linked markers, at two
// sizes: the instructions that making and writing the page executes, counted
// by callgrind (only those of the page's own code), and their growth, which
// must stay linear (within 2.2 times for twice the markers). Instruction
// counts hold on any machine, however busy.
//
//   page_bench --markers N[,N] --dir DIR [--limit L]   under callgrind, each size in turn
//   page_bench page N DIR                               one page, the run callgrind counts
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/host.h"
#include "graph/graph_output.h"
#include "picture/placed_items.h"
#include "program/program.h"
#include "program/results_page.h"

namespace fs = std::filesystem;

namespace {

// A step's page whose one graph has `markers` markers, each with a tip of
// three lines and a link, every tenth of them one that is refused.
int one_page(long long markers, const std::string& dir) {
    mh::HostSettings settings;
    settings.out_dir = dir;
    mh::Host host(settings);
    host.log().sink = [](const std::string&) {};
    mh::Program program;
    std::string error;
    const std::string text = "proc tervo plotdata=pts;\n  scatter x=x y=y / tip=(name value kind) url=link;\nrun;\n";
    if (!mh::parse_program(dir + "/page.prog", text, program, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto& output = host.service<mh::OutputSettings>();
    output.rendered = 1;
    output.descriptions.assign(1, "The TERVO Procedure");
    mh::DrawnGraph g;
    g.number = 1;
    g.picture = "tervo-1.png";
    g.width = 1600;
    g.height = 1200;
    g.items.reserve(static_cast<size_t>(markers));
    for (long long i = 0; i < markers; ++i) {
        mh::PlacedItem item;
        item.shape = mh::PlacedItem::Shape::Circle;
        item.coords = {static_cast<double>(i % 1600) + 0.25, static_cast<double>(i / 1600 % 1200) + 0.75, 3.5};
        item.plot = "SCATTER";
        item.tip = "Name: Point " + std::to_string(i) + "\nValue: " + std::to_string(i * 37 % 100000) +
                   "\nKind: <k" + std::to_string(i % 7) + "> & more";
        item.url = i % 10 == 9 ? "javascript:alert(" + std::to_string(i) + ")"
                               : "https://example.org/points?id=" + std::to_string(i) + "&view=map";
        item.data_set = "WORK.PTS";
        item.row = i + 1;
        g.items.push_back(std::move(item));
    }
    host.service<mh::DrawnGraphs>().graphs.push_back(std::move(g));
    mh::ResultsPage page(host, program);
    page.open_section(1);
    page.add_lines(1, 3);
    page.add_graphs(1, 1);
    page.step_ended(0);
    page.finish();
    return fs::file_size(dir + "/index.html") > 0 ? 0 : 1;
}

// The instructions of the page's own code in one run of `page N DIR`: of
// the graphs' part and of the page made whole and written. (Callgrind
// turns counting off again in a nested function that it turns it on in, so
// only these two, neither within the other, are named.)
long long counted(const std::string& self, long long markers, const std::string& dir) {
    const std::string out = dir + "/callgrind.out";
    const std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + out +
                                " '--toggle-collect=mh::ResultsPage::add_graphs*' '--toggle-collect=mh::ResultsPage::finish*' " + self + " page " + std::to_string(markers) +
                                " " + dir + " >/dev/null 2>" + dir + "/valgrind.log";
    int status = std::system(command.c_str());
    if (status != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "page_bench: %s failed; see %s/valgrind.log\n", command.c_str(), dir.c_str());
        return -1;
    }
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) return std::atoll(line.c_str() + 8);
    std::fprintf(stderr, "page_bench: %s has no totals\n", out.c_str());
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "page") == 0) return one_page(std::atoll(argv[2]), argv[3]);
    std::string sizes = "100000,200000", dir;
    double limit = 2.2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--markers") == 0) sizes = argv[i + 1];
        else if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--limit") == 0) limit = std::atof(argv[i + 1]);
    }
    const size_t comma = sizes.find(',');
    if (dir.empty() || comma == std::string::npos) {
        std::fprintf(stderr, "usage: page_bench --markers N,N --dir DIR [--limit L]\n");
        return 2;
    }
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "page_bench: valgrind is not installed (on Debian: apt-get install valgrind)\n");
        return 2;
    }
    fs::create_directories(dir);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const long long small = std::atoll(sizes.substr(0, comma).c_str()), large = std::atoll(sizes.substr(comma + 1).c_str());
    const long long a = counted(self, small, dir), b = counted(self, large, dir);
    if (a <= 0 || b <= 0) return 1;
    const double growth = static_cast<double>(b) / static_cast<double>(a), bound = limit * large / (2.0 * small);
    std::printf("results page of %lld tipped markers: %lld instructions; of %lld: %lld; growth %.2fx (limit %.2fx): %s\n",
                small, a, large, b, growth, bound, growth <= bound ? "met" : "not met");
    return growth <= bound ? 0 : 1;
}
