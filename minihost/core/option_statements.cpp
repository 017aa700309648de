// The host statements OPTIONS and SYMBOL.
#include "core/host.h"
#include "core/options.h"
#include "program/program.h"

namespace mh {

namespace {

bool options_statement(StatementContext& ctx, const Statement& s, std::string& error) {
    auto tokens = host_tokens(s.text);
    auto& options = ctx.host.service<Options>();
    for (size_t i = 1; i < tokens.size(); ++i) {
        const HostToken& t = tokens[i];
        if (t.kind != HostToken::Word) {
            error = "ERROR: OPTIONS expects option names, not \"" + t.text + "\" (line " +
                    std::to_string(s.first_line) + ").";
            return false;
        }
        if (i + 2 < tokens.size() && tokens[i + 1].kind == HostToken::Punct && tokens[i + 1].text == "=") {
            options.set(t.text, tokens[i + 2].text);
            i += 2;
            continue;
        }
        std::string u = upper(t.text);
        if (u.size() > 2 && u.compare(0, 2, "NO") == 0 && Options::is_known(u.substr(2)) && !Options::is_known(u))
            options.set(u.substr(2), "0");
        else
            options.set(u, "1");
    }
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
