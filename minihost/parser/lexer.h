// Tokens of one statement, read on demand so that the parser can take the
// raw text of data-set options at the point the grammar asks for it.
#pragma once

#include <string>

#include "parser/grammar_view.h"

namespace mh {

struct Token {
    int code = 0;          // terminal code: a token class, punctuation, ENDJB or the end marker
    int keyword = 0;       // for a name: the keyword it spells, or 0
    std::string text;      // names as written, quoted strings unquoted, numbers as written
    double number = 0;     // INT, NBR, DATE, TIME, DATETIME
    int line = 0;
    bool bad = false;      // the text cannot be read as a token; `text` says why
};

class Lexer {
public:
    // Reads `text` from `start` on; lines count from the statement's first
    // character, which is on `first_line`.
    Lexer(const GrammarView& grammar, const std::string& text, int first_line, size_t start = 0);

    Token next();
    // Raw text up to the parenthesis that closes the one just read (not
    // consumed); false when the statement ends first.
    bool capture_to_close(std::string& out);
    int line() const { return line_; }

private:
    int line_at(size_t pos);
    void skip_blanks();
    Token make(int code, std::string text);
    bool read_quoted(size_t& pos, std::string& value, std::string& error);

    const GrammarView& grammar_;
    const std::string& text_;
    size_t pos_ = 0;
    size_t line_pos_ = 0;
    int line_;
    int last_code_ = 0;
    bool ended_ = false;    // ENDJB delivered
};

// Day number (from 1 January 1960) of a date text such as 01JAN2020, or
// false; seconds of a time text such as 12:30 or 12:30:15.5.
bool date_value(const std::string& text, double& value);
bool time_value(const std::string& text, double& value);
bool datetime_value(const std::string& text, double& value);

}  // namespace mh
