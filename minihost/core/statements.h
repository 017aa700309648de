// What the service areas share of a program: statements and steps, the
// tokens of a host statement, and the host statements each area registers.
// The program reader (program/program.h) builds them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mh {

class Host;
struct Program;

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

// First word of a statement, upper case.
std::string first_word(const std::string& text);

// Why a statement that does not begin with a name (a stray character, a
// quoted text, a comment closed twice) is refused: its line and its first
// characters. The program reader says it of a global statement, the
// statement parser of one inside a step.
std::string not_a_name_sentence(const Statement& s);

// Tokens of a host statement: words (name, name.name, numbers with units),
// quoted strings (quotes removed, doubled quotes undone), and single
// punctuation characters.
struct HostToken {
    enum Kind { Word, String, Punct } kind;
    std::string text;
    bool joined;   // follows the token before it with no blank between
};
std::vector<HostToken> host_tokens(const std::string& text);

// Host statements (LIBRARY, OPTIONS, SYMBOL, TITLE, BY, ...) are handled by
// the service areas that own them. A handler returns false with a message
// for a statement it cannot take.
struct StatementContext {
    // Made by the program reader from its program (program/program.cpp).
    StatementContext(Host& host, const Program& program, Step* step);
    Host& host;
    const std::string& program_folder;   // the program's own folder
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
