// What the service areas share of a program: statements and steps, the
// tokens of a host statement, and the host statements each area registers.
// The program reader (program/program.h) builds them.
#pragma once

#include <functional>
#include <set>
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

// The suffix that makes a quoted text a literal of the language: the
// letters right after its closing quote (at `after`), when no digit or
// underscore follows them ('my var'n, '1jan2020'd). Answers them
// upper-cased and sets `end` past them; "" when there are none.
std::string literal_suffix(const std::string& text, size_t after, size_t& end);

// A name literal beginning at `at` ('my var'n or "my var"N, a quote in it
// doubled): its name, and `end` past it. False when none begins there.
bool read_name_literal(const std::string& text, size_t at, std::string& name, size_t& end);

// Tokens of a host statement: words (name, name.name, numbers with units),
// quoted strings (quotes removed, doubled quotes undone), name literals (the
// name), and single punctuation characters.
struct HostToken {
    enum Kind { Word, String, NameLiteral, Punct } kind;
    std::string text;
    bool joined;   // follows the token before it with no blank between
    size_t at;     // where it begins in the statement's text
};
std::vector<HostToken> host_tokens(const std::string& text);

// The line of the character at `at` of a statement's text.
int statement_line(const Statement& s, size_t at);

// The words by which a program begins a step and ends it.
constexpr char kStepStart[] = "PROC";
constexpr char kStepEnd[] = "RUN";

// The names that begin a statement: the words that begin and end a step,
// the host's statements, and the statements of the grammars that the
// statement parser has been given. The module hands its grammar over with
// each step's parse, so its names are known from the first parse on: not to
// the global statements before the first step, nor to the host statements
// of the first step, which run before its parse.
//
// A refused host statement's ERROR says so when a statement's name among
// its words was most likely run into it for want of a ";".
class StatementNames {
public:
    explicit StatementNames(Host& host) : host_(host) {}
    void add_grammar_names(const std::vector<std::string>& upper_names);
    bool is_statement_name(const std::string& word) const;   // any case

    // Logs the ERROR of a host statement that its handler refused at the
    // token `failed` of host_tokens (npos: as a whole).
    void report_refused(const Statement& s, size_t failed, const std::string& error);

private:
    Host& host_;
    std::set<std::string> grammar_;
};

// What to say when a statement's name, `word`, was read as a part of the
// `statement` statement before it, whose text before the word ends on
// `line`: that statement's ";" is probably missing. Begins with a blank.
std::string missing_semicolon_sentence(const std::string& word, const std::string& statement, int line);

// Host statements (LIBRARY, OPTIONS, SYMBOL, TITLE, BY, ...) are handled by
// the service areas that own them. A handler returns false with a message
// for a statement it cannot take.
struct StatementContext {
    // Made by the program reader from its program (program/program.cpp).
    StatementContext(Host& host, const Program& program, Step* step);
    Host& host;
    const std::string& program_folder;   // the program's own folder
    Step* step;   // the step a statement belongs to, or null for a global one
    // A handler that refuses a statement sets the index of the token (of
    // host_tokens) it could not take, when there is one.
    size_t failed_token = std::string::npos;
};
// The ERROR for a statement that does not have the one form it takes
// (`form`, as it is written), naming the token `bad` when the statement
// has it: the first that does not fit, recorded in `ctx` as well.
std::string form_error(StatementContext& ctx, const Statement& s, const std::vector<HostToken>& tokens, size_t bad,
                       const std::string& keyword, const std::string& form);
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
