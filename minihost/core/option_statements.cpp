// The host statements OPTIONS and SYMBOL.
#include <cctype>
#include <utility>
#include <vector>

#include "core/host.h"
#include "core/options.h"
#include "core/statements.h"

namespace mh {

namespace {

bool is_option_name(const std::string& w) {
    if (w.empty() || !(std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_')) return false;
    for (char c : w)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

bool options_statement(StatementContext& ctx, const Statement& s, std::string& error) {
    auto tokens = host_tokens(s.text);
    auto& options = ctx.host.service<Options>();
    const std::string line = " (line " + std::to_string(s.first_line) + ").";
    // Checked whole first, so that a bad statement sets nothing.
    std::vector<std::pair<std::string, std::string>> settings;
    for (size_t i = 1; i < tokens.size(); ++i) {
        const HostToken& t = tokens[i];
        if (t.kind != HostToken::Word || !is_option_name(t.text)) {
            error = "ERROR: OPTIONS expects option names, not \"" + t.text + "\"" + line;
            return false;
        }
        std::string u = upper_text(t.text);
        if (i + 1 < tokens.size() && tokens[i + 1].kind == HostToken::Punct && tokens[i + 1].text == "=") {
            if (i + 2 >= tokens.size() || tokens[i + 2].kind == HostToken::Punct) {
                error = "ERROR: The option " + u + "= has no value. Give a value after the \"=\"" + line;
                return false;
            }
            const HostToken& v = tokens[i + 2];
            // A keyword is stored upper-cased, as the host stores it; a quoted value as written.
            std::string value = v.kind == HostToken::String ? v.text : upper_text(v.text);
            std::string why;
            if (!Options::check_value(u, value, why)) {
                error = "ERROR: " + why + line;
                return false;
            }
            settings.emplace_back(u, value);
            i += 2;
            continue;
        }
        if (u.size() > 2 && u.compare(0, 2, "NO") == 0 && Options::is_flag(u.substr(2)))
            settings.emplace_back(u.substr(2), "0");
        else if (Options::is_flag(u))
            settings.emplace_back(u, "1");
        else if (Options::is_known(u)) {
            error = "ERROR: The option " + u + " takes a value; write " + u + "=value" + line;
            return false;
        } else {
            error = "ERROR: The option " + u + " is not known. " + Options::known_list() + line;
            return false;
        }
    }
    for (auto& [name, value] : settings) options.set(name, value);
    return true;
}

bool symbol_statement(StatementContext& ctx, const Statement& s, std::string& error) {
    auto tokens = host_tokens(s.text);
    if (tokens.size() != 4 || tokens[1].kind != HostToken::Word || tokens[2].text != "=" ||
        tokens[3].kind == HostToken::Punct) {
        error = "ERROR: SYMBOL takes the form symbol NAME = \"value\"; (line " + std::to_string(s.first_line) + ").";
        return false;
    }
    ctx.host.service<Symbols>().set(tokens[1].text, tokens[3].text);
    return true;
}

const bool registered = [] {
    register_host_statement("OPTIONS", options_statement);
    register_host_statement("SYMBOL", symbol_statement);
    return true;
}();

}  // namespace

}  // namespace mh
