// Data libraries: folders of CSV members, opened as data sets whose address
// is the DataHandle the module receives.
#pragma once

#include <string>

#include "host/all_records.h"

namespace mh {

class Host;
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

// Variables, numbered from 1 in stored order.
int variable_count(const DataSet* data);
int find_variable_number(const DataSet* data, const std::string& name);   // 0 when absent; case ignored
const VariableInfo* variable_info(const DataSet* data, int number);       // null when out of range

}  // namespace mh
