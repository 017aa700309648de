// Data libraries: folders of CSV members, opened as data sets whose address
// is the DataHandle the module receives.
#pragma once

#include <string>
#include <vector>

#include "all_records.h"

namespace mh {

class Host;
struct Statement;
struct DataSet;   // an open data set; a DataHandle is a DataSet*

// Opens LIBRARY.MEMBER (library "" means WORK) with the data-set options
// text that followed the name in parentheses ("where=(...) obs=n", or "").
// On failure returns null and sets `error` to the ERROR line to log.
// Data sets opened while a step runs are closed when the step ends.
DataSet* open_dataset(Host& host, const std::string& library, const std::string& member,
                      const std::string& options, std::string& error);
// Opens a data set named by a quoted file path.
DataSet* open_dataset_path(Host& host, const std::string& path, const std::string& options,
                           std::string& error);
void close_dataset(Host& host, DataSet* data);

// The host's file writes never make or change a data set's file: a name
// ending in .csv or .view, in any case and in any folder, whether the file
// exists or not; and, once kept at the end of a step, every file that the
// step's data sets were read from, for the rest of the run.
void protect_data_file_names(Host& host);
void keep_files_read_protected(Host& host);
// The files of the library that the LIBRARY statement `s` assigns, kept
// also before the statement runs (minihost reads the whole program first).
// Any other statement is passed over.
void keep_library_files(Host& host, const Statement& s);

// How a graph request names an open data set and the rows the step reads
// of it: those that meet both conditions, up to the OBS= cap.
struct DataSetReference {
    std::string name;         // LIB.MEMBER; "" for a data set opened by path that no library holds
    std::string path;         // the file of a data set opened by its path, else ""
    std::string where;        // WHERE= of its data-set options, else ""
    std::string step_where;   // the condition the step applied to it through the host, else ""
    int64_t obs = -1;         // OBS=, or -1
};
// False when `handle` is not an open data set.
bool dataset_reference(Host& host, const void* handle, DataSetReference& out);

// Variables, numbered from 1 in stored order.
int variable_count(const DataSet* data);
// The CSV file a data set's rows come from (of a view, the member it reads).
std::string source_file(const DataSet* data);
int find_variable_number(const DataSet* data, const std::string& name);   // 0 when absent; case ignored
const VariableInfo* variable_info(const DataSet* data, int number);       // null when out of range

// The folder of the running program: the WORK library unless --lib WORK=DIR
// says otherwise, and the base of relative LIBRARY folders and quoted paths.
void set_program_folder(Host& host, const std::string& folder);
// Assigns a library name (1 to 8 characters) to a folder that exists.
bool assign_library(Host& host, const std::string& name, const std::string& folder, std::string& error);

// The BY variables of the running step, in BY-statement order (empty when
// the step has no BY statement).
std::vector<std::string> by_variables(Host& host);

// The record read last, in record layout; its address stays the same for
// the life of the data set (of a work table, from its sort on). A variable's
// value is at its offset.
const unsigned char* current_record(const DataSet* data);
int variable_offset(const DataSet* data, int number);   // -1 when out of range
// The open data set that a VariableInfo from get_variable_info names in its
// host_data_id; null when that data set is no longer open.
DataSet* data_set_of(Host& host, uint32_t host_data_id);
// True once a data error (BY groups that the data does not follow, a BY
// variable it lacks) has stopped the running step; render_graph then
// answers DATA_STEP_STOPPED (core/host.h).
bool step_stopped_by_data(Host& host);
// In a step with a BY statement: true when the rows that a read of the data
// set `handle` gives follow the BY variables in ascending order. Otherwise
// the ERROR names the first row out of order (or the BY variable the data
// set lacks) and the step is stopped. One pass over the rows.
bool check_by_order(Host& host, const void* handle);

// For each data set the running step opened that has no observation to
// read, in the order they were opened, one sentence that says why ("No
// observation of WORK.PTS meets its WHERE= condition.").
std::vector<std::string> data_sets_without_observations(Host& host);

// A value shown in a format text such as COMMA8.2 or $12. (`text` null for
// a number); false when minihost has no such format or the value is not
// of its type. `out` has no leading or trailing blanks.
bool format_value_text(const std::string& format, double value, const std::string* text, std::string& out);

// Reads the next record (null at the end) and starts again from the first.
const unsigned char* read_next_record(DataSet* data);
void rewind_dataset(DataSet* data);

}  // namespace mh
