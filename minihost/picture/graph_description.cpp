/*
 * Turns a graph template's statements, each given as text, into a GraphDescription that starts
 * from the minihost style table's defaults. Each statement is tokenized and read into a tree of
 * named and positional items. A Describer then fills in plots, titles, legends, attribute maps and
 * graph-wide colours according to the statement's upper-cased keyword. Options it cannot honour
 * are each recorded once in not_shown, and colours it cannot read go to unread_colors.
 * describe_graph carries state from one statement to the next: the attribute map currently open,
 * the stack of open layouts that decides whether a legend is global, and the count of entry
 * titles. The file also resolves and tests RangeClass bounds and turns unicode escapes in template
 * texts into UTF-8.
 */
#include "picture/graph_description.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/text.h"
#include "picture/template_tokens.h"

namespace mh {

namespace {

// A statement read as a tree: options (NAME=value) and positional values,
// a value being a word, number or text, or a group in parentheses, with
// the word before it when it has one (GradientStepper(...),
// GraphData1(color=...)).
struct Item;
// One value in a statement; group is set when a parenthesised list follows it. A bare "(" gives a
// group whose text is empty and whose kind is left at Word.
struct Value {
    TemplateToken::Kind kind = TemplateToken::Word;
    std::string text;
    bool group = false;
    std::vector<Item> items;
};
// written keeps the spelling used in the template, for messages. after_slash marks items that come
// after a "/" at the same nesting level.
struct Item {
    std::string name;   // upper case; "" for a positional value
    std::string written;
    Value value;
    bool after_slash = false;
};

// Recursive descent over the token list, starting at index i. The tokens are held by reference, so
// they must outlive the reader.
struct Reader {
    const std::vector<TemplateToken>& t;
    size_t i = 0;
    // The bounds check makes any look-ahead past the last token answer false.
    bool is(size_t k, const char* punct) const {
        return k < t.size() && t[k].kind == TemplateToken::Punct && t[k].text == punct;
    }
    // Expects i to point at a token. A word followed by "(" becomes a named group:
    // GradientStepper(a, b, 5, 3) gives text "GradientStepper" and four items.
    Value value() {
        Value v;
        if (is(i, "(")) {
            ++i;
            v.group = true;
            v.items = items(true);
            return v;
        }
        v.kind = t[i].kind;
        v.text = t[i].text;
        ++i;
        // Only a word takes the group that follows it. After a number or a quoted text, a "(" is
        // left for the caller's loop, where it starts the next item as an unnamed group.
        if (v.kind == TemplateToken::Word && is(i, "(")) {
            ++i;
            v.group = true;
            v.items = items(true);
        }
        return v;
    }
    // Reads up to the end of the tokens, or, when nested, up to and including the ")" that closes
    // this group. The separators / ; , = are skipped, and so is a stray ")" at the top level.
    std::vector<Item> items(bool nested) {
        std::vector<Item> out;
        bool slash = false;
        while (i < t.size()) {
            const TemplateToken& tok = t[i];
            if (tok.kind == TemplateToken::Punct) {
                // Returning here consumes exactly one ")", so each nested call ends at its own
                // closing parenthesis.
                if (tok.text == ")" && nested) {
                    ++i;
                    return out;
                }
                // The slash flag is local to this call: it stays set for the rest of this level,
                // while nested groups start with it cleared.
                if (tok.text == "/") slash = true;
                if (tok.text == "/" || tok.text == ";" || tok.text == "," || tok.text == ")" || tok.text == "=") {
                    ++i;
                    continue;
                }
            }
            Item item;
            item.after_slash = slash;
            // NAME=value needs a token after the "=". A trailing "color=" leaves "color" as a
            // positional word, and the "=" is then skipped as a separator.
            if ((tok.kind == TemplateToken::Word || tok.kind == TemplateToken::NameLiteral) && is(i + 1, "=") &&
                i + 2 < t.size()) {
                item.name = upper_text(tok.text);
                item.written = tok.text;
                i += 2;
            }
            // Both named and positional items get their value here, so an option value may itself
            // be a named group.
            item.value = value();
            out.push_back(std::move(item));
        }
        return out;
    }
};

// keyword is upper-cased for matching, and written keeps the template's spelling for messages.
struct Statement {
    std::string keyword;   // upper case
    std::string written;
    std::vector<Item> items;
};

// Empty or blank text gives an empty keyword, which describe_graph skips.
Statement read_statement(const std::string& text) {
    Statement st;
    std::vector<TemplateToken> tokens = tokenize_template_statement(text);
    if (tokens.empty()) return st;
    st.written = tokens[0].text;
    st.keyword = upper_text(tokens[0].text);
    // Starts at index 1, just past the keyword token.
    Reader r{tokens, 1};
    st.items = r.items(false);
    return st;
}

// Returns the first item with this name, or null. Item names are upper case, so callers pass
// upper-case names.
const Item* find_item(const std::vector<Item>& items, const char* name) {
    for (const Item& it : items)
        if (it.name == name) return &it;
    return nullptr;
}

// Converts only ASCII letters; every other byte is left as it is.
std::string lower_text(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Case-insensitive; any other text, such as "false", "no" or an empty one, counts as false.
bool is_true(const Value& v) {
    const std::string u = upper_text(v.text);
    return u == "TRUE" || u == "ON" || u == "YES" || u == "1";
}

// strtod reads only a leading number, so "12px" gives 12. Text with no leading number, or a result
// of infinity or NaN, gives otherwise.
double number_of(const Value& v, double otherwise) {
    char* end = nullptr;
    double d = std::strtod(v.text.c_str(), &end);
    return end != v.text.c_str() && std::isfinite(d) ? d : otherwise;
}

// Fills the description g. dynamics are the request's name/value pairs. noted keeps messages from
// repeating.
struct Describer {
    GraphDescription& g;
    const std::vector<std::pair<std::string, std::string>>& dynamics;
    std::set<std::string> noted;

    void not_shown(const std::string& what) {
        // insert reports success only the first time a text is seen, so not_shown lists each
        // message once, in the order it first appeared.
        if (noted.insert(what).second) g.not_shown.push_back(what);
    }

    // Returns the first pair whose name matches exactly, with case counted.
    const std::string* dynamic(const std::string& name) const {
        for (const auto& [n, v] : dynamics)
            if (n == name) return &v;
        return nullptr;
    }

    // A column reference; a dynamic variable's name stands for its value.
    ColumnName column(const Value& v) const {
        // Numbers and quoted texts are not column references and give an empty ColumnName. A
        // NameLiteral is never replaced by a dynamic variable's value.
        if (v.kind != TemplateToken::Word && v.kind != TemplateToken::NameLiteral) return {};
        if (v.kind == TemplateToken::Word)
            if (const std::string* d = dynamic(v.text)) return {*d};
        return {v.text};
    }

    // Every path returns a colour, which is why callers dereference the result directly.
    // GradientStepper(a, b, n, k) takes step k of n from a to b: with n=5 and k=3 the fraction is
    // (3-1)/(5-1)=0.5, halfway. When n is 1 or less the result is a.
    std::optional<Color> color(const Value& v) {
        Color c;
        if (v.group && upper_text(v.text) == "GRADIENTSTEPPER" && v.items.size() == 4) {
            Color a, b;
            if (!read_color(v.items[0].value.text, a) || !read_color(v.items[1].value.text, b)) {
                g.unread_colors.push_back(v.text + "(...)");
                // An unreadable colour is recorded and replaced by a fixed fallback grey, so
                // drawing can still go on.
                return rgb_color(0x808080);
            }
            // A step count or step that is not a number counts as 1.
            double n = number_of(v.items[2].value, 1), k = number_of(v.items[3].value, 1);
            return mix_colors(a, b, n > 1 ? (k - 1) / (n - 1) : 0);
        }
        if (read_color(v.text, c)) return c;
        g.unread_colors.push_back(v.text);
        return rgb_color(0x808080);
    }

    // A named ramp gives the style table's list, a single value gives one colour, and a group
    // gives one colour per item in order.
    std::vector<Color> colors(const Value& v) {
        std::vector<Color> out;
        if (!v.group) {
            const std::string u = upper_text(v.text);
            const StyleTable& s = minihost_style();
            if (u == "TWOCOLORRAMP" || u == "TWOCOLORALTRAMP") return s.two_color_ramp;
            if (u == "THREECOLORRAMP" || u == "THREECOLORALTRAMP") return s.three_color_ramp;
            if (auto c = color(v)) out.push_back(*c);
            return out;
        }
        for (const Item& it : v.items)
            if (auto c = color(it.value)) out.push_back(*c);
        return out;
    }

    // The graph height is passed to read_size along with bare_unit, the unit assumed for a number
    // written without one. A negative or unreadable size is reported and gives otherwise.
    double size(const Value& v, double otherwise, const char* bare_unit = "px") {
        double px;
        if (read_size(v.text, g.height, bare_unit, px) && px >= 0) return px;
        not_shown("the size " + v.text);
        return otherwise;
    }

    // textattrs=(...) or a style element with or without its own group.
    void text_attributes(const Value& v, TextElement& e) {
        // A named style element replaces e wholly first; the group's options then override single
        // fields. Positional items in the group are ignored.
        if (const TextElement* base = style_text_element(v.text)) e = *base;
        for (const Item& it : v.items) {
            if (it.name == "COLOR") e.color = *color(it.value);
            else if (it.name == "SIZE") e.font.size = size(it.value, e.font.size, "pt");
            else if (it.name == "FAMILY") e.font.family = unescape_template_text(it.value.text);
            else if (it.name == "WEIGHT") e.font.bold = upper_text(it.value.text) == "BOLD";
            else if (it.name == "STYLE") e.font.italic = upper_text(it.value.text) == "ITALIC";
            else if (!it.name.empty()) not_shown("the text attribute " + it.written + "=");
        }
    }

    // A style element (GraphData2) gives its colour; the group after it
    // may change it.
    void element_color(const Value& v, std::optional<Color>& c) {
        // Looks the word up as "<element>:color" through read_color. When the lookup fails, c is
        // left as it was.
        Color e;
        if (v.kind == TemplateToken::Word && read_color(v.text + ":color", e)) c = e;
    }

    // When dash is null, a PATTERN option is not applied; it falls through to the last branch and
    // is reported.
    void line_attributes(const Value& v, std::optional<Color>& c, double& width, std::vector<double>* dash,
                         const std::string& where) {
        element_color(v, c);
        for (const Item& it : v.items) {
            if (it.name == "COLOR") c = color(it.value);
            else if (it.name == "THICKNESS") width = size(it.value, width);
            else if (it.name == "PATTERN" && dash) *dash = line_pattern(it.value.text);
            else if (!it.name.empty()) not_shown("the " + where + " option " + it.written + "=");
        }
    }

    // A list of no colour leaves the style's.
    static void keep_colors(std::vector<Color> given, std::vector<Color>& colors) {
        // Takes given by value so it can be moved into colors without a copy.
        if (!given.empty()) colors = std::move(given);
    }

    // Sets graph-wide defaults for each group. DATASYMBOLS keeps only the symbols it can read and
    // leaves the style's list when none can be read. DATALINEPATTERNS replaces the list even when
    // the new list is empty.
    void begin_graph(const Statement& st) {
        for (const Item& it : st.items) {
            if (it.name == "BACKGROUNDCOLOR") g.background = *color(it.value);
            else if (it.name == "DATACOLORS") keep_colors(colors(it.value), g.group_fills);
            else if (it.name == "DATACONTRASTCOLORS") keep_colors(colors(it.value), g.group_contrasts);
            else if (it.name == "DATASYMBOLS") {
                std::vector<Symbol> symbols;
                for (const Item& s : it.value.items) {
                    Symbol sym;
                    bool filled;
                    // The filled flag read here is not stored; only the symbol is kept.
                    if (read_symbol(s.value.text, sym, filled)) symbols.push_back(sym);
                }
                if (!symbols.empty()) g.group_symbols = symbols;
            } else if (it.name == "DATALINEPATTERNS") {
                g.group_patterns.clear();
                for (const Item& s : it.value.items) g.group_patterns.push_back(line_pattern(s.value.text));
            } else if (!it.name.empty()) {
                not_shown("the begingraph option " + it.written + "=");
            }
        }
    }

    // Reads the bounds from the raw statement text, because forms such as "0 <- 10" are not split
    // into items. Examples: "range 0 <- 10" excludes 0 and includes 10, and "range min - 50" sets
    // low_bound to Min. A whole class such as UNDER gets the label "Under".
    void range(const Statement& st, const std::string& text, std::vector<RangeClass>& classes) {
        RangeClass r;
        // The bounds stand between the keyword and the "/".
        size_t begin = upper_text(text).find("RANGE") + 5, slash = text.find('/', begin);
        // The bounds are the text after the first "RANGE" up to the first "/" after it, or to the
        // end when there is no "/".
        std::string bounds = text.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
        const char* p = bounds.c_str();
        // Skips spaces only; other blank characters stop it.
        auto blanks = [&] {
            while (*p == ' ') ++p;
        };
        // Reads ASCII letters only and returns them upper-cased, so "MaxAbs" matches MAXABS.
        auto word = [&] {
            std::string w;
            while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) w += *p++;
            return upper_text(w);
        };
        static const std::pair<const char*, DataBound> kDataBounds[] = {
            {"MIN", DataBound::Min}, {"MAX", DataBound::Max}, {"NEGMAX", DataBound::NegMax},
            {"MAXABS", DataBound::MaxAbs}, {"NEGMAXABS", DataBound::NegMaxAbs}};
        // A word must name a data bound; any other word rewinds p and fails. Otherwise a number is
        // read into v. The data bound stays unchanged when a number is read.
        auto bound = [&](double& v, DataBound& data) {
            blanks();
            const char* at = p;
            if (std::string w = word(); !w.empty()) {
                for (const auto& [name, b] : kDataBounds)
                    if (w == name) return data = b, true;
                p = at;
                return false;
            }
            char* end = nullptr;
            v = std::strtod(p, &end);
            if (end == p) return false;
            p = end;
            return true;
        };
        static const std::pair<const char*, RangeClass::Kind> kWholeClasses[] = {
            {"OTHER", RangeClass::Kind::Other}, {"UNDER", RangeClass::Kind::Under},
            {"OVER", RangeClass::Kind::Over}, {"MISSING", RangeClass::Kind::Missing}};
        blanks();
        // at remembers the start, so a failed class word can be read again as a bound.
        const char* at = p;
        const std::string first = word();
        for (const auto& [name, kind] : kWholeClasses)
            if (first == name) r.kind = kind, r.label = first.substr(0, 1) + lower_text(first.substr(1));
        // Still Bounded here means the first word named no whole class.
        if (r.kind == RangeClass::Kind::Bounded) {
            p = at;
            // Any failure while reading the bounds records one message and adds no class at all.
            if (!bound(r.low, r.low_bound)) return not_shown("a Range statement whose bounds it cannot read");
            // Between the bounds: "<" before the "-" leaves the low one
            // out, after it the high one.
            blanks();
            if (*p == '<') {
                r.low_included = false;
                ++p;
            }
            // No blank may stand between "<" and "-" or between "-" and "<"; "0 < - 10" fails
            // here.
            if (*p != '-') return not_shown("a Range statement whose bounds it cannot read");
            ++p;
            if (*p == '<') {
                r.high_included = false;
                ++p;
            }
            if (!bound(r.high, r.high_bound)) return not_shown("a Range statement whose bounds it cannot read");
        }
        // Options after the bounds set the colours, the colour models and an explicit label.
        for (const Item& it : st.items) {
            if (it.name == "RANGECOLOR") r.color = color(it.value);
            else if (it.name == "RANGEALTCOLOR") r.alt_color = color(it.value);
            else if (it.name == "RANGECOLORMODEL") r.model = colors(it.value);
            else if (it.name == "RANGEALTCOLORMODEL") r.alt_model = colors(it.value);
            else if (it.name == "DISCRETELABEL") r.label = unescape_template_text(it.value.text);
            else if (!it.name.empty()) not_shown("the Range option " + it.written + "=");
        }
        // Without a label, one is built from the bounds. Low 0 and high 10 give "0 - 10";
        // low_bound Min with high 10 gives "min - 10". %.15g writes 0.1 as "0.1".
        if (r.label.empty()) {
            auto shown = [](double v, DataBound b) {
                for (const auto& [name, data] : kDataBounds)
                    if (b == data) return lower_text(name);
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.15g", v);
                return std::string(buf);
            };
            r.label = shown(r.low, r.low_bound) + " - " + shown(r.high, r.high_bound);
        }
        // One class is appended per Range statement read, in statement order.
        classes.push_back(std::move(r));
    }

    // Fills one entry of a discrete attribute map. Positional texts set the value: after a second
    // one the value is the last text and missing is true. Each attrs group targets its own
    // optional colour, and symbol, size, thickness and pattern count only inside the group they
    // belong to.
    void discrete_value(const Statement& st, std::vector<DiscreteEntry>& entries) {
        DiscreteEntry e;
        int texts = 0;
        for (const Item& it : st.items) {
            if (it.name.empty() && !it.after_slash) {
                // The missing value's entry holds a blank and the missing
                // value's symbol.
                if (it.value.kind == TemplateToken::Word && upper_text(it.value.text) == "OTHER") e.other = true;
                else e.value = unescape_template_text(it.value.text), e.missing = ++texts > 1;
                continue;
            }
            // Maps the option name to the colour slot it sets. Any other option gets null and is
            // reported.
            std::optional<Color>* target = it.name == "FILLATTRS"       ? &e.fill
                                           : it.name == "LINEATTRS"     ? &e.line
                                           : it.name == "MARKERATTRS"   ? &e.marker
                                           : it.name == "TEXTATTRS"     ? &e.text
                                                                        : nullptr;
            if (!target) {
                if (!it.name.empty()) not_shown("the Value option " + it.written + "=");
                continue;
            }
            // A style element (GraphData3) gives its colour; the group after
            // it may change it.
            element_color(it.value, *target);
            // Lower-cased group name, used only in messages.
            const std::string group = lower_text(it.written);
            for (const Item& a : it.value.items) {
                if (a.name == "COLOR") *target = color(a.value);
                else if (a.name == "SYMBOL" && target == &e.marker) {
                    Symbol sym;
                    if (read_symbol(a.value.text, sym, e.symbol_filled)) e.symbol = sym;
                    else not_shown("the symbol " + a.value.text);
                } else if (a.name == "SIZE" && target == &e.marker) e.marker_size = size(a.value, 0);
                else if (a.name == "THICKNESS" && target == &e.line) e.line_width = size(a.value, 0);
                else if (a.name == "PATTERN" && target == &e.line) e.dash = line_pattern(a.value.text);
                else if (!a.name.empty()) not_shown("the Value option " + group + "=(" + lower_text(a.written) + "=)");
            }
        }
        // One entry is appended per Value statement, in statement order.
        entries.push_back(std::move(e));
    }

    // The first entry title uses the style's title text, later ones its label text, and footnotes
    // its footnote text. Options after the "/" are read in a first pass, so a statement-wide
    // textattrs also reaches texts written before the slash.
    void title(const Statement& st, bool footnote, int line) {
        TitleLine t;
        t.footnote = footnote;
        const StyleTable& s = minihost_style();
        TextElement base = footnote ? s.footnote : line == 1 ? s.title : s.label;
        // Statement options follow the "/"; each text's own options stand
        // before it and hold on for the texts after it.
        for (const Item& it : st.items)
            if (it.after_slash) {
                if (it.name == "TEXTATTRS") text_attributes(it.value, base);
                else if (it.name == "BACKGROUNDCOLOR") t.background = color(it.value);
                else if (it.name == "BORDER") t.border = is_true(it.value) ? std::max(t.border, 1.0) : 0;
                else if (it.name == "BORDERATTRS") {
                    if (const Item* th = find_item(it.value.items, "THICKNESS"))
                        t.border = size(th->value, 1);
                } else if (it.name == "OPAQUE" || it.name == "PAD" || it.name == "HALIGNCENTER") continue;
                else if (!it.name.empty()) not_shown("the " + st.written + " option " + it.written + "=");
            }
        // segment starts from the statement-wide attributes and carries each textattrs forward to
        // the texts after it.
        TextElement segment = base;
        bool first = true;
        for (const Item& it : st.items) {
            if (it.after_slash) break;
            // Only an HALIGN written before the first text counts.
            if (it.name == "HALIGN") {
                if (first) t.halign = lower_text(it.value.text);
            } else if (it.name == "TEXTATTRS") {
                text_attributes(it.value, segment);
            } else if (it.name.empty()) {
                std::string text = it.value.text;
                // A word is a dynamic variable's name; a quoted text is used as written.
                if (it.value.kind == TemplateToken::Word) {
                    // A dynamic variable's text; one the request does not
                    // hand over (the BY line) is left out.
                    const std::string* d = dynamic(it.value.text);
                    if (!d) {
                        not_shown("the dynamic text " + it.value.text);
                        continue;
                    }
                    text = *d;
                }
                // Each text becomes a segment with the attributes in force at that point.
                t.segments.push_back({unescape_template_text(text), segment});
                first = false;
            } else {
                not_shown("the " + st.written + " option " + it.written + "=");
            }
        }
        (footnote ? g.footnotes : g.titles).push_back(std::move(t));
    }

    // The legend is global when the innermost open layout is GLOBALLEGEND. Positional items name
    // the plots it covers. An unreadable ACROSS gives 0, and a fractional one is truncated.
    void legend(const Statement& st, bool global) {
        LegendDescription l;
        l.continuous = st.keyword == "CONTINUOUSLEGEND";
        l.global = global;
        const StyleTable& s = minihost_style();
        l.title_text = s.legend_title;
        l.value_text = s.value;
        for (const Item& it : st.items) {
            if (it.name.empty() && !it.after_slash) l.plots.push_back(it.value.text);
            else if (it.name == "TITLE") l.title = unescape_template_text(it.value.text);
            else if (it.name == "ACROSS") l.across = static_cast<int>(number_of(it.value, 0));
            else if (it.name == "LOCATION") l.inside = upper_text(it.value.text) == "INSIDE";
            else if (it.name == "HALIGN") l.halign = lower_text(it.value.text);
            else if (it.name == "VALIGN") l.valign = lower_text(it.value.text);
            else if (it.name == "ORIENT") l.orient = lower_text(it.value.text);
            else if (it.name == "TITLEATTRS") text_attributes(it.value, l.title_text);
            else if (it.name == "VALUEATTRS") text_attributes(it.value, l.value_text);
            else if (it.name == "AUTOITEMSIZE" || it.name == "DISCRETELEGENDENTRYPOLICY") continue;
            else if (!it.name.empty()) not_shown("the " + st.written + " option " + it.written + "=");
        }
        g.legends.push_back(std::move(l));
    }

    // ROLENAME maps role names to columns, while TIPFORMAT and TIPLABEL are keyed by role. Each
    // TIP entry uses its role's column, or, when it is not a role, is read as a column itself. For
    // example, rolename=(tip1=Pop) tip=(tip1) gives one tip on Pop.
    void tips(const std::vector<Item>& items, PlotDescription& p) {
        std::map<std::string, ColumnName> roles;
        std::map<std::string, std::string> formats, labels;
        if (const Item* r = find_item(items, "ROLENAME"))
            for (const Item& it : r->value.items)
                if (!it.name.empty()) roles[it.name] = column(it.value);
        if (const Item* f = find_item(items, "TIPFORMAT"))
            for (const Item& it : f->value.items)
                if (!it.name.empty()) formats[it.name] = it.value.text;
        if (const Item* l = find_item(items, "TIPLABEL"))
            for (const Item& it : l->value.items)
                if (!it.name.empty()) labels[it.name] = unescape_template_text(it.value.text);
        const Item* tip = find_item(items, "TIP");
        if (!tip) return;
        // A single TIP value matters only when it is NONE, which turns tips off.
        if (!tip->value.group) {
            p.no_tip = upper_text(tip->value.text) == "NONE";
            return;
        }
        for (const Item& it : tip->value.items) {
            const std::string role = upper_text(it.value.text);
            auto found = roles.find(role);
            TipDescription d;
            // Roles are matched upper-cased, the same way the role names were stored.
            d.column = found != roles.end() ? found->second : column(it.value);
            d.label = labels.count(role) ? labels[role] : "";
            d.format = formats.count(role) ? formats[role] : "";
            p.tips.push_back(std::move(d));
        }
    }

    // Starts from the style's defaults. Region plots use the outline thickness for both the line
    // width and the outline width. The text size range is 0.75 to 2 times the data text size: 8pt
    // gives 6 to 16. Tips are read first, which is why their options are passed over in the loop.
    void plot(const Statement& st, PlotKind kind) {
        PlotDescription p;
        p.kind = kind;
        p.keyword = st.written;
        const StyleTable& s = minihost_style();
        p.marker_size = s.marker_size;
        p.line_width = kind == PlotKind::Region ? s.outline_thickness : s.line_thickness;
        p.outline_width = kind == PlotKind::Region ? s.outline_thickness : 1;
        p.radius_min = s.bubble_radius_min;
        p.radius_max = s.bubble_radius_max;
        p.font = s.data_text.font;
        p.label_font = s.data_text.font;
        p.size_min = s.data_text.font.size * 0.75;
        p.size_max = s.data_text.font.size * 2;
        p.label_position = "TOPRIGHT";
        p.position = "CENTER";
        tips(st.items, p);
        for (const Item& it : st.items) {
            const std::string& n = it.name;
            const Value& v = it.value;
            if (n.empty()) {
                // A positional word other than MAPPROVIDER is reported.
                if (upper_text(v.text) != "MAPPROVIDER") not_shown("the " + st.written + " word " + v.text);
                continue;
            }
            if (n == "X") p.x = column(v);
            else if (n == "Y") p.y = column(v);
            else if (n == "SIZE") p.size = column(v);
            else if (n == "TEXT") p.text = column(v);
            else if (n == "ID") p.id = column(v);
            else if (n == "MAPID") p.mapid = column(v);
            else if (n == "GROUP") p.group = column(v);
            else if (n == "COLORGROUP") p.color_group = column(v);
            else if (n == "COLORRESPONSE") p.color_response = column(v);
            else if (n == "DATALABEL") p.data_label = column(v);
            else if (n == "URL") p.url = column(v);
            else if (n == "SIZERESPONSE") p.size_response = column(v);
            else if (n == "ROTATE") {
                // A number gives a fixed angle; anything else is read as a column.
                if (v.kind == TemplateToken::Number) p.rotate_angle = number_of(v, 0);
                else p.rotate = column(v);
            } else if (n == "DATAID") p.data_id = upper_text(v.text);
            else if (n == "NAME") p.name = v.text;
            else if (n == "LEGENDLABEL") p.legend_label = unescape_template_text(v.text);
            else if (n == "COLOR") p.color = color(v);
            else if (n == "MARKERATTRS") {
                element_color(v, p.marker_color);
                for (const Item& a : v.items) {
                    if (a.name == "SYMBOL") {
                        if (!read_symbol(a.value.text, p.symbol, p.filled)) not_shown("the symbol " + a.value.text);
                    } else if (a.name == "SIZE") p.marker_size = size(a.value, p.marker_size);
                    else if (a.name == "COLOR") p.marker_color = color(a.value);
                    else if (!a.name.empty()) not_shown("the markerattrs option " + a.written + "=");
                }
            } else if (n == "LINEATTRS") {
                // A region's lines are its outlines.
                line_attributes(v, p.line_color, kind == PlotKind::Region ? p.outline_width : p.line_width, &p.dash,
                                "lineattrs");
            }
            else if (n == "OUTLINEATTRS") line_attributes(v, p.outline_color, p.outline_width, nullptr, "outlineattrs");
            else if (n == "EMPTYOUTLINEATTRS") {
                // The thickness is read into a local copy, so emptyoutlineattrs never changes the
                // plot's outline width.
                double w = p.outline_width;
                line_attributes(v, p.empty_outline_color, w, nullptr, "emptyoutlineattrs");
            } else if (n == "FILLATTRS") {
                element_color(v, p.fill_color);
                for (const Item& a : v.items) {
                    if (a.name == "COLOR") p.fill_color = color(a.value);
                    else if (a.name == "TRANSPARENCY") p.transparency = std::clamp(number_of(a.value, 0), 0.0, 1.0);
                    else if (!a.name.empty()) not_shown("the fillattrs option " + a.written + "=");
                }
            } else if (n == "TEXTATTRS" || n == "DATALABELATTRS") {
                // Starts from the current font and the text colour set so far, or the style's data
                // text colour when none is set.
                TextElement e{n == "TEXTATTRS" ? p.font : p.label_font, p.text_color.value_or(s.data_text.color)};
                text_attributes(v, e);
                (n == "TEXTATTRS" ? p.font : p.label_font) = e.font;
                (n == "TEXTATTRS" ? p.text_color : p.label_color) = e.color;
            } else if (n == "TRANSPARENCY" || n == "DATATRANSPARENCY") {
                // Clamped to [0, 1], so 1.4 becomes 1 and -0.2 becomes 0.
                p.transparency = std::clamp(number_of(v, 0), 0.0, 1.0);
            } else if (n == "DISPLAY") {
                // A group can list FILL, OUTLINE or ALL. A single word shows both unless it is
                // NONE.
                bool fill = false, outline = false;
                for (const Item& a : v.items) {
                    const std::string u = upper_text(a.value.text);
                    fill = fill || u == "FILL" || u == "ALL";
                    outline = outline || u == "OUTLINE" || u == "ALL";
                }
                // Applied after the loop so that a single word decides both flags.
                if (!v.group) fill = outline = upper_text(v.text) != "NONE";
                p.display_fill = fill;
                p.display_outline = outline;
            } else if (n == "BUBBLERADIUSMIN") p.radius_min = size(v, p.radius_min);
            else if (n == "BUBBLERADIUSMAX") p.radius_max = size(v, p.radius_max);
            else if (n == "POSITION") p.position = upper_text(v.text);
            else if (n == "DATALABELPOSITION") p.label_position = upper_text(v.text);
            else if (n == "BACKLIGHT") p.backlight = std::clamp(number_of(v, 0), 0.0, 1.0);
            else if (n == "BREAK") p.break_lines = is_true(v);
            else if (n == "COLORMODEL") p.color_model = colors(v);
            else if (n == "SPLITCHAR") p.split_chars = unescape_template_text(v.text);
            else if (n == "SPLITCHARDROP") p.split_drop = is_true(v);
            else if (n == "SPLITJUSTIFY") p.split_justify = upper_text(v.text);
            else if (n == "SIZEMIN") p.size_min = size(v, p.size_min, "pt");
            else if (n == "SIZEMAX") p.size_max = size(v, p.size_max, "pt");
            else if (n == "SPLITPOLICY" || n == "SPLITWIDTH" || n == "SUBPIXEL" || n == "MAPPROVIDER" ||
                     n == "ROLENAME" || n == "TIP" || n == "TIPFORMAT" || n == "TIPLABEL" || n == "DISCRETEOFFSET" ||
                     n == "INCLUDEMISSINGGROUP" || n == "CONTRIBUTEOFFSETS" || n == "STRIP" ||
                     n == "SIZEMAXRESPONSE" || n == "CURVELABELATTRS")
                continue;
            else if (n == "SMOOTHCONNECT") {
                // Only smoothconnect=true is reported; false changes nothing.
                if (is_true(v)) not_shown("the SeriesPlot option smoothconnect=true");
            } else not_shown("the " + st.written + " option " + it.written + "=");
        }
        // Removes a pair of surrounding quotes by dropping the first and last characters, so "/"
        // written with its quotes becomes /.
        if (!p.split_chars.empty() && p.split_chars.size() > 1 && p.split_chars.front() == '"') {
            p.split_chars = p.split_chars.substr(1, p.split_chars.size() - 2);
        }
        // One plot is appended per plot statement, in template order.
        g.plots.push_back(std::move(p));
    }
};

}  // namespace

// NaN is never held, and neither is any value in a whole class (Other, Under, Over, Missing). For
// example, with low 0 excluded and high 10 included, 0 is out, 0.5 is in and 10 is in.
bool RangeClass::holds(double v) const {
    if (std::isnan(v)) return false;
    if (kind != Kind::Bounded || std::isnan(v)) return false;
    if (low_included ? v < low : v <= low) return false;
    return high_included ? v <= high : v < high;
}

// Returns a copy whose data bounds are replaced by values from the data range [lo, hi]; numeric
// bounds (None) stay. For example, with lo -3 and hi 8, Min gives -3, NegMax gives -8, MaxAbs
// gives 8 and NegMaxAbs gives -8.
RangeClass RangeClass::over(double lo, double hi) const {
    RangeClass r = *this;
    const double largest = std::max(std::abs(lo), std::abs(hi));
    for (auto [bound, value] : {std::pair{low_bound, &r.low}, {high_bound, &r.high}}) {
        switch (bound) {
            case DataBound::None: break;
            case DataBound::Min: *value = lo; break;
            case DataBound::Max: *value = hi; break;
            case DataBound::NegMax: *value = -hi; break;
            case DataBound::MaxAbs: *value = largest; break;
            case DataBound::NegMaxAbs: *value = -largest; break;
        }
    }
    return r;
}

// Replaces each "(*ESC*){unicode 'HEX'x}" with the UTF-8 bytes of that code point. For example,
// "caf" followed by an escape holding 00e9 gives "café", with é written as the two bytes C3 A9.
std::string unescape_template_text(const std::string& text) {
    static const std::string head = "(*ESC*){unicode '";
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t at = text.find(head, i);
        if (at == std::string::npos) break;
        size_t close = text.find("'x}", at + head.size());
        std::string digits = close == std::string::npos ? "" : text.substr(at + head.size(), close - at - head.size());
        char* end = nullptr;
        // Up to six hex digits are accepted. Empty digits are never parsed, so end is read only
        // after strtoul has set it.
        unsigned long cp = digits.empty() || digits.size() > 6 ? 0 : std::strtoul(digits.c_str(), &end, 16);
        // Rejects digits with trailing non-hex characters, zero, anything past U+10FFFF and the
        // surrogate range. In those cases the head is copied as it stands and scanning resumes
        // just after it.
        if (digits.empty() || *end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.append(text, i, at + head.size() - i);   // not an escape: kept as it stands
            i = at + head.size();
            continue;
        }
        out.append(text, i, at - i);
        // Standard UTF-8 encoding. For 0xE9: 0xC0|(0xE9>>6)=0xC3 and 0x80|(0xE9&0x3F)=0xA9.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        // Skips the three characters of "'x}".
        i = close + 3;
    }
    // Copies the rest after the last escape, or the whole text when there is none.
    out.append(text, i, std::string::npos);
    return out;
}

// size is the graph's width and height. Statements are handled in order, and attribute maps,
// layouts and titles depend on what came before them.
GraphDescription describe_graph(const std::vector<std::string>& statements, std::pair<int, int> size,
                                const std::vector<std::pair<std::string, std::string>>& dynamics) {
    GraphDescription g;
    g.width = size.first;
    g.height = size.second;
    const StyleTable& s = minihost_style();
    g.background = s.background;
    g.group_fills = s.group_colors;
    // Fill and contrast colours both start from the style's group colours until begingraph changes
    // them.
    g.group_contrasts = s.group_colors;
    g.group_symbols = s.group_symbols;
    // The dynamic variable "url" gives the base map's address; a later pair of that name replaces
    // an earlier one.
    for (const auto& [name, value] : dynamics)
        if (name == "url") g.base_map_url = value;
    Describer d{g, dynamics, {}};
    std::vector<RangeClass>* range_map = nullptr;
    std::vector<DiscreteEntry>* discrete_map = nullptr;
    std::vector<std::string> layouts;
    int title_line = 0;
    for (const std::string& text : statements) {
        Statement st = read_statement(text);
        const std::string& k = st.keyword;
        // Empty statements and the block keywords that carry nothing to draw are skipped.
        if (k.empty() || k == "DEFINE" || k == "END" || k == "ENDGRAPH" || k == "DYNAMIC") continue;
        if (k == "BEGINGRAPH") d.begin_graph(st);
        else if (k == "LAYOUT") {
            // The layout kind is its first item, and every layout is pushed so that ENDLAYOUT can
            // pop it.
            const std::string kind = st.items.empty() ? "" : upper_text(st.items[0].value.text);
            layouts.push_back(kind);
            if (kind == "OVERLAYMAP") {
                // A group of PAD values sets the named sides; a single value sets all four sides.
                // An unreadable size is reported and gives 0.
                if (const Item* pad = find_item(st.items, "PAD")) {
                    for (const Item& side : pad->value.items) {
                        double px = d.size(side.value, 0);
                        if (side.name == "TOP") g.pad_top = px;
                        else if (side.name == "BOTTOM") g.pad_bottom = px;
                        else if (side.name == "LEFT") g.pad_left = px;
                        else if (side.name == "RIGHT") g.pad_right = px;
                    }
                    if (!pad->value.group) g.pad_top = g.pad_bottom = g.pad_left = g.pad_right = d.size(pad->value, 0);
                }
            } else if (kind != "GLOBALLEGEND") {
                d.not_shown("the layout " + (st.items.empty() ? std::string() : st.items[0].value.text));
            }
        } else if (k == "ENDLAYOUT") {
            // An ENDLAYOUT with no open layout is ignored.
            if (!layouts.empty()) layouts.pop_back();
        } else if (k == "RANGEATTRMAP") {
            const Item* n = find_item(st.items, "NAME");
            // A map without NAME is filed under the empty key. A second map of the same name adds
            // its classes after the first map's.
            range_map = &g.range_maps[upper_text(n ? n->value.text : "")];
        } else if (k == "RANGE" && range_map) {
            // The raw text is passed as well, because the bounds are read from it.
            d.range(st, text, *range_map);
        } else if (k == "ENDRANGEATTRMAP") {
            range_map = nullptr;
        } else if (k == "DISCRETEATTRMAP") {
            const Item* n = find_item(st.items, "NAME");
            discrete_map = &g.discrete_maps[upper_text(n ? n->value.text : "")];
        } else if (k == "VALUE" && discrete_map) {
            d.discrete_value(st, *discrete_map);
        } else if (k == "ENDDISCRETEATTRMAP") {
            discrete_map = nullptr;
        } else if (k == "RANGEATTRVAR" || k == "DISCRETEATTRVAR") {
            const Item* a = find_item(st.items, "ATTRVAR");
            const Item* v = find_item(st.items, "VAR");
            const Item* m = find_item(st.items, "ATTRMAP");
            // Keyed by the upper-cased attribute variable name. It pairs the column, with dynamic
            // names replaced by their values, with the upper-cased map name.
            if (a) g.attribute_variables[upper_text(a->value.text)] = {v ? d.column(v->value) : ColumnName{},
                                                                       upper_text(m ? m->value.text : "")};
        } else if (k == "ENTRYTITLE") {
            // Entry titles are numbered from 1, so only the first one uses the title style.
            d.title(st, false, ++title_line);
        } else if (k == "ENTRYFOOTNOTE") {
            d.title(st, true, 0);
        } else if (k == "MAPLAYER") {
            const Item* p = find_item(st.items, "MAPPROVIDER");
            const std::string provider = upper_text(p ? p->value.text : "");
            // Any provider containing ESRI chooses ESRI; every other provider, including a missing
            // one, chooses OPENSTREETMAP.
            g.base_map = provider.find("ESRI") != std::string::npos ? "ESRI" : "OPENSTREETMAP";
        } else if (k == "MAPREGIONLAYER") {
            d.plot(st, PlotKind::Region);
        } else if (k == "SCATTERPLOT") {
            d.plot(st, PlotKind::Scatter);
        } else if (k == "BUBBLEPLOT") {
            d.plot(st, PlotKind::Bubble);
        } else if (k == "SERIESPLOT") {
            d.plot(st, PlotKind::Series);
        } else if (k == "TEXTPLOT") {
            d.plot(st, PlotKind::Text);
        } else if (k == "DISCRETELEGEND" || k == "CONTINUOUSLEGEND") {
            // Global only when the innermost open layout is GLOBALLEGEND.
            d.legend(st, !layouts.empty() && layouts.back() == "GLOBALLEGEND");
        } else {
            // Any other keyword is reported once, under the name it was written with.
            d.not_shown("the " + st.written + " statement");
        }
    }
    return g;
}

}  // namespace mh
