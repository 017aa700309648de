/*
 * Checks a graph template's column references and legend plot names, and logs warnings.
 * find_unresolved_columns compiles the template and collects its attribute variables. It then
 * scans each plot statement's top-level options and resolves every referenced name against the
 * columns of the statement's dataID, against attribute variables and against rolename=( ) entries.
 * find_undefined_legend_plots gathers the quoted name= values of plot and map-layer statements and
 * reports legend names outside them. check_template_columns reads the map data's variable names,
 * runs both checks and writes one WARNING line per finding. A template that does not compile
 * yields no findings.
 */
#include "graph/column_check.h"

#include <cctype>
#include <map>
#include <set>

#include "core/host.h"
#include "core/operations.h"
#include "core/text.h"
#include "graph/template_compiler.h"
#include "picture/template_tokens.h"
#include "data_records.h"

namespace mh {

namespace {

using Token = TemplateToken;

std::vector<Token> tokenize(const std::string& s) { return tokenize_template_statement(s); }

// Keywords are matched case-insensitively. MAPLAYER is not a plot here, so its columns go
// unchecked, yet its name= still counts through is_map_layer.
bool is_plot_statement(const std::string& keyword) {
    static const std::set<std::string> plots = {"SCATTERPLOT", "SERIESPLOT", "BUBBLEPLOT", "TEXTPLOT",
                                                "MAPREGIONLAYER"};
    return plots.count(upper_text(keyword)) > 0;
}

// Options whose value is a column of the plot's data.
bool is_column_option(const std::string& option) {
    static const std::set<std::string> roles = {"X",     "Y",          "SIZE",     "TEXT",          "ID",
                                                "GROUP", "COLORGROUP", "URL",      "COLORRESPONSE", "DATALABEL",
                                                "ROTATE", "SIZERESPONSE"};
    return roles.count(upper_text(option)) > 0;
}

bool is_map_layer(const std::string& keyword) { return upper_text(keyword) == "MAPLAYER"; }

// Only words and name literals are references, so quoted strings and punctuation, such as a "("
// that opens a list, are never checked as columns.
bool is_reference(const Token& t) { return t.kind == Token::Word || t.kind == Token::NameLiteral; }

// Attribute variables the template defines anywhere ("attrvar=NAME"), by
// upper-cased name, each with the column its "var=" binds (empty when it
// names none).
std::map<std::string, Token> defined_attribute_variables(const CompiledTemplate& compiled) {
    // The map is keyed by upper-cased name, and emplace keeps the first statement's binding when
    // two statements define the same attribute variable.
    std::map<std::string, Token> names;
    for (const TemplateStatement& st : compiled.statements) {
        std::string k = upper_text(st.keyword);
        if (k != "DISCRETEATTRVAR" && k != "RANGEATTRVAR") continue;
        std::vector<Token> t = tokenize(st.text);
        std::string attrvar;
        // A Punct token marks "no column". is_reference is false for it, so an attribute variable
        // without var= is never reported.
        Token column{Token::Punct, ""};
        // The i + 2 bound keeps the three-token window in range. When a statement repeats var=,
        // the last one wins.
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            if (t[i].kind != Token::Word || t[i + 1].text != "=" || !is_reference(t[i + 2])) continue;
            std::string option = upper_text(t[i].text);
            if (option == "ATTRVAR") attrvar = upper_text(t[i + 2].text);
            if (option == "VAR") column = t[i + 2];
        }
        // A statement without attrvar= adds nothing, even when it has var=.
        if (!attrvar.empty()) names.emplace(attrvar, column);
    }
    return names;
}

std::set<std::string> upper_set(const std::vector<std::string>& v) {
    std::set<std::string> out;
    for (const std::string& s : v) out.insert(upper_text(s));
    return out;
}

}  // namespace

std::vector<UnresolvedColumn> find_unresolved_columns(const std::string& template_text,
                                                      const std::vector<GraphSource>& sources,
                                                      const std::vector<std::string>& map_columns) {
    std::vector<UnresolvedColumn> out;
    CompiledTemplate compiled;
    std::string why;
    if (!compile_template_text(template_text, compiled, why)) return out;
    std::map<std::string, Token> attrvars = defined_attribute_variables(compiled);
    // no_columns is the empty set used for plots whose dataID is missing or names no source, so
    // each of their references gets reported.
    const std::set<std::string> map_set = upper_set(map_columns), no_columns;
    // Each source's columns once: a template may hold a plot statement for
    // every column, and each names its data.
    std::map<std::string, std::set<std::string>> source_sets;
    // Names are upper-cased, so two sources that differ only in case collapse, and the later one's
    // columns win.
    for (const GraphSource& s : sources) source_sets.insert_or_assign(upper_text(s.name), upper_set(s.columns));

    for (const TemplateStatement& st : compiled.statements) {
        if (!is_plot_statement(st.keyword)) continue;
        std::vector<Token> t = tokenize(st.text);
        std::string data_id;
        // DATAID= is searched at any parenthesis depth, unlike the other options, and the last one
        // in the statement wins.
        for (size_t i = 0; i + 2 < t.size(); ++i)
            if (t[i].kind == Token::Word && upper_text(t[i].text) == "DATAID" && t[i + 1].text == "=")
                data_id = upper_text(t[i + 2].text);
        const std::set<std::string>* found = &no_columns;
        if (data_id == "__MAP__") {
            found = &map_set;
        } else if (auto it = source_sets.find(data_id); it != source_sets.end()) {
            found = &it->second;
        }
        const std::set<std::string>& bound = *found;
        // An empty label makes the warning say the plot is bound to no data. Otherwise the warning
        // names the data, for example "the data FOO", even when no source has that name.
        std::string data_label = data_id.empty() ? "" : "the data " + data_id;

        std::set<std::string> tip_roles;
        std::vector<std::pair<std::string, std::string>> tips;   // (option, name) for tip=( )
        // The lookup order is: a column of the given set, then an attribute variable, and
        // otherwise a report of the value as written. For example, COLORGROUP=grp, where the
        // template defines attrvar=GRP var=Region and the data lacks REGION, reports the column
        // Region with the attribute variable grp.
        auto check = [&](const std::string& option, const Token& value, const std::set<std::string>& names,
                         const std::string& where) {
            if (!is_reference(value)) return;
            std::string v = upper_text(value.text);
            if (names.count(v)) return;
            auto attrvar = attrvars.find(v);
            if (attrvar == attrvars.end()) {
                out.push_back({st.keyword, option, value.text, where});
                return;
            }
            // The attribute variable stands for the column its var= binds,
            // which the plot's data must hold.
            const Token& column = attrvar->second;
            if (is_reference(column) && !names.count(upper_text(column.text)))
                out.push_back({st.keyword, option, column.text, where, value.text});
        };
        // Only top-level options are checked. The lists of rolename=( ) and tip=( ) are walked
        // directly below, and their parentheses never reach this counter.
        int depth = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            const Token& tok = t[i];
            if (tok.kind == Token::Punct && tok.text == "(") {
                ++depth;
                continue;
            }
            if (tok.kind == Token::Punct && tok.text == ")") {
                --depth;
                continue;
            }
            if (depth != 0 || tok.kind != Token::Word || i + 2 >= t.size() || t[i + 1].text != "=") continue;
            std::string option = upper_text(tok.text);
            const Token& value = t[i + 2];
            // MAPID= is always checked against the map columns, whatever the statement's dataID.
            if (option == "MAPID") {
                check(tok.text, value, map_set, "the map data");
            } else if ((option == "ROLENAME" || option == "TIP") && value.kind == Token::Punct && value.text == "(") {
                // The walk runs from after "(" to the first ")". Each rolename entry's name
                // becomes a tip role and its value is checked as a column, and k += 2 skips its
                // "=" and value.
                size_t k = i + 3;
                for (; k < t.size() && !(t[k].kind == Token::Punct && t[k].text == ")"); ++k) {
                    if (option == "ROLENAME" && k + 2 < t.size() && t[k + 1].text == "=") {
                        tip_roles.insert(upper_text(t[k].text));
                        check(t[k].text, t[k + 2], bound, data_label);
                        k += 2;
                    } else if (option == "TIP" && is_reference(t[k])) {
                        tips.emplace_back(tok.text, t[k].text);
                    }
                }
                // k rests on the closing ")" or at the end, and the loop's ++i steps past it, so
                // depth stays 0.
                i = k;
            } else if (is_column_option(option)) {
                check(tok.text, value, bound, data_label);
            }
        }
        // Tips are checked after the whole statement, so a rolename=( ) written after tip=( )
        // still counts. Tip names are compared with the role names, not with columns.
        for (const auto& [option, name] : tips)
            if (!tip_roles.count(upper_text(name))) out.push_back({st.keyword, option, name, "the tip roles"});
    }
    return out;
}

std::vector<UndefinedLegendPlot> find_undefined_legend_plots(const std::string& template_text,
                                                             std::vector<std::string>& plots) {
    std::vector<UndefinedLegendPlot> out;
    // The list is cleared first, so it holds only this template's names and stays empty when
    // compiling fails.
    plots.clear();
    CompiledTemplate compiled;
    std::string why;
    if (!compile_template_text(template_text, compiled, why)) return out;
    // A plot's name is its name= option outside any parentheses.
    for (const TemplateStatement& st : compiled.statements) {
        if (!is_plot_statement(st.keyword) && !is_map_layer(st.keyword)) continue;
        std::vector<Token> t = tokenize(st.text);
        int depth = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            // A name= counts only at depth 0 with a quoted value, as in name="s1".
            if (t[i].kind == Token::Punct) depth += t[i].text == "(" ? 1 : t[i].text == ")" ? -1 : 0;
            if (depth == 0 && t[i].kind == Token::Word && upper_text(t[i].text) == "NAME" && i + 2 < t.size() &&
                t[i + 1].text == "=" && t[i + 2].kind == Token::Quoted)
                plots.push_back(t[i + 2].text);
        }
    }
    // Legend names are compared with exact case, unlike the column checks.
    const std::set<std::string> defined(plots.begin(), plots.end());
    for (const TemplateStatement& st : compiled.statements) {
        const std::string k = upper_text(st.keyword);
        const bool discrete = k == "DISCRETELEGEND";
        if (!discrete && k != "CONTINUOUSLEGEND") continue;
        // The names stand between the keyword and the "/" of the options.
        std::vector<Token> t = tokenize(st.text);
        std::string legend = st.keyword;
        std::vector<std::string> undefined;
        // The scan starts after the first token and stops at the first token that is not quoted,
        // such as the "/".
        for (size_t i = 1; i < t.size() && t[i].kind == Token::Quoted; ++i) {
            const std::string& name = t[i].text;
            // The legend text grows with each name. Because reports are pushed only after the
            // loop, each one carries the full list: DiscreteLegend "a" "b" with b undefined
            // reports the legend DiscreteLegend "a" "b".
            legend += " \"" + name + "\"";
            if (defined.count(name) || (discrete && (name == "<Group>" || name == "<Empty>"))) continue;
            undefined.push_back(name);
        }
        for (const std::string& name : undefined) out.push_back({legend, name});
    }
    return out;
}

void check_template_columns(Host& host, const GraphRequest& request) {
    std::vector<std::string> map_columns;
    // Map columns are read only when there is map data and both lookup functions are available;
    // otherwise MAPID= references and __MAP__ plots meet an empty set.
    if (request.map_data && mh_get_variable_count && mh_get_variable_info) {
        int32_t n = mh_get_variable_count(request.map_data);
        for (int32_t k = 1; k <= n; ++k) {
            VariableInfo info{};
            if (mh_get_variable_info(request.map_data, k, &info) != 0) continue;
            // The name length is clamped to 0..32 before copying, so a length of 40 copies 32
            // characters and a negative length copies none.
            int len = info.name.length < 0 ? 0 : (info.name.length > 32 ? 32 : info.name.length);
            map_columns.emplace_back(info.name.text, static_cast<size_t>(len));
        }
    }
    // The message explains either that the plot has no data binding or that the named data lacks
    // the column, depending on whether a data label was set.
    for (const UnresolvedColumn& u : find_unresolved_columns(request.template_text, request.sources, map_columns))
        host.log().line("WARNING: The " + u.statement + " statement refers to the column " + u.column + " (" +
                        u.option + "=" +
                        (u.attrvar.empty() ? "" : ", through the attribute variable " + u.attrvar) + "), " +
                        (u.data.empty() ? "but it is bound to no data. Give it a dataID= whose data holds the column."
                                        : "but " + u.data + " has no column of that name. Name one of its columns."));
    std::vector<std::string> plots;
    for (const UndefinedLegendPlot& u : find_undefined_legend_plots(request.template_text, plots)) {
        std::string named;
        // The list of plot names is rebuilt for every finding, in the form "a", "b".
        for (const std::string& p : plots) named += (named.empty() ? "\"" : ", \"") + p + "\"";
        host.log().line("WARNING: The legend " + u.legend + " names the plot \"" + u.plot +
                        "\", but no plot of the template has that name. " +
                        (plots.empty() ? "The template names no plot." : "The plots are named " + named + "."));
    }
}

}  // namespace mh
