// Programs: global statements and procedure steps (see the README of
// minihost's command for the language).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mh {

class Host;

// One statement, its text without the ";" and with comments blanked out.
struct Statement {
    std::string text;
    int first_line = 0;
    int last_line = 0;
};

struct Step {
    std::string procedure;               // upper case, e.g. "TERVO"
    std::vector<Statement> statements;   // the PROC statement first; module statements only
    std::vector<Statement> host_statements;  // BY, TITLE, FOOTNOTE, OPTIONS inside the step
    int first_line = 0;
    int last_line = 0;
};

struct ProgramItem {
    bool is_step = false;
    Statement global;   // when !is_step
    Step step;          // when is_step
};

struct Program {
    std::string path;
    std::string folder;                  // the program's own folder: the default WORK library
    std::vector<std::string> lines;      // source lines, for the echo
    std::vector<ProgramItem> items;
};

// Splits program text into statements and steps. On a program that ends
// inside a comment or a quoted string, returns false with a message that
// names the file and the line.
bool parse_program(const std::string& path, const std::string& text, Program& out, std::string& error);
bool read_program(const std::string& path, Program& out, std::string& error);

// First word of a statement, upper case.
std::string first_word(const std::string& text);

// Tokens of a host statement: words (name, name.name, numbers with units),
// quoted strings (quotes removed, doubled quotes undone), and single
// punctuation characters.
struct HostToken {
    enum Kind { Word, String, Punct } kind;
    std::string text;
};
std::vector<HostToken> host_tokens(const std::string& text);

// Host statements (LIBRARY, OPTIONS, SYMBOL, TITLE, BY, ...) are handled by
// the service areas that own them. A handler returns false with a message
// for a statement it cannot take.
struct StatementContext {
    Host& host;
    const Program& program;
    Step* step;   // the step a statement belongs to, or null for a global one
};
using HostStatementHandler = std::function<bool(StatementContext&, const Statement&, std::string& error)>;
// `keyword` upper case; a trailing "#" matches the keyword followed by digits (TITLE#).
void register_host_statement(const std::string& keyword, HostStatementHandler handler);
const HostStatementHandler* find_host_statement(const std::string& keyword);

// The step that is running, for the services that the module calls.
struct StepInput {
    explicit StepInput(Host&) {}
    const Step* step = nullptr;
    int number = 0;   // from 1
};

}  // namespace mh
