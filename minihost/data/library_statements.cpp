// The host statements of the data libraries: LIBRARY and BY.
#include "core/host.h"
#include "core/text.h"
#include "core/statements.h"
#include "data/data_library.h"
#include "data/data_set.h"
#include "data/variable_names.h"

namespace mh {

namespace {

// Exactly three tokens: the keyword, a NAME word and a quoted folder, as in library sales
// "data/sales";.
bool library_form(const std::vector<HostToken>& tokens) {
    return tokens.size() == 3 && tokens[1].kind == HostToken::Word && tokens[2].kind == HostToken::String;
}

bool library_statement(StatementContext& ctx, const Statement& s, std::string& error) {
    auto tokens = host_tokens(s.text);
    // The error marks the first token that breaks the form: library 5; gives 1, library x 5; gives
    // 2, and a well-formed statement with extra tokens gives 3.
    if (!library_form(tokens)) {
        // The first token that does not fit the form, if one is there.
        size_t bad = tokens.size() < 2 || tokens[1].kind != HostToken::Word     ? 1
                     : tokens.size() < 3 || tokens[2].kind != HostToken::String ? 2
                                                                                 : 3;
        error = form_error(ctx, s, tokens, bad, "LIBRARY", "library NAME \"folder\";");
        return false;
    }
    DataService& svc = ctx.host.service<DataService>();
    // The program folder is set on first use, so a relative folder is resolved against it.
    if (svc.program_folder.empty()) set_program_folder(ctx.host, ctx.program_folder);
    if (!svc.assign(tokens[1].text, resolve(svc.program_folder, tokens[2].text), error)) {
        error += " (line " + std::to_string(s.first_line) + ")";
        return false;
    }
    return true;
}

bool by_statement(StatementContext& ctx, const Statement& s, std::string& error) {
    auto where = " (line " + std::to_string(s.first_line) + ").";
    // BY is only accepted while a step is open.
    if (!ctx.step) {
        error = "ERROR: BY belongs inside a procedure step, after its PROC statement" + where;
        return false;
    }
    auto tokens = host_tokens(s.text);
    std::vector<std::string> names;
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::string why;
        // failed_token marks the offending token for the error. Name literals are checked by
        // check_name_literal; any other token must be a word that is valid as a 32-character name.
        if (tokens[i].kind == HostToken::NameLiteral && !check_name_literal(tokens[i].text, why)) {
            ctx.failed_token = i;
            error = "ERROR: BY cannot take the name literal '" + tokens[i].text + "'n (line " +
                    std::to_string(s.first_line) + "): " + why;
            return false;
        }
        if (tokens[i].kind != HostToken::NameLiteral &&
            (tokens[i].kind != HostToken::Word || !valid_name(tokens[i].text, 32))) {
            ctx.failed_token = i;
            error = "ERROR: BY takes variable names, not \"" + tokens[i].text + "\"" + where;
            return false;
        }
        names.push_back(tokens[i].text);
    }
    if (names.empty()) {
        error = "ERROR: BY needs at least one variable name" + where;
        return false;
    }
    DataService& svc = ctx.host.service<DataService>();
    // Only one BY is allowed per step. The list is kept by step and cleared with the other step
    // state at step end.
    if (svc.by_variables.count(ctx.step)) {
        error = "ERROR: A step takes one BY statement; name all BY variables in it" + where;
        return false;
    }
    svc.by_variables[ctx.step] = names;
    return true;
}

// Registers both statements during static initialization, before any program runs.
const bool registered = [] {
    register_host_statement("LIBRARY", library_statement);
    register_host_statement("BY", by_statement);
    return true;
}();

}  // namespace

void keep_library_files(Host& host, const Statement& s) {
    // Records the library of a LIBRARY statement without assigning it or checking its folder, so
    // list_data_files covers folders the program assigns later. Statements that do not fit the
    // form are ignored.
    if (first_word(s.text) != "LIBRARY") return;
    const std::vector<HostToken> tokens = host_tokens(s.text);
    if (!library_form(tokens)) return;
    DataService& svc = host.service<DataService>();
    svc.program_libraries.emplace_back(upper_text(tokens[1].text), resolve(svc.program_folder, tokens[2].text));
}

}  // namespace mh
