// The renderer's check that every column a plot statement of a template
// refers to is bound: to the plot's data (dataID=PLOTDATA, RESPONSEDATA or
// the map data), or defined by the template itself (attribute variables,
// tip role names).
#pragma once

#include <string>
#include <vector>

#include "graph/graph_output.h"

namespace mh {

// One reference that cannot be resolved: the plot statement's keyword, the
// option and the column as written.
struct UnresolvedColumn {
    std::string statement, option, column, data;
};

// Every unresolved column reference of the template's plot statements, in
// template order. `map_columns` are the variables of the map data set.
std::vector<UnresolvedColumn> find_unresolved_columns(const std::string& template_text,
                                                      const std::vector<GraphSource>& sources,
                                                      const std::vector<std::string>& map_columns);

// Logs a WARNING line for each unresolved reference of the request.
void check_template_columns(Host& host, const GraphRequest& request);

}  // namespace mh
