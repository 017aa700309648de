// The data sets that a program names by quoted paths, kept from the host's
// file writes before any step runs.
#include <memory>
#include <utility>

#include "core/host.h"
#include "core/protected_files.h"
#include "core/statements.h"
#include "core/text.h"
#include "data/data_set.h"
#include "parser/statement_parser.h"

namespace mh {

// Before any step runs, this scans every statement of the program for an option written as word =
// "quoted string". It records the option, the path as written, the path resolved against the
// program folder, and its line. It then registers a lister with ProtectedFiles, which reports
// those files. The filter by the option words that name data sets is applied only when the lister
// runs, so a grammar learned by a later parse narrows the list. With no grammar yet, every such
// option counts.
void keep_quoted_data_sets(Host& host, const std::vector<const Step*>& steps) {
    struct Named {
        std::string option;   // upper case
        std::string path;     // as the program writes it
        std::string resolved;
        int line;
    };
    // The list is shared with the lister lambda, which outlives this function.
    auto named = std::make_shared<std::vector<Named>>();
    const std::string& base = host.service<DataService>().program_folder;
    for (const Step* step : steps)
        for (const Statement& s : step->statements) {
            const std::vector<HostToken> tokens = host_tokens(s.text);
            // Each token that starts a Word, "=", String triple is checked. The loop bound leaves
            // room for the two tokens after it.
            for (size_t i = 0; i + 2 < tokens.size(); ++i)
                if (tokens[i].kind == HostToken::Word && tokens[i + 1].kind == HostToken::Punct &&
                    tokens[i + 1].text == "=" && tokens[i + 2].kind == HostToken::String)
                    named->push_back({upper_text(tokens[i].text), tokens[i + 2].text,
                                      resolve(base, tokens[i + 2].text), statement_line(s, tokens[i + 2].at)});
        }
    // With nothing found, no lister is registered.
    if (named->empty()) return;
    host.service<ProtectedFiles>().add_lister([&host, named](auto& files) {
        // The set is read each time the lister runs, not when it is registered.
        const std::set<std::string>& words = host.service<StatementParser>().dataset_words();
        for (const Named& n : *named)
            if (words.empty() || words.count(n.option))
                files.emplace_back(n.resolved, "a file that the program reads as data (" + n.option + "=\"" + n.path +
                                                   "\" on line " + std::to_string(n.line) + ")");
    });
}

}  // namespace mh
