// The host statements OPTIONS and SYMBOL.
#include <cctype>
#include <utility>
#include <vector>

#include "core/host.h"
#include "core/options.h"
#include "core/statements.h"

namespace mh {

namespace {

// An option name starts with a letter or underscore and goes on with letters, digits or
// underscores only; an empty word is never one.
bool is_option_name(const std::string& w) {
    if (w.empty() || !(std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_')) return false;
    for (char c : w)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// One value item: a quoted text as written; a name, upper-cased as the host
// stores keywords, which may end in "*" (a pattern such as KAV*); or a lone
// "*". Advances `i` past it; false when tokens[i] is none of these.
bool value_item(const std::vector<HostToken>& tokens, size_t& i, std::string& item) {
    // The caller must make sure that i is inside tokens, since tokens[i] is read unchecked.
    const HostToken& t = tokens[i];
    if (t.kind == HostToken::String) {
        item = t.text;
        ++i;
        return true;
    }
    // A lone "*" starts as an empty item and does not move `i`, so the loop below takes that same
    // "*" as the item's first character.
    if (t.kind == HostToken::Word) item = upper_text(t.text);
    else if (t.text == "*") item.clear();
    else return false;
    if (t.kind == HostToken::Word) ++i;
    // A star belongs to the item only when no blank comes before it: "KAV*" gives the item KAV*,
    // but "KAV *" stops at KAV and leaves the "*" for the caller. After the first star, every
    // further star must also be joined.
    while (i < tokens.size() && tokens[i].kind == HostToken::Punct && tokens[i].text == "*" &&
           (item.empty() || tokens[i].joined)) {
        item += '*';
        ++i;
    }
    return true;
}

// The value after NAME= at tokens[i]: one item, or a list of items in
// parentheses, kept as the items separated by blanks. Advances `i` past it.
bool option_value(const std::vector<HostToken>& tokens, size_t& i, const std::string& name, std::string& value,
                  std::string& why) {
    if (i >= tokens.size()) {
        why = "The option " + name + "= has no value. Give a value after the \"=\"";
        return false;
    }
    // A value without "(" is a single item; a punctuation mark here is refused with its text in
    // `why`.
    if (tokens[i].kind != HostToken::Punct || tokens[i].text != "(") {
        if (value_item(tokens, i, value)) return true;
        why = "\"" + tokens[i].text + "\" is not a value of the option " + name +
              "=. Give a name, a quoted text or a list in parentheses after the \"=\"";
        return false;
    }
    value.clear();
    bool any = false;
    // The loop ends only at ")", at a bad item, or when the tokens run out, which falls through to
    // the missing-parenthesis error.
    for (++i; i < tokens.size(); ) {
        if (tokens[i].kind == HostToken::Punct && tokens[i].text == ")") {
            ++i;
            if (any) return true;
            why = "The list of " + name + "= is empty. Give at least one value inside the parentheses";
            return false;
        }
        std::string item;
        if (!value_item(tokens, i, item)) {
            why = "\"" + tokens[i].text + "\" cannot stand in the list of " + name +
                  "=. Give names, patterns such as KAV* or quoted texts";
            return false;
        }
        // The items are joined by single blanks: (kav* "x" b) gives `KAV* x B`.
        value += (any ? " " : "") + item;
        any = true;
    }
    why = "The list of " + name + "= has no closing parenthesis. End it with \")\"";
    return false;
}

// tokens[0] is the keyword itself, so reading starts at 1. failed_token follows the token being
// read, so after a refusal it names the first token that did not fit.
bool options_statement(StatementContext& ctx, const Statement& s, std::string& error) {
    auto tokens = host_tokens(s.text);
    auto& options = ctx.host.service<Options>();
    // Checked whole first, so that a bad statement sets nothing, and says so.
    const std::string line = " (line " + std::to_string(s.first_line) + "). The OPTIONS statement is ignored.";
    // Settings are gathered here and applied at the end only if every item passes, so a bad
    // statement changes no option.
    std::vector<std::pair<std::string, std::string>> settings;
    for (size_t i = 1; i < tokens.size();) {
        ctx.failed_token = i;
        const HostToken& t = tokens[i];
        if (t.kind != HostToken::Word || !is_option_name(t.text)) {
            error = "ERROR: OPTIONS expects option names, not \"" + t.text + "\"" + line;
            return false;
        }
        std::string u = upper_text(t.text);
        ++i;
        if (i < tokens.size() && tokens[i].kind == HostToken::Punct && tokens[i].text == "=") {
            ++i;
            std::string value, why;
            if (!option_value(tokens, i, u, value, why) || !Options::check_value(u, value, why)) {
                error = "ERROR: " + why + line;
                return false;
            }
            settings.emplace_back(u, value);
            continue;
        }
        // NONLDECSEPARATOR is the flag NLDECSEPARATOR set to "0". The size check keeps a bare "NO"
        // from being read as the empty name.
        if (u.size() > 2 && u.compare(0, 2, "NO") == 0 && Options::is_flag(u.substr(2)))
            settings.emplace_back(u.substr(2), "0");
        else if (Options::is_flag(u))
            settings.emplace_back(u, "1");
        else if (Options::is_known(u)) {
            // The option is known but is not a flag, so it cannot stand alone.
            error = "ERROR: The option " + u + " takes a value; write " + u + "=value" + line;
            return false;
        } else {
            error = "ERROR: The option " + u + " is not known. " + Options::known_list() + line;
            return false;
        }
    }
    // npos tells the caller that no token failed.
    ctx.failed_token = std::string::npos;
    for (auto& [name, value] : settings) options.set(name, value);
    return true;
}

// The only form taken is exactly four tokens: SYMBOL, a word, "=", and any token that is not
// punctuation, such as a quoted text.
bool symbol_statement(StatementContext& ctx, const Statement& s, std::string& error) {
    auto tokens = host_tokens(s.text);
    if (tokens.size() != 4 || tokens[1].kind != HostToken::Word || tokens[2].text != "=" ||
        tokens[3].kind == HostToken::Punct) {
        // The first token that does not fit the form, if one is there.
        size_t bad = tokens.size() < 2 || tokens[1].kind != HostToken::Word  ? 1
                     : tokens.size() < 3 || tokens[2].text != "="            ? 2
                     : tokens.size() < 4 || tokens[3].kind == HostToken::Punct ? 3
                                                                              : 4;
        // bad is the first token that does not fit. With `symbol a =` it is 3, past the end, so no
        // token is named. With `symbol a = "x" y` it is 4, which names y.
        error = form_error(ctx, s, tokens, bad, "SYMBOL", "symbol NAME = \"value\";");
        return false;
    }
    ctx.host.service<Symbols>().set(tokens[1].text, tokens[3].text);
    return true;
}

// Runs once during static initialization; handlers() is a function-local map, so it is built
// before the first registration whatever the order of files.
const bool registered = [] {
    register_host_statement("OPTIONS", options_statement);
    register_host_statement("SYMBOL", symbol_statement);
    return true;
}();

}  // namespace

}  // namespace mh
