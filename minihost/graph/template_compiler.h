// minihost's template compiler: checks the statement and block structure of
// a graph template.
#pragma once

#include <string>
#include <vector>

namespace mh {

struct TemplateStatement {
    std::string keyword;   // first word, as written
    std::string text;      // the whole statement with its ";"
};

struct CompiledTemplate {
    std::string source;
    std::vector<TemplateStatement> statements;
};

// Splits the text into statements and checks quotes, parentheses and the
// blocks define/end, begingraph/endgraph, layout/endlayout and the
// attribute-map blocks. On a broken structure returns false with a reason.
bool compile_template_text(const std::string& text, CompiledTemplate& out, std::string& why);

}  // namespace mh
