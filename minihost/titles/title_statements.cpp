// The host statements TITLE, TITLEn, FOOTNOTE and FOOTNOTEn:
//   title2 justify=left color=red height=12pt "Source: census";
// Quoted texts become text segments; the options become items in the order
// they are given. A statement that is not understood changes no line.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/bounds.h"
#include "core/host.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/statements.h"
#include "titles/title_lines.h"

namespace mh {

namespace {

struct Unit {
    const char* name;
    char letter;
};
// DEFAULT keeps the number for the host and leaves the size to the graph.
constexpr Unit UNITS[] = {{"PT", TITLE_UNIT_PT},   {"PCT", TITLE_UNIT_PCT},     {"IN", TITLE_UNIT_IN},
                          {"CM", TITLE_UNIT_CM},   {"EM", TITLE_UNIT_EM},       {"CELLS", TITLE_UNIT_CELLS},
                          {"DEFAULT", TITLE_UNIT_DROPPED}};
constexpr char UNIT_LIST[] = "PT, PCT, IN, CM, EM, CELLS or DEFAULT";

const Unit* find_unit(const std::string& word) {
    std::string u = upper_text(word);
    for (const Unit& unit : UNITS)
        if (u == unit.name) return &unit;
    return nullptr;
}

TitleItem item_of(char kind) {
    TitleItem item{};
    item.kind = kind;
    return item;
}

class TitleParser {
public:
    TitleParser(const Statement& s, std::string keyword) : s_(s), keyword_(std::move(keyword)) {}

    bool parse(const std::vector<HostToken>& tokens, TitleLineInput& out, std::string& error) {
        int texts = 0;
        // Token 0 is the statement's keyword and is skipped. Parsing stops at the first refused
        // item and returns false; `out` may then hold part of the line, and the caller drops it
        // without storing anything.
        for (size_t i = 1; i < tokens.size(); ++i) {
            at_ = i;
            const HostToken& t = tokens[i];
            if (t.kind == HostToken::String) {
                TitleItem item = item_of(TITLE_ITEM_TEXT);
                // Each quoted text is appended to one shared text, and its item records where it
                // landed: "A" then "BC" give the text "ABC" with segments (offset 0, length 1) and
                // (offset 1, length 2).
                item.segment.offset = static_cast<int32_t>(out.text.size());
                item.segment.length = static_cast<int32_t>(t.text.size());
                out.text += t.text;
                out.items.push_back(item);
                ++texts;
                continue;
            }
            if (t.kind != HostToken::Word) return fail(error, "does not expect \"" + t.text + "\"");
            std::string name = upper_text(t.text);
            // A word followed by an "=" token takes a value; any other word has to be BOLD or
            // ITALIC.
            bool has_value = i + 1 < tokens.size() && tokens[i + 1].kind == HostToken::Punct && tokens[i + 1].text == "=";
            if (!has_value) {
                if (name == "BOLD") out.items.push_back(item_of(TITLE_ITEM_BOLD));
                else if (name == "ITALIC") out.items.push_back(item_of(TITLE_ITEM_ITALIC));
                else return fail(error, "does not know the option " + t.text + unknown_hint());
                continue;
            }
            // The value may be a word or a quoted string, but not punctuation, so `color=;` is
            // refused here and not read as a color.
            if (i + 2 >= tokens.size() || tokens[i + 2].kind == HostToken::Punct)
                return fail(error, "needs a value after " + name + "=");
            const std::string& value = tokens[i + 2].text;
            // Moves past the "=" and the value; the loop's ++i then lands on the next option.
            i += 2;
            if (name == "JUSTIFY") {
                std::string v = upper_text(value);
                char letter = v == "LEFT" ? 'L' : v == "CENTER" ? 'C' : v == "RIGHT" ? 'R' : '\0';
                if (!letter) return fail(error, "takes JUSTIFY=LEFT, CENTER or RIGHT, not \"" + value + "\"");
                TitleItem item = item_of(TITLE_ITEM_JUSTIFY);
                item.justify.letter = letter;
                out.items.push_back(item);
            } else if (name == "COLOR" || name == "BCOLOR") {
                constexpr size_t field = sizeof(TitleItem{}.color.name);
                // The limit is the size of the item's fixed color field. A shorter name is padded
                // with blanks, so the field is never left with its zero bytes.
                if (value.empty() || value.size() > field)
                    return fail(error, "takes a color name of 1 to " + std::to_string(field) + " bytes in " + name +
                                           "=, not \"" + value + "\", which has " + std::to_string(value.size()));
                TitleItem item = item_of(name == "COLOR" ? TITLE_ITEM_COLOR : TITLE_ITEM_BACKGROUND);
                std::memset(item.color.name, ' ', sizeof item.color.name);
                std::memcpy(item.color.name, value.data(), value.size());
                out.items.push_back(item);
            } else if (name == "FONT") {
                if (value.empty()) return fail(error, "needs a font name in FONT=");
                // A FONT item carries no name; the k-th FONT item in the list pairs with fonts[k],
                // so the two are always pushed together.
                out.items.push_back(item_of(TITLE_ITEM_FONT));
                out.fonts.push_back(value);
            } else if (name == "BORDER") {
                double thickness = 0;
                if (!read_number(value, thickness) || !within(TITLE_BORDER_BOUND, thickness))
                    return out_of_bound(error, TITLE_BORDER_BOUND, name, value);
                TitleItem item = item_of(TITLE_ITEM_BORDER);
                // The thickness is truncated to a whole number after the bound check, so
                // BORDER=2.7 is stored as 2.
                item.border.value = static_cast<int32_t>(thickness);
                out.items.push_back(item);
            } else if (name == "HEIGHT" || name == "PAD" || name == "SPACE") {
                char kind = name == "HEIGHT" ? TITLE_ITEM_HEIGHT : name == "PAD" ? TITLE_ITEM_PAD : TITLE_ITEM_SPACE;
                if (!size_items(kind, name, value, tokens, i, out, error)) return false;
            } else {
                return fail(error, "does not know the option " + name + "=" + unknown_hint());
            }
        }
        // One text and nothing else is a plain line.
        if (texts == 1 && out.items.size() == 1) out.items.clear();
        return true;
    }

private:
    // A size: a number with an optional unit, attached ("12pt") or as the
    // next word ("12 pt"). Without a unit the host's line unit holds.
    bool size_items(char kind, const std::string& name, const std::string& value, const std::vector<HostToken>& tokens,
                    size_t& i, TitleLineInput& out, std::string& error) {
        // HEIGHT is checked against its own bound; PAD and SPACE share one.
        const Bound& bound = kind == TITLE_ITEM_HEIGHT ? TITLE_HEIGHT_BOUND : TITLE_SIZE_BOUND;
        // A leading minus is skipped while scanning digits but stays in the text that is
        // converted, so "-3cm" gives -3 with suffix "cm".
        size_t start = !value.empty() && value[0] == '-' ? 1 : 0;
        size_t end = number_end(value, start);
        std::string suffix = value.substr(end);
        // A unit is a word of letters; anything else after the digits (as
        // in 0x10) leaves the value no number of the language.
        bool unit_word = std::all_of(suffix.begin(), suffix.end(),
                                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
        double number = 0;
        // end == start means there are no digits at all, as in "pt" or "-", and that is reported
        // as out of bound just like a number that is too large.
        if (end == start || !unit_word || !number_value(value.substr(0, end), number) || !within(bound, number))
            return out_of_bound(error, bound, name, value);
        char letter = ' ';
        if (!suffix.empty()) {
            const Unit* unit = find_unit(suffix);
            if (!unit) return fail(error, "does not know the unit \"" + suffix + "\" in " + name + "=; give " + UNIT_LIST);
            letter = unit->letter;
        } else if (i + 1 < tokens.size() && tokens[i + 1].kind == HostToken::Word) {
            if (const Unit* unit = find_unit(tokens[i + 1].text)) {
                letter = unit->letter;
                ++i;
            }
        }
        // Every size yields two items, the size and then its unit. The unit item is pushed even
        // when its letter is the blank that stands for no unit given.
        TitleItem item = item_of(kind);
        item.size.value = number;
        out.items.push_back(item);
        TitleItem unit = item_of(TITLE_ITEM_UNIT);
        unit.unit.letter = letter;
        out.items.push_back(unit);
        return true;
    }

    std::string unknown_hint() const {
        return "; give quoted texts, JUSTIFY=, COLOR=, BCOLOR=, HEIGHT=, FONT=, BOLD, ITALIC, BORDER=, PAD= or SPACE=";
    }

    bool out_of_bound(std::string& error, const Bound& bound, const std::string& name, const std::string& value) const {
        return fail(error, "takes " + bound_text(bound) + " in " + name + "=, not \"" + value + "\"");
    }

    // Always returns false, so a check can `return fail(...)` directly; the message names the
    // statement's first line.
    bool fail(std::string& error, const std::string& what) const {
        error = "ERROR: " + keyword_ + " " + what + " (line " + std::to_string(s_.first_line) +
                "). The statement is ignored.";
        return false;
    }

public:
    // at_ is set at the start of each token's turn. It therefore points at the option word even
    // after its "=", value and unit tokens were consumed.
    size_t failed_at() const { return at_; }   // the token of the item that was refused

private:
    const Statement& s_;
    std::string keyword_;
    size_t at_ = 0;
};

bool title_statement(char kind, StatementContext& ctx, const Statement& s, std::string& error) {
    std::string keyword = first_word(s.text);
    std::string digits = keyword.substr(kind == 'T' ? 5 : 8);
    int number = 1;
    if (!digits.empty()) {
        number = digits.size() > 2 ? 0 : std::atoi(digits.c_str());
        if (number < 1 || number > TITLE_LINE_COUNT) {
            error = "ERROR: " + keyword + " is not a line of the host: " +
                    (kind == 'T' ? std::string("titles") : std::string("footnotes")) + " are numbered 1 to 10 (line " +
                    std::to_string(s.first_line) + ").";
            return false;
        }
    }
    TitleLineInput line;
    TitleParser parser(s, keyword);
    // The failed token is passed back through ctx. Since no line has been touched yet, a refused
    // statement leaves every title and footnote as it was.
    if (!parser.parse(host_tokens(s.text), line, error)) {
        ctx.failed_token = parser.failed_at();
        return false;
    }
    // Only a fully parsed line reaches the store, which replaces that line and clears the lines
    // numbered after it.
    ctx.host.service<TitleLines>().set_line(kind, number, std::move(line));
    return true;
}

// The lambda runs once during static initialization of this file, registering both statements; the
// bool only exists to make that call happen.
const bool registered = [] {
    register_host_statement("TITLE#", [](StatementContext& ctx, const Statement& s, std::string& error) {
        return title_statement('T', ctx, s, error);
    });
    register_host_statement("FOOTNOTE#", [](StatementContext& ctx, const Statement& s, std::string& error) {
        return title_statement('F', ctx, s, error);
    });
    return true;
}();

}  // namespace

}  // namespace mh
