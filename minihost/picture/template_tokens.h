// The words of a compiled template's statement, as the renderer's column
// check and the picture both read them.
#pragma once

#include <string>
#include <vector>

namespace mh {

struct TemplateToken {
    enum Kind { Word, NameLiteral, Number, Quoted, Punct } kind;
    std::string text;   // a name literal's name, or a quoted text, without its quotes
};

// Words (with "." and ":" inside: GraphData1:color, comma8.2), name
// literals ('my lon'n), numbers with what follows them (8px, 1e5), quoted
// texts and single punctuation characters, in order.
std::vector<TemplateToken> tokenize_template_statement(const std::string& statement);

}  // namespace mh
