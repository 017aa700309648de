// Times minihost's steps over a large map and a generated response against
// a bare one-pass parse of the same files, paired in one run, and prints
// each ratio and peak memory against the limits we hold minihost to.
//
//   step_bench --minihost PATH --map MAP.csv --dir DIR [--rows N[,N...]] [--runs R]
//   step_bench parse FILE...      the reference: one read, one pass, a checksum
//
// Every step and every reference runs as a process of its own, so that each
// pays for its own fresh memory and its peak is its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ the reference

int parse_files(int argc, char** argv) {
    double sum = 0;
    uint64_t texts = 0;
    for (int i = 0; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            std::perror(argv[i]);
            return 1;
        }
        size_t size = static_cast<size_t>(lseek(fd, 0, SEEK_END));
        lseek(fd, 0, SEEK_SET);
        std::unique_ptr<char[]> buf(new char[size]);   // not zero-filled
        size_t got = 0;
        while (got < size) {
            ssize_t n = read(fd, buf.get() + got, size - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        close(fd);
        const char* p = buf.get();
        const char* end = p + got;
        while (p < end) {
            const char* q = p;
            while (q < end && *q != ',' && *q != '\n') ++q;
            double v;
            auto r = std::from_chars(p, q, v);
            if (r.ec == std::errc() && r.ptr == q)
                sum += v;
            else
                for (const char* c = p; c < q; ++c) texts = texts * 31 + static_cast<unsigned char>(*c);
            p = q + 1;
        }
    }
    std::printf("%.17g %llu\n", sum, static_cast<unsigned long long>(texts));
    return 0;
}

// ------------------------------------------------------------ the data

// A response of `rows` rows: the map's ids in turn, values nearly all
// distinct, and ten groups. Seeded, so every run reads the same file.
void write_response(const std::string& path, int64_t rows, const std::vector<std::string>& ids) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fputs("id,val,grp\n", f);
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int64_t i = 0; i < rows; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        uint64_t v = seed % 100000000;
        std::fprintf(f, "%s,%llu.%02llu,g%llu\n", ids[static_cast<size_t>(i) % ids.size()].c_str(),
                     static_cast<unsigned long long>(v / 100), static_cast<unsigned long long>(v % 100),
                     static_cast<unsigned long long>((seed >> 40) % 10));
    }
    std::fclose(f);
}

std::vector<std::string> map_ids(const std::string& map) {
    std::ifstream in(map);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> ids;
    while (std::getline(in, line)) {
        std::string id = line.substr(0, line.find(','));
        if (ids.empty() || ids.back() != id) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// ------------------------------------------------------------ running

struct Outcome {
    double seconds = 0;
    double peak_mib = 0;
    int status = 0;
};

Outcome run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Outcome o;
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    o.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return o;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Step {
    std::string title;
    std::string statements;    // PROC options and plot statement
    bool map, response;        // the files it reads
    bool per_rows;             // false: the response is not read, one row of the table
    double limit_1m, limit_more;   // ratio limits at up to 1M rows and beyond; 0: none
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "parse") == 0) return parse_files(argc - 2, argv + 2);
    std::string minihost, map, dir, rows_text = "1000000,5000000";
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--minihost") minihost = argv[i + 1];
        else if (a == "--map") map = argv[i + 1];
        else if (a == "--dir") dir = argv[i + 1];
        else if (a == "--rows") rows_text = argv[i + 1];
        else if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (minihost.empty() || map.empty() || dir.empty()) {
        std::fprintf(stderr, "usage: step_bench --minihost PATH --map MAP.csv --dir DIR [--rows N,N] [--runs R]\n");
        return 2;
    }
    std::vector<int64_t> rows;
    for (size_t at = 0; at < rows_text.size();) {
        size_t comma = rows_text.find(',', at);
        if (comma == std::string::npos) comma = rows_text.size();
        rows.push_back(std::atoll(rows_text.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    std::string self = fs::canonical("/proc/self/exe").string();
    fs::create_directories(dir);
    dir = fs::canonical(dir).string();
    const std::string world = dir + "/world.csv";
    fs::copy_file(map, world, fs::copy_options::overwrite_existing);
    write_file(dir + "/world.vars.csv", "name,type,length\nid,char,3\n");
    std::vector<std::string> ids = map_ids(world);
    for (int64_t n : rows) {
        std::string resp = dir + "/resp_" + std::to_string(n) + ".csv";
        if (!fs::exists(resp)) write_response(resp, n, ids);
        write_file(dir + "/resp_" + std::to_string(n) + ".vars.csv", "name,type,length\nid,char,3\n");
    }

    const std::vector<Step> steps = {
        {"map only", "mapdata=b.world; choromap", true, false, false, 0, 0},
        {"CHOROMAP continuous", "mapdata=b.world mapresponsedata=b.RESP; choromap val / mapid=id", true, true, true,
         1.6, 1.6},
        {"CHOROMAP LEVELTYPE=INTERVAL",
         "mapdata=b.world mapresponsedata=b.RESP; choromap val / mapid=id numlevels=5 leveltype=interval", true, true,
         true, 2, 2},
        {"CHOROMAP LEVELTYPE=QUANTILE",
         "mapdata=b.world mapresponsedata=b.RESP; choromap val / mapid=id numlevels=5 leveltype=quantile", true,
         true, true, 2.5, 3},
        {"SCATTER with GROUP=", "plotdata=b.RESP; openstreetmap; scatter x=val y=val / group=grp", false, true, true, 1.6, 1.6},
    };

    std::printf("%-28s %9s %8s %8s %7s %6s %9s %9s  %s\n", "step", "rows", "parse s", "step s", "ratio", "limit",
                "peak MiB", "input MiB", "");
    int failures = 0;
    for (const Step& st : steps) {
        // The step's fastest time per row count: of the runs, the one least
        // slowed by whatever else the machine does.
        std::vector<double> fastest;
        for (size_t ri = 0; ri < (st.per_rows ? rows.size() : 1); ++ri) {
            int64_t n = rows[ri];
            std::string member = "resp_" + std::to_string(n);
            std::string text = st.statements;
            if (size_t at = text.find("RESP"); at != std::string::npos) text.replace(at, 4, member);
            size_t semi = text.find(';');
            std::string program = "library b \"" + dir + "\";\nproc tervo " + text.substr(0, semi) +
                                  " noautolegend;\n  " + text.substr(semi + 2) + ";\nrun;\n";
            std::string prog_path = dir + "/step.prog";
            write_file(prog_path, program);
            std::vector<std::string> files;
            if (st.map) files.push_back(world);
            if (st.response) files.push_back(dir + "/" + member + ".csv");
            double input = 0;
            for (const std::string& f : files) input += static_cast<double>(fs::file_size(f));
            std::vector<std::string> ref_args = {self, "parse"};
            ref_args.insert(ref_args.end(), files.begin(), files.end());
            const std::vector<std::string> step_args = {minihost, "run", prog_path, "--out", dir + "/out"};
            fs::remove_all(dir + "/out");

            std::vector<double> ratios, ref_times, step_times;
            double peak = 0;
            bool failed = false;
            for (int r = 0; r < runs; ++r) {
                Outcome ref = run(ref_args), step = run(step_args);
                if (ref.status != 0 || step.status != 0 || !fs::exists(dir + "/out/tervo-1.tmpl")) failed = true;
                ratios.push_back(step.seconds / ref.seconds);
                ref_times.push_back(ref.seconds);
                step_times.push_back(step.seconds);
                peak = std::max(peak, step.peak_mib);
            }
            double ratio = median(ratios);
            fastest.push_back(*std::min_element(step_times.begin(), step_times.end()));
            double limit = n > 1000000 ? st.limit_more : st.limit_1m;
            std::string verdict = failed ? "FAILED (see " + prog_path + ")"
                                  : limit == 0 ? ""
                                  : ratio <= limit ? "met"
                                                   : "not met";
            if (failed) ++failures;
            char limit_text[16] = "-";
            if (limit > 0) std::snprintf(limit_text, sizeof limit_text, "%.1f", limit);
            std::printf("%-28s %9s %8.3f %8.3f %6.2fx %6s %9.0f %9.1f  %s\n", st.title.c_str(),
                        st.per_rows ? std::to_string(n).c_str() : "-", median(ref_times), median(step_times), ratio,
                        limit_text, peak, input / (1 << 20), verdict.c_str());
            if (st.title.find("QUANTILE") != std::string::npos && ri + 1 == rows.size()) {
                double times = peak * (1 << 20) / input;
                std::printf("  peak of QUANTILE at %lld rows: %.1fx its input (limit 4x): %s\n",
                            static_cast<long long>(n), times, times <= 4 ? "met" : "not met");
            }
            if (failed) std::fputs(program.c_str(), stdout);
        }
        if (fastest.size() >= 2) {
            // Growth from the fewest rows to the most, against n log n.
            double n1 = static_cast<double>(rows.front()), n2 = static_cast<double>(rows.back());
            double bound = n2 * std::log(n2) / (n1 * std::log(n1));
            double growth = fastest.back() / fastest.front();
            std::printf("  growth of %s from %lld to %lld rows: %.2fx (n log n: %.2fx): %s\n", st.title.c_str(),
                        static_cast<long long>(rows.front()), static_cast<long long>(rows.back()), growth, bound,
                        growth <= bound ? "met" : "not met");
        }
    }
    return failures ? 1 : 0;
}
