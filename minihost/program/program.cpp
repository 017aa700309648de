/*
 * Turns program text into statements and groups them into global items and procedure steps.
 * parse_program checks the text, drops a byte-order mark and keeps the source lines for the echo.
 * One pass then splits the text at each ';' outside quotes and comments, counting lines as it
 * goes. A second pass files each statement as global, as the start or end of a step, or as a
 * statement of the open step. read_program reads a file whole and hands it to parse_program.
 */
#include "program/program.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

#include "core/text.h"

namespace mh {

namespace {

bool is_step_keyword(const std::string& w) { return w == kStepStart; }

// TITLE and FOOTNOTE followed only by digits count too: TITLE3 and FOOTNOTE10 do, TITLEX does not.
// These words put a statement among the step's host statements rather than its own.
bool is_step_host_statement(const std::string& w) {
    if (w == "BY" || w == "OPTIONS" || w == "TITLE" || w == "FOOTNOTE") return true;
    for (const char* base : {"TITLE", "FOOTNOTE"}) {
        std::string b = base;
        if (w.size() > b.size() && w.compare(0, b.size(), b) == 0 &&
            w.find_first_not_of("0123456789", b.size()) == std::string::npos)
            return true;
    }
    return false;
}

bool is_blank(const std::string& text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// The second whitespace-separated word, upper-cased; it names a step's procedure and is empty when
// the statement has only one word.
std::string second_word(const std::string& text) {
    std::istringstream in(text);
    std::string a, b;
    in >> a >> b;
    return upper_text(b);
}

}  // namespace

bool parse_program(const std::string& path, const std::string& file_text, Program& out, std::string& error) {
    out = Program{};
    // A program is UTF-8 text, as a data file is; refused as a whole, since
    // any text of it may reach the log, the template or the graph request.
    error = text_fault(path, file_text);
    if (!error.empty()) return false;
    // An editor's byte-order mark is no part of the first statement.
    const std::string_view text = std::string_view(file_text).substr(byte_order_mark_length(file_text));
    out.path = path;
    size_t slash = path.find_last_of('/');
    // For example "work/run.sas" gives "work", "/run.sas" gives "/", and "run.sas" gives ".".
    out.folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    {
        std::istringstream in{std::string(text)};
        std::string line;
        while (std::getline(in, line)) {
            // A CR before the newline is dropped, so the echoed lines hold the text alone.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.lines.push_back(line);
        }
    }

    // Split into statements: ";" outside quotes and comments ends one.
    std::vector<Statement> statements;
    Statement cur;
    int line = 1;
    bool empty = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            int start = line;
            size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) {
                error = "ERROR: The program " + path + " ends inside a comment that begins on line " +
                        std::to_string(start) + ".";
                return false;
            }
            // A comment becomes one space, with its newlines kept in the statement and counted, so
            // that line numbers after it still come out right.
            for (size_t k = i; k < end + 2; ++k)
                if (text[k] == '\n') {
                    ++line;
                    cur.text += '\n';
                }
            cur.text += ' ';
            i = end + 1;
            continue;
        }
        if (c == '"' || c == '\'') {
            int start = line;
            if (empty) {
                cur.first_line = line;
                empty = false;
            }
            cur.text += c;
            size_t k = i + 1;
            for (;; ++k) {
                if (k >= text.size()) {
                    error = "ERROR: The program " + path + " ends inside a quoted string that begins on line " +
                            std::to_string(start) + ".";
                    return false;
                }
                cur.text += text[k];
                if (text[k] == '\n') ++line;
                if (text[k] == c) {
                    if (k + 1 < text.size() && text[k + 1] == c) {
                        cur.text += c;
                        ++k;
                        continue;
                    }
                    break;
                }
            }
            i = k;
            continue;
        }
        if (c == ';') {
            // An empty statement, as between ";;", still gets its line; the grouping pass below
            // only uses it to extend an open step.
            if (empty) cur.first_line = line;
            cur.last_line = line;
            statements.push_back(cur);
            cur = Statement{};
            empty = true;
            continue;
        }
        if (c == '\n') ++line;
        // first_line is the line of the first non-space character, not the line of the ';' before
        // it.
        if (empty && !std::isspace(static_cast<unsigned char>(c))) {
            cur.first_line = line;
            empty = false;
        }
        cur.text += c;
    }
    if (!empty) {
        // A last statement without ";" is taken as it stands.
        cur.last_line = line;
        statements.push_back(cur);
    }

    // Group into global statements and steps.
    Step* step = nullptr;
    // step points into out.items. It stays valid because out.items grows only in the step-start
    // branch, which resets it, and in the global branch, which is reached only while no step is
    // open.
    for (Statement& s : statements) {
        std::string w = first_word(s.text);
        // A statement that is not blank but has no first word (one that starts with a quote, say)
        // is not skipped here; it goes on as a global or step statement.
        if (w.empty() && is_blank(s.text)) {
            if (step) step->last_line = s.last_line;
            continue;
        }
        if (is_step_keyword(w)) {
            ProgramItem item;
            item.is_step = true;
            item.step.procedure = second_word(s.text);
            item.step.first_line = s.first_line;
            item.step.last_line = s.last_line;
            item.step.statements.push_back(s);
            out.items.push_back(std::move(item));
            step = &out.items.back().step;
            continue;
        }
        // The step-end word seen with no step open is kept as a global statement.
        if (step && w == kStepEnd) {
            step->last_line = s.last_line;
            step = nullptr;
            continue;
        }
        if (step) {
            step->last_line = s.last_line;
            (is_step_host_statement(w) ? step->host_statements : step->statements).push_back(s);
            continue;
        }
        ProgramItem item;
        item.global = s;
        out.items.push_back(std::move(item));
    }
    return true;
}

bool read_program(const std::string& path, Program& out, std::string& error) {
    // Binary mode keeps CR bytes and every other byte as they are, for parse_program's UTF-8 check
    // and its own line-end handling.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "ERROR: The program " + path + " cannot be read.";
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        error = "ERROR: The program " + path + " cannot be read.";
        return false;
    }
    return parse_program(path, buf.str(), out, error);
}

std::string not_a_name_error(const Statement& s) { return "ERROR: " + not_a_name_sentence(s); }

StatementContext::StatementContext(Host& host, const Program& program, Step* step)
    : host(host), program_folder(program.folder), step(step) {}

}  // namespace mh
