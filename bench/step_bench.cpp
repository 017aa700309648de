// Times minihost's steps over a large map and a generated response against
// a bare one-pass parse of the same files, paired in one run, and prints
// each ratio and peak memory against the limits we hold minihost to. Then
// it times the paths whose cost once grew faster than their input, each at
// two sizes, with its growth. Last, the picture's cost in instructions
// (callgrind): a CHOROMAP step with and without its picture, and scatter
// markers at two sizes with the growth of what drawing them costs.
//
//   step_bench --minihost PATH --map MAP.csv --dir DIR [--rows N[,N...]] [--runs R]
//              [--group-rows N,N] [--legend-plots N,N] [--rattrmap-columns N,N]
//              [--dattrmap-colors N,N] [--datalabel-plots N,N] [--picture-rows N,N|none]
//   step_bench parse FILE...      the reference: one read, one pass, a checksum
//
// Every step and every reference runs as a process of its own, so that each
// pays for its own fresh memory and its peak is its own. The limits hold on
// the ratio of the user CPU times: a wall ratio also counts what first
// touching fresh memory costs on the machine, which the user time leaves out.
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
// The data files are written whole, or the bench stops.
std::FILE* create_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return f;
}

// The next of a seeded sequence (xorshift), so every run writes the same data.
uint64_t next_random(uint64_t& seed) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
}

void write_response(const std::string& path, int64_t rows, const std::vector<std::string>& ids) {
    std::FILE* f = create_file(path);
    std::fputs("id,val,grp\n", f);
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int64_t i = 0; i < rows; ++i) {
        next_random(seed);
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
    double user = 0;   // the child's own user CPU time
    double peak_mib = 0;
    int status = 0;
};

// Runs `args` with its output thrown away (its errors into `errors` when given).
Outcome run(const std::vector<std::string>& args, const std::string& errors = "") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!errors.empty()) posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    o.user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    o.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return o;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double fewest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

std::vector<int64_t> sizes_of(const std::string& text) {
    std::vector<int64_t> sizes;
    for (size_t at = 0; at < text.size();) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        sizes.push_back(std::atoll(text.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    return sizes;
}

// Growth from the smallest size to the largest of the fastest times, against
// n log n; judged on the user time.
void print_growth(const std::string& title, const std::vector<int64_t>& sizes, const std::vector<double>& wall,
                  const std::vector<double>& user, const char* unit) {
    if (sizes.size() < 2) return;
    double n1 = static_cast<double>(sizes.front()), n2 = static_cast<double>(sizes.back());
    double bound = n2 * std::log(n2) / (n1 * std::log(n1));
    double growth = user.back() / user.front();
    std::printf("  growth of %s from %lld to %lld %s: wall %.2fx, user %.2fx (n log n: %.2fx): %s\n", title.c_str(),
                static_cast<long long>(sizes.front()), static_cast<long long>(sizes.back()), unit,
                wall.back() / wall.front(), growth, bound, growth <= bound ? "met" : "not met");
}

// ------------------------------------------------------------ the picture

// Places spread over the world, seeded.
void write_points(const std::string& path, int64_t rows) {
    std::FILE* f = create_file(path);
    std::fputs("lon,lat\n", f);
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    for (int64_t i = 0; i < rows; ++i) {
        next_random(seed);
        std::fprintf(f, "%.4f,%.4f\n", static_cast<double>(seed % 3600000) / 10000 - 180,
                     static_cast<double>((seed >> 32) % 1600000) / 10000 - 80);
    }
    std::fclose(f);
}

// The instructions a run of minihost executes, as callgrind counts them
// (the same on any machine); -1 when the run fails.
double instructions(std::vector<std::string> args, const std::string& dir) {
    const std::string errors = dir + "/callgrind.txt";
    args.insert(args.begin(), {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"});
    if (run(args, errors).status != 0) return -1;
    std::ifstream in(errors);
    std::string line;
    while (std::getline(in, line))
        if (size_t at = line.find("Collected : "); at != std::string::npos) return std::atof(line.c_str() + at + 12);
    return -1;
}

// The picture's cost: the instructions of a step with its picture against
// the same step with --no-picture, over the world map with a response of
// `rows` rows, and the growth of the cost of drawing scatter markers from
// the first of `marker_rows` to the last. True when both limits hold.
bool picture_costs(const std::string& minihost, const std::string& dir, int64_t rows,
                   const std::vector<int64_t>& marker_rows) {
    std::printf("\n%-34s %9s %14s %14s %7s %6s\n", "picture (callgrind)", "rows", "no picture", "picture", "ratio",
                "limit");
    const std::string prog = dir + "/picture.prog", out = dir + "/picture-out";
    auto both = [&](const std::string& program, double& without, double& with) {
        write_file(prog, program);
        without = instructions({minihost, "run", prog, "--out", out, "--no-picture"}, dir);
        with = instructions({minihost, "run", prog, "--out", out}, dir);
        return without > 0 && with > 0;
    };
    bool ok = true;
    double without = 0, with = 0;
    const std::string head = "library b \"" + dir + "\";\nproc tervo ";
    if (!both(head + "mapdata=b.world mapresponsedata=b.resp_" + std::to_string(rows) +
                  " noautolegend;\n  choromap val / mapid=id;\nrun;\n",
              without, with))
        return std::printf("CHOROMAP continuous: FAILED (see %s)\n", prog.c_str()), false;
    double ratio = with / without;
    ok = ok && ratio <= 1.25;
    std::printf("%-34s %9lld %14.0f %14.0f %6.3fx %6.2f  %s\n", "CHOROMAP continuous", static_cast<long long>(rows),
                without, with, ratio, 1.25, ratio <= 1.25 ? "met" : "not met");
    std::vector<double> costs;
    for (int64_t n : marker_rows) {
        const std::string member = "points_" + std::to_string(n);
        if (!fs::exists(dir + "/" + member + ".csv")) write_points(dir + "/" + member + ".csv", n);
        if (!both(head + "plotdata=b." + member + " noautolegend;\n  openstreetmap;\n  scatter x=lon y=lat;\nrun;\n",
                  without, with))
            return std::printf("SCATTER markers: FAILED (see %s)\n", prog.c_str()), false;
        costs.push_back(with - without);
        std::printf("%-34s %9lld %14.0f %14.0f %6.3fx %6s\n", "SCATTER markers", static_cast<long long>(n), without,
                    with, with / without, "-");
    }
    if (costs.size() >= 2) {
        double growth = costs.back() / costs.front(),
               limit = 1.1 * static_cast<double>(marker_rows.back()) / static_cast<double>(marker_rows.front());
        ok = ok && growth <= limit;
        std::printf("  growth of the markers' picture cost from %lld to %lld rows: %.2fx (limit %.2fx): %s\n",
                    static_cast<long long>(marker_rows.front()), static_cast<long long>(marker_rows.back()), growth,
                    limit, growth <= limit ? "met" : "not met");
    }
    return ok;
}

struct Step {
    std::string title;
    std::string statements;    // PROC options and plot statement
    bool map, response;        // the files it reads
    bool per_rows;             // false: the response is not read, one row of the table
    double limit_1m, limit_more;   // ratio limits at up to 1M rows and beyond; 0: none
};

// Plot data for BY mode whose group values are nearly all distinct: ten BY
// groups in order, and one value in ten seen a second time, in another group.
void write_group_data(const std::string& path, int64_t rows) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fputs("year,lon,lat,kind\n", f);
    for (int64_t i = 0; i < rows; ++i) {
        int64_t kind = i % 10 == 9 ? i / 2 : i;
        std::fprintf(f, "%lld,%lld.5,%lld.25,k%lld\n", static_cast<long long>(2000 + i * 10 / rows),
                     static_cast<long long>(i % 360 - 180), static_cast<long long>(i % 180 - 90),
                     static_cast<long long>(kind));
    }
    std::fclose(f);
}

// A path whose cost once grew faster than its input: the program for size n.
struct GrowthPath {
    std::string title;
    const char* unit;
    std::vector<int64_t> sizes;
    std::string (*program)(const std::string& dir, int64_t n);
};

std::string group_program(const std::string& dir, int64_t rows) {
    std::string member = "groups_" + std::to_string(rows);
    if (!fs::exists(dir + "/" + member + ".csv")) write_group_data(dir + "/" + member + ".csv", rows);
    return "library b \"" + dir + "\";\nproc tervo plotdata=b." + member +
           " nocycleattrs noautolegend;\n  by year;\n  openstreetmap;\n  scatter x=lon y=lat / group=kind;\nrun;\n";
}

// P named plots and one KEYLEGEND that lists the P names.
std::string legend_program(const std::string& dir, int64_t plots) {
    write_file(dir + "/points.csv", "lon,lat\n1.5,2.5\n-3.5,40.25\n");
    std::string text = "library b \"" + dir + "\";\nproc tervo plotdata=b.points nocycleattrs;\n  openstreetmap;\n";
    for (int64_t p = 1; p <= plots; ++p) text += "  scatter x=lon y=lat / name=\"p" + std::to_string(p) + "\";\n";
    text += "  keylegend";
    for (int64_t p = 1; p <= plots; ++p) text += " \"p" + std::to_string(p) + "\"";
    return text + ";\nrun;\n";
}

// A RATTRMAP= data set of 100 rows with C numbered COLORMODELk columns.
std::string rattrmap_program(const std::string& dir, int64_t columns) {
    write_file(dir + "/points.csv", "lon,lat,pop\n1.5,2.5,1\n-3.5,40.25,2\n");
    std::string member = "rmap_" + std::to_string(columns);
    if (!fs::exists(dir + "/" + member + ".csv")) {
        std::string models;
        std::string text = "id,min,max";
        for (int64_t k = 1; k <= columns; ++k) {
            text += ",colormodel" + std::to_string(k);
            models += ",red";
        }
        text += "\n";
        for (int64_t r = 0; r < 100; ++r) text += "r," + std::to_string(r) + "," + std::to_string(r + 1) + models + "\n";
        write_file(dir + "/" + member + ".csv", text);
    }
    return "library b \"" + dir + "\";\nproc tervo plotdata=b.points rattrmap=b." + member +
           " nocycleattrs noautolegend;\n  openstreetmap;\n  scatter x=lon y=lat / colorresponse=pop rattrid=r;\nrun;\n";
}

// A DATTRMAP= data set of one map whose N rows each have a color of their own.
std::string dattrmap_program(const std::string& dir, int64_t colors) {
    write_file(dir + "/kinds.csv", "lon,lat,kind\n1.5,2.5,v1\n-3.5,40.25,v2\n");
    std::string member = "dmap_" + std::to_string(colors);
    if (!fs::exists(dir + "/" + member + ".csv")) {
        std::FILE* f = std::fopen((dir + "/" + member + ".csv").c_str(), "wb");
        if (!f) {
            std::perror(member.c_str());
            std::exit(1);
        }
        std::fputs("id,value,markercolor\n", f);
        // An odd step over 2^24: every row's code differs.
        for (int64_t r = 0; r < colors; ++r)
            std::fprintf(f, "c,v%lld,cx%06llx\n", static_cast<long long>(r),
                         static_cast<unsigned long long>((r * 40503) % 0x1000000));
        std::fclose(f);
    }
    return "library b \"" + dir + "\";\nproc tervo plotdata=b.kinds dattrmap=b." + member +
           " nocycleattrs noautolegend;\n  openstreetmap;\n  scatter x=lon y=lat / group=kind attrid=c;\nrun;\n";
}

// P plots over one data set of P label columns, each plot labelled by a
// column of its own: the renderer checks every plot's columns against the
// data's.
std::string datalabel_program(const std::string& dir, int64_t plots) {
    std::string member = "labels_" + std::to_string(plots);
    if (!fs::exists(dir + "/" + member + ".csv")) {
        std::string header = "lon,lat", row = "1.5,2.5";
        for (int64_t p = 1; p <= plots; ++p) {
            header += ",c" + std::to_string(p);
            row += ",t";
        }
        write_file(dir + "/" + member + ".csv", header + "\n" + row + "\n");
    }
    std::string text = "library b \"" + dir + "\";\nproc tervo plotdata=b." + member + " nocycleattrs noautolegend;\n"
                       "  openstreetmap;\n";
    for (int64_t p = 1; p <= plots; ++p) text += "  scatter x=lon y=lat / datalabel=c" + std::to_string(p) + ";\n";
    return text + "run;\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "parse") == 0) return parse_files(argc - 2, argv + 2);
    std::string minihost, map, dir, rows_text = "1000000,5000000", group_text = "10000,100000",
                                    legend_text = "400,4000", rattrmap_text = "1000,4000",
                                    dattrmap_text = "20000,80000", datalabel_text = "2000,8000",
                                    picture_text = "1000000,2000000";
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--minihost") minihost = argv[i + 1];
        else if (a == "--map") map = argv[i + 1];
        else if (a == "--dir") dir = argv[i + 1];
        else if (a == "--rows") rows_text = argv[i + 1];
        else if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--group-rows") group_text = argv[i + 1];
        else if (a == "--legend-plots") legend_text = argv[i + 1];
        else if (a == "--rattrmap-columns") rattrmap_text = argv[i + 1];
        else if (a == "--dattrmap-colors") dattrmap_text = argv[i + 1];
        else if (a == "--datalabel-plots") datalabel_text = argv[i + 1];
        else if (a == "--picture-rows") picture_text = argv[i + 1];
    }
    if (minihost.empty() || map.empty() || dir.empty()) {
        std::fprintf(stderr,
                     "usage: step_bench --minihost PATH --map MAP.csv --dir DIR [--rows N,N] [--runs R]\n"
                     "                  [--group-rows N,N] [--legend-plots N,N] [--rattrmap-columns N,N]\n"
                     "                  [--dattrmap-colors N,N] [--datalabel-plots N,N]\n"
                     "                  [--picture-rows N,N|none]\n");
        return 2;
    }
    std::vector<int64_t> rows = sizes_of(rows_text);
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

    // Wall and user CPU time, each against the bare parse of the same run;
    // the limit holds on the user ratio.
    std::printf("%-28s %9s %8s %8s %7s %8s %8s %7s %6s %9s %9s  %s\n", "step", "rows", "parse s", "step s", "ratio",
                "parse u", "step u", "u ratio", "limit", "peak MiB", "input MiB", "");
    int failures = 0;
    const std::string out_dir = dir + "/out";
    const std::string prog_path = dir + "/step.prog";
    auto failed_run = [&](const Outcome& o) { return o.status != 0 || !fs::exists(out_dir + "/tervo-1.tmpl"); };
    for (const Step& st : steps) {
        // The step's fastest times per row count: of the runs, the ones least
        // slowed by whatever else the machine does.
        std::vector<int64_t> sizes;
        std::vector<double> fastest_wall, fastest_user;
        for (size_t ri = 0; ri < (st.per_rows ? rows.size() : 1); ++ri) {
            int64_t n = rows[ri];
            std::string member = "resp_" + std::to_string(n);
            std::string text = st.statements;
            if (size_t at = text.find("RESP"); at != std::string::npos) text.replace(at, 4, member);
            size_t semi = text.find(';');
            std::string program = "library b \"" + dir + "\";\nproc tervo " + text.substr(0, semi) +
                                  " noautolegend;\n  " + text.substr(semi + 2) + ";\nrun;\n";
            write_file(prog_path, program);
            std::vector<std::string> files;
            if (st.map) files.push_back(world);
            if (st.response) files.push_back(dir + "/" + member + ".csv");
            double input = 0;
            for (const std::string& f : files) input += static_cast<double>(fs::file_size(f));
            std::vector<std::string> ref_args = {self, "parse"};
            ref_args.insert(ref_args.end(), files.begin(), files.end());
            const std::vector<std::string> step_args = {minihost, "run", prog_path, "--out", out_dir, "--no-picture"};
            fs::remove_all(out_dir);

            std::vector<double> ratios, user_ratios, ref_times, step_times, ref_users, step_users;
            double peak = 0;
            bool failed = false;
            for (int r = 0; r < runs; ++r) {
                Outcome ref = run(ref_args), step = run(step_args);
                if (ref.status != 0 || failed_run(step)) failed = true;
                ratios.push_back(step.seconds / ref.seconds);
                user_ratios.push_back(step.user / std::max(ref.user, 1e-6));
                ref_times.push_back(ref.seconds);
                step_times.push_back(step.seconds);
                ref_users.push_back(ref.user);
                step_users.push_back(step.user);
                peak = std::max(peak, step.peak_mib);
            }
            double ratio = median(user_ratios);
            sizes.push_back(n);
            fastest_wall.push_back(fewest(step_times));
            fastest_user.push_back(fewest(step_users));
            double limit = n > 1000000 ? st.limit_more : st.limit_1m;
            std::string verdict = failed ? "FAILED (see " + prog_path + ")"
                                  : limit == 0 ? ""
                                  : ratio <= limit ? "met"
                                                   : "not met";
            if (failed) ++failures;
            char limit_text[16] = "-";
            if (limit > 0) std::snprintf(limit_text, sizeof limit_text, "%.1f", limit);
            std::printf("%-28s %9s %8.3f %8.3f %6.2fx %8.3f %8.3f %6.2fx %6s %9.0f %9.1f  %s\n", st.title.c_str(),
                        st.per_rows ? std::to_string(n).c_str() : "-", median(ref_times), median(step_times),
                        median(ratios), median(ref_users), median(step_users), ratio, limit_text, peak,
                        input / (1 << 20), verdict.c_str());
            if (st.title.find("QUANTILE") != std::string::npos && ri + 1 == rows.size()) {
                double times = peak * (1 << 20) / input;
                std::printf("  peak of QUANTILE at %lld rows: %.1fx its input (limit 4x): %s\n",
                            static_cast<long long>(n), times, times <= 4 ? "met" : "not met");
            }
            if (failed) std::fputs(program.c_str(), stdout);
        }
        print_growth(st.title, sizes, fastest_wall, fastest_user, "rows");
    }

    const std::vector<GrowthPath> paths = {
        {"BY mode, GROUP= values distinct", "rows", sizes_of(group_text), &group_program},
        {"KEYLEGEND listing P plots", "plots", sizes_of(legend_text), &legend_program},
        {"RATTRMAP= with C COLORMODELk", "columns", sizes_of(rattrmap_text), &rattrmap_program},
        {"DATTRMAP= with N colors", "colors", sizes_of(dattrmap_text), &dattrmap_program},
        {"DATALABEL= column per plot", "plots", sizes_of(datalabel_text), &datalabel_program},
    };
    std::printf("\n%-32s %9s %8s %8s %9s  %s\n", "path", "size", "step s", "user s", "peak MiB", "");
    for (const GrowthPath& path : paths) {
        std::vector<double> fastest_wall, fastest_user;
        for (int64_t n : path.sizes) {
            std::string program = path.program(dir, n);
            write_file(prog_path, program);
            fs::remove_all(out_dir);
            std::vector<double> walls, users;
            double peak = 0;
            bool failed = false;
            for (int r = 0; r < runs; ++r) {
                Outcome o = run({minihost, "run", prog_path, "--out", out_dir, "--no-picture"});
                if (failed_run(o)) failed = true;
                walls.push_back(o.seconds);
                users.push_back(o.user);
                peak = std::max(peak, o.peak_mib);
            }
            if (failed) ++failures;
            fastest_wall.push_back(fewest(walls));
            fastest_user.push_back(fewest(users));
            std::printf("%-32s %9lld %8.3f %8.3f %9.0f  %s\n", path.title.c_str(), static_cast<long long>(n),
                        median(walls), median(users), peak,
                        failed ? ("FAILED (see " + prog_path + ")").c_str() : "");
            if (failed) break;
        }
        if (fastest_user.size() == path.sizes.size()) print_growth(path.title, path.sizes, fastest_wall, fastest_user, path.unit);
    }
    if (picture_text != "none" && !picture_costs(minihost, dir, rows.front(), sizes_of(picture_text))) ++failures;
    return failures ? 1 : 0;
}
