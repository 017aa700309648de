// The renderer's check that every column a plot statement of a template
// refers to is bound: to the plot's data (dataID=PLOTDATA, RESPONSEDATA or
// the map data), or defined by the template itself (attribute variables,
// whose var= column the plot's data must hold, and tip role names).
#pragma once

#include <string>
#include <vector>

#include "graph/graph_output.h"

namespace mh {

// One reference that cannot be resolved: the plot statement's keyword, the
// option and the column as written; for an attribute variable of the
// template, the column its var= binds and the attribute variable's name.
struct UnresolvedColumn {
    std::string statement, option, column, data, attrvar;
};

// Every unresolved column reference of the template's plot statements, in
// template order. `map_columns` are the variables of the map data set.
std::vector<UnresolvedColumn> find_unresolved_columns(const std::string& template_text,
                                                      const std::vector<GraphSource>& sources,
                                                      const std::vector<std::string>& map_columns);

// A legend entry that names a plot no plot statement of the template
// defines: the legend as its statement begins (keyword and names) and the
// plot name.
struct UndefinedLegendPlot {
    std::string legend, plot;
};

// Every such entry of the template's DiscreteLegend and ContinuousLegend
// statements, in template order; `plots` gets the names the template's plot
// statements define, in order. The owner texts "<Group>" and "<Empty>" of a
// DiscreteLegend stand for the plots listed after them and name no plot.
std::vector<UndefinedLegendPlot> find_undefined_legend_plots(const std::string& template_text,
                                                             std::vector<std::string>& plots);

// Logs a WARNING line for each unresolved reference of the request and for
// each legend entry that names an undefined plot.
void check_template_columns(Host& host, const GraphRequest& request);

}  // namespace mh
