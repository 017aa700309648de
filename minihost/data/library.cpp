// Data libraries: library names, where members lie, opening data sets, and
// the life of open data sets.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/host.h"
#include "core/protected_files.h"
#include "core/statements.h"
#include "core/text.h"
#include "data/csv_reader.h"
#include "data/data_set.h"
#include "data/member_loading.h"

namespace fs = std::filesystem;

namespace mh {

// The first character must be a letter or an underscore, the rest letters, digits or underscores,
// up to max characters. Libraries use 8 and members 32.
bool valid_name(const std::string& name, size_t max) {
    if (name.empty() || name.size() > max) return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A relative path is joined to base. lexically_normal folds "." and ".." as text without touching
// the disk, so base "/p" with "../d" gives "/d". An empty base leaves a relative path relative.
std::string resolve(const std::string& base, const std::string& path) {
    fs::path p(path);
    if (p.is_absolute() || base.empty()) return p.lexically_normal().string();
    return (fs::path(base) / p).lexically_normal().string();
}

namespace {

// Handles ASCII letters only; other bytes pass through unchanged.
std::string lower_text(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The names in `folder` (none when it cannot be read). Read with readdir:
// the library's directory iterator ends the process when memory runs out
// inside it, where this throws std::bad_alloc like everything else.
std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    // Closes the directory on every exit, including an exception thrown while a name is copied.
    struct Closer {
        DIR* dir;
        ~Closer() { closedir(dir); }
    } closer{dir};
    while (const dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        // "." and ".." are skipped, so callers see only real entries.
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

// A file of `folder` whose name equals `wanted` without regard to case; an
// exact match wins. Empty when there is none.
std::string find_file(const std::string& folder, const std::string& wanted) {
    std::error_code ec;
    // The exact name is tried first. The error_code overloads report problems as false instead of
    // throwing.
    fs::path exact = fs::path(folder) / wanted;
    if (fs::is_regular_file(exact, ec)) return exact.string();
    std::string w = lower_text(wanted);
    // With no exact match, the first case-insensitive match in readdir order wins, so for two
    // names that differ only in case, the one the directory lists first is used. Entries that are
    // not regular files are passed over.
    for (const std::string& name : folder_entries(folder)) {
        if (lower_text(name) != w) continue;
        fs::path p = fs::path(folder) / name;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

}  // namespace

// "work" and "cars" give "WORK.CARS", the form used in messages.
std::string display(const std::string& library, const std::string& member) {
    return upper_text(library) + "." + upper_text(member);
}

// files may be partly filled even when this fails. A member is a CSV file or a view, never both,
// and a sidecar is looked for only beside a CSV member.
bool locate_in_folder(const std::string& folder, const std::string& shown, const std::string& member,
                      MemberFiles& files, std::string& error) {
    files.csv = find_file(folder, member + ".csv");
    files.view = find_file(folder, member + ".view");
    if (!files.csv.empty() && !files.view.empty()) {
        error = "ERROR: Data set " + shown + " is both " + fs::path(files.csv).filename().string() + " and " +
                fs::path(files.view).filename().string() + " in " + folder + ". Remove one of them.";
        return false;
    }
    if (files.csv.empty() && files.view.empty()) {
        error = "ERROR: Data set " + shown + " does not exist: " + folder + " has no " + member + ".csv and no " +
                member + ".view.";
        return false;
    }
    if (!files.csv.empty()) files.sidecar = find_file(folder, member + ".vars.csv");
    return true;
}

// Same rule as for library names, but up to 32 characters.
bool check_member_name(const std::string& member, std::string& error) {
    if (valid_name(member, 32)) return true;
    error = "ERROR: \"" + member +
            "\" is not a member name. A member name has 1 to 32 letters, digits or underscores and does not "
            "begin with a digit.";
    return false;
}

bool locate_member(DataService& svc, const std::string& library, const std::string& member, std::string& folder,
                   MemberFiles& files, std::string& error) {
    // An empty library means WORK. The upper-cased name is the key that assign stores under.
    std::string lib = upper_text(library.empty() ? "WORK" : library);
    if (!check_member_name(member, error)) return false;
    // WORK need not be assigned: work_folder falls back to the program folder or ".".
    if (lib == "WORK") {
        folder = svc.work_folder();
    } else {
        auto it = svc.libraries.find(lib);
        if (it == svc.libraries.end()) {
            error = "ERROR: The library " + lib + " is not assigned. Assign it with library " + lower_text(lib) +
                    " \"folder\"; or run minihost with --lib " + lib + "=FOLDER.";
            return false;
        }
        folder = it->second;
    }
    return locate_in_folder(folder, display(lib, member), member, files, error);
}

std::shared_ptr<const Table> load_table(DataService& svc, const std::string& library, const std::string& folder,
                                        const MemberFiles& files, int depth, std::vector<std::string>& read,
                                        std::string& error) {
    // Every file the member uses is added to read before loading, so read lists them even when
    // loading then fails.
    for (const std::string* f : {&files.csv, &files.sidecar, &files.view})
        if (!f->empty()) read.push_back(*f);
    // A view is loaded through load_view, with the nesting depth passed on. Otherwise the CSV file
    // and its optional sidecar are loaded.
    if (!files.view.empty()) return load_view(svc, library, folder, files.view, depth, read, error);
    return load_csv_member(files.csv, files.sidecar, error);
}

namespace {

// The data set of a loaded table, its data-set options applied: a view is
// read through minihost's own reader, a member generically.
DataSet* open_table(DataService& svc, std::shared_ptr<const Table> table, bool view, std::string display_name,
                    const std::string& library, const std::string& member, const std::string& options,
                    std::string& error) {
    // Built under a unique_ptr, so a failure in apply_options frees it. Only adopt hands ownership
    // to the service.
    auto ds = std::make_unique<DataSet>();
    ds->kind = view ? DataKind::View : DataKind::Member;
    // Members are marked for generic reading; views get no flag.
    ds->head.flags = view ? 0 : DATASET_GENERIC_READ;
    ds->display_name = std::move(display_name);
    ds->set_table(std::move(table));
    // A view's descriptor gets -1 as its count; a member's gets the table's row count.
    fill_descriptor(ds->descriptor, library, member, view ? "VIEW" : "DATA", view ? -1 : ds->table->count);
    // Load warnings are logged even if the options below then fail.
    for (const std::string& warning : ds->table->warnings) svc.host.log().line(warning);
    if (!apply_options(*ds, options, error)) return nullptr;
    // refilter runs last, so the row list reflects the data set as apply_options left it.
    ds->refilter();
    return svc.adopt(std::move(ds));
}

}  // namespace

// ------------------------------------------------------------------ DataSet

DataSet::~DataSet() = default;

// Rebuilds passing, the indexes of stored rows that meet both filters. When neither filter is set,
// all_pass is true and passing stays empty.
void DataSet::refilter() {
    passing.clear();
    all_pass = !option_filter && !applied_filter;
    if (!all_pass && table) {
        const int64_t n = stored_count();
        for (int64_t r = 0; r < n; ++r) {
            const unsigned char* row = table->row(r);
            if (option_filter && !option_filter->matches(row)) continue;
            if (applied_filter && !applied_filter->matches(row)) continue;
            passing.push_back(r);
        }
    }
    // Any sort order and read position belonged to the old row list, so reading starts again from
    // the beginning.
    sorted_keys.clear();
    sorted_rows.reset();
    position = 0;
    has_record = false;
    in_groups = false;
}

void DataSet::set_table(std::shared_ptr<const Table> rows) {
    // Both buffers are sized from rows before rows is moved into table. The record is blank-filled
    // and is at least one byte, even when record_length is 0 or less.
    std::vector<unsigned char> record(static_cast<size_t>(std::max<int32_t>(1, rows->record_length)), ' ');
    std::vector<int32_t> blank(rows->held_apart_count(), 0);
    table = std::move(rows);
    current = std::move(record);
    shown = std::move(blank);
}

// ------------------------------------------------------------------ DataService

DataService::DataService(Host& h) : host(h) {
    // At every step end, open data sets, kept filters and bindings are dropped, along with the BY
    // lists and the stopped flag, so nothing opened outlives its step.
    host.add_step_end_hook([this] {
        close_all();
        by_variables.clear();
        step_stopped = false;
    });
    // Lets ProtectedFiles collect the library files through list_data_files.
    host.service<ProtectedFiles>().add_lister([this](auto& files) { list_data_files(files); });
    apply_settings();
}

// The files of every data set of the assigned libraries and of those the
// program assigns, now or later, and every file that the step's open data
// sets were read from.
void DataService::list_data_files(std::vector<std::pair<std::string, std::string>>& files) {
    // Folders are taken in this order: assigned libraries, WORK, then the libraries the program's
    // LIBRARY statements name (from keep_library_files), even before those statements run.
    std::vector<std::pair<std::string, std::string>> folders(libraries.begin(), libraries.end());
    folders.emplace_back("WORK", work_folder());
    folders.insert(folders.end(), program_libraries.begin(), program_libraries.end());
    for (const auto& [lib, folder] : folders) {
        for (const std::string& name : folder_entries(folder)) {
            const std::string lower = lower_text(name);
            auto ends = [&](const std::string& tail) {
                // The name must be longer than the suffix, so a file called just ".csv" is not
                // taken.
                return lower.size() > tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
            };
            // ".vars.csv" is tested before ".csv", because it also ends with ".csv".
            const char* kind = ends(".vars.csv") ? "the sidecar of the data set "
                               : ends(".csv")    ? "the member file of the data set "
                               : ends(".view")   ? "the view "
                                                 : nullptr;
            if (!kind) continue;
            // Strips 9, 4 or 5 characters: "Cars.vars.csv" gives member "Cars".
            std::string member = name.substr(0, name.size() - (ends(".vars.csv") ? 9 : ends(".csv") ? 4 : 5));
            // Names that are not member names, such as "my-data.csv", are not listed.
            if (valid_name(member, 32)) files.emplace_back((fs::path(folder) / name).string(), kind + display(lib, member));
        }
    }
    for (const DataSet* ds : opened())
        for (const std::string& f : ds->files)
            files.emplace_back(f, "a file that the step's data set " + ds->display_name + " is read from");
}

namespace {
// The read path asks for the service on every record; the current host's
// is kept here until that host changes or the service ends.
DataService* g_current_service = nullptr;
}  // namespace

DataService::~DataService() {
    // Clears the cache, so data_service never returns a destroyed service.
    if (g_current_service == this) g_current_service = nullptr;
}

DataService& data_service() {
    Host& host = Host::current();
    // The cached service is fetched again whenever the current host differs from the cached
    // service's host.
    if (!g_current_service || &g_current_service->host != &host) g_current_service = &host.service<DataService>();
    return *g_current_service;
}

void DataService::apply_settings() {
    // Runs once; both the constructor and work_folder call it.
    if (settings_applied_) return;
    settings_applied_ = true;
    for (auto& [name, folder] : host.settings().libraries) {
        std::string error;
        std::error_code ec;
        // Each folder is made absolute and normalized. An entry that fails is logged, and the rest
        // are still assigned.
        if (!assign(name, fs::absolute(folder, ec).lexically_normal().string(), error)) host.log().line(error);
    }
}

std::string DataService::work_folder() {
    apply_settings();
    auto it = libraries.find("WORK");
    if (it != libraries.end()) return it->second;
    // Uses an assigned WORK first, then the program folder, then the current directory.
    return program_folder.empty() ? "." : program_folder;
}

bool DataService::assign(const std::string& name, const std::string& folder, std::string& error) {
    // The name is checked against 8 characters and the folder for existence before storing. A
    // later assignment of the same upper-cased name replaces the folder.
    if (!valid_name(name, 8)) {
        error = "ERROR: \"" + name +
                "\" is not a library name. A library name has 1 to 8 letters, digits or underscores and does not "
                "begin with a digit.";
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "ERROR: The folder \"" + folder + "\" of library " + upper_text(name) +
                " does not exist. Name a folder that holds the library's CSV files.";
        return false;
    }
    libraries[upper_text(name)] = folder;
    return true;
}

// Handles are DataSet addresses, since adopt keys open_ by them. A one-entry cache answers
// repeated lookups, and close and close_all reset it, so a closed set is never returned.
DataSet* DataService::lookup(const void* handle) const {
    if (!handle) return nullptr;
    if (handle == last_handle_) return last_set_;
    auto it = open_.find(handle);
    if (it == open_.end()) return nullptr;
    last_handle_ = handle;
    last_set_ = it->second.get();
    return last_set_;
}

bool DataService::is_binding(const void* binding) const {
    if (!binding) return false;
    // Same one-entry cache as lookup; drop_binding and close_all clear it.
    if (binding == last_binding_) return true;
    if (!bindings_.count(binding)) return false;
    last_binding_ = binding;
    return true;
}

void DataService::drop_binding(const void* binding) {
    bindings_.erase(binding);
    if (binding == last_binding_) last_binding_ = nullptr;
}

// open_ is ordered by address, so the result is sorted by serial, which follows open order.
std::vector<const DataSet*> DataService::opened() const {
    std::vector<const DataSet*> out;
    for (const auto& [handle, data] : open_) out.push_back(data.get());
    std::sort(out.begin(), out.end(), [](const DataSet* a, const DataSet* b) { return a->serial < b->serial; });
    return out;
}

DataSet* DataService::by_serial(uint32_t serial) const {
    for (const auto& [handle, data] : open_)
        if (data->serial == serial) return data.get();
    return nullptr;
}

// The set's own address becomes its handle. Each set gets the next serial and the shared read
// callback.
DataSet* DataService::adopt(std::unique_ptr<DataSet> data) {
    DataSet* p = data.get();
    p->head.read = read_from_handle;
    p->serial = next_serial_++;
    open_[p] = std::move(data);
    return p;
}

void DataService::close(DataSet* data) {
    auto it = open_.find(data);
    if (it == open_.end()) return;
    // A pointer not in open_ is ignored. The binding keys point into this set's bindings, so they
    // are dropped before the set is freed.
    for (auto& b : it->second->bindings) drop_binding(&b->record);
    open_.erase(it);
    last_handle_ = nullptr;
    last_set_ = nullptr;
}

void DataService::close_all() {
    open_.clear();
    bindings_.clear();
    filters_.clear();
    last_handle_ = nullptr;
    last_set_ = nullptr;
    last_binding_ = nullptr;
}

// The service owns filters until close_all; the returned pointer is valid only until then.
WhereFilter* DataService::keep(std::unique_ptr<WhereFilter> filter) {
    filters_.push_back(std::move(filter));
    return filters_.back().get();
}

bool DataService::is_kept(const void* filter) const {
    for (auto& f : filters_)
        if (f.get() == filter) return true;
    return false;
}

std::vector<std::string> DataService::running_by_variables() {
    // Returns a copy of the BY names for the step that StepInput reports, or an empty list.
    const Step* step = host.service<StepInput>().step;
    auto it = by_variables.find(step);
    return it == by_variables.end() ? std::vector<std::string>{} : it->second;
}

// ------------------------------------------------------------------ the interface

namespace {

// A data set that does not fit in the memory there is: the ERROR names it,
// nothing of it stays open, and the step ends as out of memory.
template <class F>
DataSet* open_within_memory(const std::string& shown, std::string& error, F&& open) {
    // returned stays false when open did not return normally and the guard handled what was
    // thrown. error is then cleared so the caller does not report it again. A null returned by
    // open keeps its error.
    bool returned = false;
    DataSet* ds = guarded_for_data_set<DataSet*>("holding", shown, [&] {
        DataSet* opened = open();
        returned = true;
        return opened;
    });
    if (!returned) error.clear();   // what was thrown has been reported
    return ds;
}

}  // namespace

DataSet* open_dataset(Host& host, const std::string& library, const std::string& member,
                      const std::string& options, std::string& error) {
    // The member keeps its spelling for the case-insensitive file search; only the display and
    // descriptor names are upper-cased.
    std::string lib = upper_text(library.empty() ? "WORK" : library);
    return open_within_memory(display(lib, member), error, [&]() -> DataSet* {
        DataService& svc = host.service<DataService>();
        std::string folder;
        MemberFiles files;
        if (!locate_member(svc, library, member, folder, files, error)) return nullptr;
        std::vector<std::string> read;
        auto table = load_table(svc, lib, folder, files, 0, read, error);
        if (!table) return nullptr;
        DataSet* ds =
            open_table(svc, table, !files.view.empty(), display(lib, member), lib, upper_text(member), options, error);
        if (ds) ds->files = std::move(read);
        return ds;
    });
}

DataSet* open_dataset_path(Host& host, const std::string& path, const std::string& options, std::string& error) {
    return open_within_memory("\"" + path + "\"", error, [&]() -> DataSet* {
        DataService& svc = host.service<DataService>();
        // A relative path is taken from the program folder.
        std::string full = resolve(svc.program_folder, path);
        fs::path p(full);
        std::string ext = lower_text(p.extension().string());
        MemberFiles files;
        std::string stem = p.stem().string();
        // Any extension but .view is read as CSV, and a sidecar is looked for only beside a .csv
        // file: "data/Cars.csv" looks for "data/Cars.vars.csv".
        if (ext == ".view") {
            files.view = full;
        } else {
            files.csv = full;
            if (ext == ".csv") {
                std::string sidecar = (p.parent_path() / (stem + ".vars.csv")).string();
                std::error_code ec;
                if (fs::is_regular_file(sidecar, ec)) files.sidecar = sidecar;
            }
        }
        std::string folder = p.parent_path().string();
        std::vector<std::string> read;
        auto table = load_table(svc, "", folder, files, 0, read, error);
        if (!table) return nullptr;
        DataSet* ds =
            open_table(svc, table, !files.view.empty(), "\"" + path + "\"", "", upper_text(stem), options, error);
        if (ds) {
            ds->path = full;
            ds->files = std::move(read);
        }
        return ds;
    });
}

void close_dataset(Host& host, DataSet* data) { host.service<DataService>().close(data); }

bool dataset_reference(Host& host, const void* handle, DataSetReference& out) {
    const DataSet* ds = host.service<DataService>().lookup(handle);
    if (!ds) return false;
    // Reset, so no field survives from an earlier use of out.
    out = {};
    const TableDescriptor& d = ds->descriptor;
    // The fixed-width library field is read in full, and its trailing blanks and NULs are trimmed.
    std::string library = upper_text(std::string(d.library, sizeof d.library));
    while (!library.empty() && (library.back() == ' ' || library.back() == '\0')) library.pop_back();
    // Clamped, so the member length never reaches past the member array.
    int n = std::clamp<int>(d.member_length, 0, static_cast<int>(sizeof d.member));
    // A name is given unless the set was opened by path with no library.
    if (!library.empty() || ds->path.empty()) out.name = library + "." + std::string(d.member, static_cast<size_t>(n));
    out.path = ds->path;
    if (ds->option_filter) out.where = ds->option_filter->text;
    if (ds->applied_filter) out.step_where = ds->applied_filter->text;
    out.obs = ds->obs_cap;
    return true;
}

int variable_count(const DataSet* data) {
    return data && data->table ? static_cast<int>(data->table->vars.size()) : 0;
}

std::string source_file(const DataSet* data) { return data && data->table ? data->table->file : ""; }

int find_variable_number(const DataSet* data, const std::string& name) {
    if (!data || !data->table) return 0;
    std::string n = name;
    while (!n.empty() && n.back() == ' ') n.pop_back();
    // Trailing blanks are trimmed before the lookup. The result is the table's index plus one, and
    // 0 when there is no data set or table.
    return data->table->find(n) + 1;
}

// Numbers are 1-based; anything outside 1 to the variable count gives null.
const VariableInfo* variable_info(const DataSet* data, int number) {
    if (!data || !data->table || number < 1 || number > static_cast<int>(data->table->vars.size())) return nullptr;
    return &data->table->vars[static_cast<size_t>(number - 1)].info;
}

void set_program_folder(Host& host, const std::string& folder) {
    std::error_code ec;
    // Stored absolute and normalized; it is the base for relative LIBRARY folders and data set
    // paths.
    host.service<DataService>().program_folder = fs::absolute(folder, ec).lexically_normal().string();
}

bool assign_library(Host& host, const std::string& name, const std::string& folder, std::string& error) {
    return host.service<DataService>().assign(name, folder, error);
}

std::vector<std::string> by_variables(Host& host) { return host.service<DataService>().running_by_variables(); }

// An id of 0 names no data set.
DataSet* data_set_of(Host& host, uint32_t host_data_id) {
    return host_data_id ? host.service<DataService>().by_serial(host_data_id) : nullptr;
}

bool step_stopped_by_data(Host& host) { return host.service<DataService>().step_stopped; }

std::vector<std::string> data_sets_without_observations(Host& host) {
    std::vector<std::string> out;
    for (const DataSet* ds : host.service<DataService>().opened()) {
        // Work data sets and sets with readable records are skipped. The message gives the first
        // reason that holds: nothing stored, then OBS=0, otherwise the WHERE= condition.
        if (ds->kind == DataKind::Work || ds->readable_count() > 0) continue;
        const std::string& name = ds->display_name;
        if (ds->stored_count() == 0)
            out.push_back(ds->kind == DataKind::View ? "The view " + name + " selects no observation."
                                                     : "The data set " + name + " has no observations.");
        else if (ds->obs_cap == 0)
            out.push_back("OBS=0 reads no observation of " + name + ".");
        else
            out.push_back("No observation of " + name + " meets its WHERE= condition.");
    }
    return out;
}

const unsigned char* current_record(const DataSet* data) { return data ? data->current.data() : nullptr; }

// Returns -1 for numbers outside 1 to the variable count.
int variable_offset(const DataSet* data, int number) {
    if (!data || !data->table || number < 1 || number > static_cast<int>(data->table->vars.size())) return -1;
    return data->table->vars[static_cast<size_t>(number - 1)].offset;
}

const unsigned char* read_next_record(DataSet* data) {
    int32_t status = 0;
    // The status that read_record writes is not passed on.
    return data ? read_record(*data, &status) : nullptr;
}

void rewind_dataset(DataSet* data) {
    if (data) rewind(*data);
}

}  // namespace mh
