/*
 * Turns the text of one statement into tokens, one per call to next, with helpers that give date,
 * time and datetime literals their numbers. The Lexer keeps references to the grammar, which
 * supplies keyword and punctuation codes, and to the text, so both must outlive it. Its position
 * only moves forward: line_at counts newlines incrementally up to each token, and last_code_
 * remembers the previous token so that a minus after a name is not read as a sign.
 * capture_to_close lets the parser take the raw text inside parentheses instead of tokens, after
 * which next continues at the closing parenthesis.
 */
#include "parser/lexer.h"

#include <cctype>
#include <cstdlib>

#include "core/numbers.h"
#include "core/statements.h"
#include "core/text.h"

namespace mh {

namespace {

bool is_word_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Rejects a month outside 1 to 12, a day of 0, and a day past the month's length; February has 29
// days in a leap year.
bool civil_days(int year, int month, int day, double& value) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int length = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > length) return false;
    // Days from 1 January 1960 by the proleptic Gregorian calendar.
    int y = month <= 2 ? year - 1 : year;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int mp = (month + 9) % 12;
    int doy = (153 * mp + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long days_from_0000 = static_cast<long>(era) * 146097 + doe;
    const long epoch = 715815;   // the same count for 1 January 1960
    value = static_cast<double>(days_from_0000 - epoch);
    return true;
}

}  // namespace

bool date_value(const std::string& text, double& value) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::string t = upper_text(text);
    size_t i = 0;
    while (i < t.size() && is_digit(t[i])) ++i;
    // One or two digits of day must come first, followed by at least three characters for the
    // month.
    if (i == 0 || i > 2 || t.size() < i + 3) return false;
    int day = std::atoi(t.substr(0, i).c_str());
    int month = 0;
    for (int m = 0; m < 12; ++m)
        if (t.compare(i, 3, months[m]) == 0) month = m + 1;
    if (!month) return false;
    std::string year_text = t.substr(i + 3);
    if ((year_text.size() != 2 && year_text.size() != 4) ||
        year_text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int year = std::atoi(year_text.c_str());
    // A two-digit year below 60 falls in the 2000s, any other in the 1900s: "59" is 2059 and "60"
    // is 1960.
    if (year_text.size() == 2) year += year < 60 ? 2000 : 1900;
    return civil_days(year, month, day, value);
}

bool time_value(const std::string& text, double& value) {
    int parts[2] = {0, 0};
    size_t i = 0;
    // Hours and minutes each take one or two digits, separated by a colon. Only minutes and
    // seconds are checked against 60, so hours may exceed 23.
    for (int k = 0; k < 2; ++k) {
        size_t start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i == start || i - start > 2) return false;
        parts[k] = std::atoi(text.substr(start, i - start).c_str());
        if (k == 0) {
            if (i >= text.size() || text[i] != ':') return false;
            ++i;
        }
    }
    double seconds = 0;
    if (i < text.size()) {
        if (text[i] != ':') return false;
        // Seconds are a plain decimal: 12:30:0x10 and 12:30:1e1 are no time.
        std::string rest = text.substr(i + 1);
        if (rest.empty() || !is_digit(rest[0]) || decimal_end(rest) != rest.size() || !number_value(rest, seconds) ||
            seconds >= 60)
            return false;
    }
    if (parts[1] >= 60) return false;
    // For example, 12:30:15.5 gives 12*3600 + 30*60 + 15.5 = 45015.5.
    value = parts[0] * 3600.0 + parts[1] * 60.0 + seconds;
    return true;
}

bool datetime_value(const std::string& text, double& value) {
    // The first colon splits the date from the time, so 01JAN2020:12:30 is read as day*86400 plus
    // the seconds of 12:30.
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    double day = 0, time = 0;
    if (!date_value(text.substr(0, colon), day) || !time_value(text.substr(colon + 1), time)) return false;
    value = day * 86400.0 + time;
    return true;
}

Lexer::Lexer(const GrammarView& grammar, const std::string& text, int first_line, size_t start)
    : grammar_(grammar), text_(text), line_(first_line) {
    // line_pos_ starts at the first non-blank character, so newlines before the statement's first
    // character do not advance the count from first_line.
    size_t first = text.find_first_not_of(" \t\r\n\f\v");
    line_pos_ = first == std::string::npos ? text.size() : first;
    // A start inside the leading blanks is moved up to the first character, and one past the end
    // is clamped to the end.
    pos_ = start > line_pos_ ? start : line_pos_;
    if (pos_ > text.size()) pos_ = text.size();
}

int Lexer::line_at(size_t pos) {
    // Counting resumes where the last call stopped, which works because the positions passed in
    // never go back.
    for (; line_pos_ < pos && line_pos_ < text_.size(); ++line_pos_)
        if (text_[line_pos_] == '\n') ++line_;
    return line_;
}

void Lexer::skip_blanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

Token Lexer::make(int code, std::string text) {
    Token t;
    t.code = code;
    t.text = std::move(text);
    t.line = line_;
    // Remembering the code here lets next treat a following minus as an operator after a name.
    last_code_ = code;
    return t;
}

bool Lexer::read_quoted(size_t& pos, std::string& value, std::string& error) {
    std::string text;
    size_t close = mh::read_quoted(text_, pos, text);
    // A close at or beyond the end means the quote was never closed.
    if (close >= text_.size()) {
        error = "a quoted string is not closed";
        return false;
    }
    // The text is appended to value rather than replacing it.
    value += text;
    pos = close + 1;
    return true;
}

Token Lexer::next() {
    skip_blanks();
    line_at(pos_);
    if (pos_ >= text_.size()) {
        if (!ended_) {
            ended_ = true;
            // The end of the text first yields a single ENDJB token written ";", then the end
            // marker on every later call.
            return make(TOKEN_ENDJB, ";");
        }
        return make(grammar_.end_marker(), "end of statement");
    }
    size_t start = pos_;
    char c = text_[pos_];

    if (c == '\'' || c == '"') {
        std::string value, error;
        size_t p = pos_;
        if (!read_quoted(p, value, error)) {
            // An unclosed quote uses up the rest of the statement, so the bad token is the last
            // one before the end.
            pos_ = text_.size();
            Token t = make(TOKEN_QS, error);
            t.bad = true;
            return t;
        }
        // A suffix letter makes a name literal or a date, time or datetime.
        size_t s = p;
        // s is where the suffix would end. pos_ moves there only when the suffix is recognised;
        // otherwise a plain quoted string ends at the closing quote, and the suffix letters are
        // read as the next token.
        std::string suffix = literal_suffix(text_, p, s);
        if (!suffix.empty()) {
            int code = 0;
            double v = 0;
            bool ok = true;
            if (suffix == "N") code = TOKEN_VLITERAL;
            else if (suffix == "D") { code = TOKEN_DATE; ok = date_value(value, v); }
            else if (suffix == "T") { code = TOKEN_TIME; ok = time_value(value, v); }
            else if (suffix == "DT") { code = TOKEN_DATETIME; ok = datetime_value(value, v); }
            if (code) {
                pos_ = s;
                Token t = make(code, value);
                t.number = v;
                if (!ok) {
                    t.bad = true;
                    // The token keeps its code with number 0, and its text becomes the message,
                    // for example '31FEB2020'D is not a valid literal.
                    t.text = "'" + value + "'" + suffix + " is not a valid literal";
                }
                return t;
            }
        }
        pos_ = p;
        return make(TOKEN_QS, value);
    }

    // A minus after a name or a name literal is the operator of a variable
    // range (a-b), not a sign.
    bool negative = c == '-' && last_code_ != TOKEN_NAMEX && last_code_ != TOKEN_VLITERAL &&
                    number_end(text_, pos_ + 1) > pos_ + 1;
    // When the minus is a sign, start stays on it, so the written text and the parsed value
    // include the sign.
    size_t body = pos_ + (negative ? 1 : 0);
    bool integer = true;
    size_t end = number_end(text_, body, &integer);
    if (end > body) {
        std::string written = text_.substr(start, end - start);
        pos_ = end;
        // number_end reports whether the number is an integer, which chooses INT or NBR; a value
        // that cannot be parsed marks the token bad.
        Token t = make(integer ? TOKEN_INT : TOKEN_NBR, written);
        if (!number_value(written, t.number)) {
            t.bad = true;
            t.text = written + " is too large a number";
        }
        return t;
    }

    if (is_word_start(c) || (c == '$' && pos_ + 1 < text_.size() &&
                             (is_word_char(text_[pos_ + 1]) || text_[pos_ + 1] == '.'))) {
        size_t i = pos_ + 1;
        while (i < text_.size() && is_word_char(text_[i])) ++i;
        // A period after a word makes either a compound name such as a.b (only without a leading
        // $) or a format name such as comma10.2 or $char., which takes any digits after the
        // period.
        if (i < text_.size() && text_[i] == '.') {
            if (c != '$' && i + 1 < text_.size() && is_word_start(text_[i + 1])) {
                size_t j = i + 1;
                while (j < text_.size() && is_word_char(text_[j])) ++j;
                pos_ = j;
                return make(TOKEN_COMPOUND, text_.substr(start, j - start));
            }
            size_t j = i + 1;
            while (j < text_.size() && is_digit(text_[j])) ++j;
            pos_ = j;
            return make(TOKEN_FMT, text_.substr(start, j - start));
        }
        std::string word = text_.substr(start, i - start);
        pos_ = i;
        // A word starting with $ but lacking a period is still returned as a format, marked bad.
        if (c == '$') {
            Token t = make(TOKEN_FMT, word);
            t.bad = true;
            t.text = word + " needs a period to be a format name";
            return t;
        }
        Token t = make(TOKEN_NAMEX, word);
        // The keyword is looked up in upper case, so "data" and "DATA" spell the same keyword.
        t.keyword = grammar_.keyword(upper_text(word));
        return t;
    }

    if (c == '.') {
        ++pos_;
        // A lone period is the missing-value token.
        return make(TOKEN_MISSING, ".");
    }

    int code = grammar_.punctuation(c);
    // The character is consumed even when it is no punctuation, so an unknown character cannot
    // stop the lexer from moving on.
    ++pos_;
    if (code) return make(code, std::string(1, c));
    Token t = make(TOKEN_NAMEX, std::string("the character ") + (std::isprint(static_cast<unsigned char>(c))
                                                                   ? "\"" + std::string(1, c) + "\""
                                                                   : "with code " + std::to_string(static_cast<unsigned char>(c))) +
                                " cannot be used here");
    t.bad = true;
    return t;
}

bool Lexer::capture_to_close(std::string& out) {
    // depth counts the opening parentheses met inside the captured text, so nested pairs are kept
    // whole.
    int depth = 0;
    size_t i = pos_;
    while (i < text_.size()) {
        char c = text_[i];
        // Quoted strings are skipped as units so that parentheses inside them do not count. An
        // unclosed one ends the search as a failure.
        if (c == '\'' || c == '"') {
            std::string ignored, error;
            size_t p = i;
            if (!read_quoted(p, ignored, error)) break;
            i = p;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') {
            if (depth == 0) {
                size_t b = pos_, e = i;
                while (b < e && std::isspace(static_cast<unsigned char>(text_[b]))) ++b;
                while (e > b && std::isspace(static_cast<unsigned char>(text_[e - 1]))) --e;
                // The text is trimmed of blanks at both ends, and pos_ is left on the closing
                // parenthesis so that next returns it.
                out = text_.substr(b, e - b);
                pos_ = i;
                return true;
            }
            --depth;
        }
        ++i;
    }
    // A failure leaves the lexer at the end of the statement.
    pos_ = text_.size();
    return false;
}

}  // namespace mh
