/*
 * Reads a grammar held as int16_t tables in a GrammarDescriptor and answers the parser's questions
 * about it. load checks the header, keeps the counts and builds two lookups: the texts by terminal
 * code and the keywords by word. It must have succeeded before the table readers are used, since
 * table() reads through the stored descriptor. Terminal codes run from 1: first the token classes,
 * then the punctuation, then the keywords, with the last code, terminals_, as the end marker.
 * predict decodes the packed prediction table, and can_take, next_terminals and the data-set
 * methods use it with rhs to replay the parser's LL(1) steps.
 */
#include "parser/grammar_view.h"

namespace mh {

bool GrammarView::load(const GrammarDescriptor* grammar, std::string& error) {
    // grammar_ is stored before the checks, so a failed load still leaves it pointing at the
    // rejected descriptor.
    grammar_ = grammar;
    if (!grammar) {
        error = "no grammar was given";
        return false;
    }
    for (const void* t : grammar->tables)
        if (!t) {
            error = "the grammar lacks one of its tables";
            return false;
        }
    terminals_ = grammar->terminal_count;
    first_nt_ = grammar->first_nonterminal;
    token_classes_ = grammar->token_class_count;
    predict_count_ = grammar->predict_count;
    // The codes must leave room for the token classes, the punctuation and the end marker, and the
    // nonterminals must start above every terminal code.
    if (terminals_ < token_classes_ + GRAMMAR_PUNCTUATION_COUNT + 1 || first_nt_ <= terminals_) {
        error = "the grammar's header is not usable";
        return false;
    }
    const auto* texts = static_cast<const uint8_t*>(grammar->tables[GRAMMAR_KEYWORD_TEXTS]);
    const int16_t* offsets = table(GRAMMAR_KEYWORD_OFFSETS);
    const int16_t* codes = table(GRAMMAR_KEYWORD_CODES);
    // Slot 0 stays empty so that texts_ can be indexed directly by code, 1 to terminals_.
    texts_.assign(static_cast<size_t>(terminals_) + 1, std::string());
    keywords_.clear();
    for (int i = 0; i < terminals_; ++i) {
        int code = codes[i];
        if (code < 1 || code > terminals_) {
            error = "the keyword table holds a code out of range";
            return false;
        }
        // Each entry is length-prefixed: its first byte gives how many text bytes follow.
        const uint8_t* entry = texts + offsets[i];
        std::string text(reinterpret_cast<const char*>(entry + 1), entry[0]);
        texts_[static_cast<size_t>(code)] = text;
        // Only the keywords proper are matched against words: token class
        // names and punctuation are not words a user writes.
        if (code > token_classes_ + GRAMMAR_PUNCTUATION_COUNT && code < terminals_) {
            std::string word = text;
            // The table's trailing "$" is dropped, so a user's word matches without it.
            if (!word.empty() && word.back() == '$') word.pop_back();
            keywords_.emplace(word, code);
        }
    }
    return true;
}

int GrammarView::keyword(const std::string& upper_word) const {
    auto it = keywords_.find(upper_word);
    return it == keywords_.end() ? 0 : it->second;
}

std::vector<std::string> GrammarView::statement_names() const {
    std::vector<std::string> out;
    for (const auto& [word, code] : keywords_)
        if (predict(0, code) >= 0) out.push_back(word);
    return out;
}

int GrammarView::punctuation(char c) const {
    for (int code = token_classes_ + 1; code <= token_classes_ + GRAMMAR_PUNCTUATION_COUNT; ++code)
        if (texts_[static_cast<size_t>(code)].size() == 1 && texts_[static_cast<size_t>(code)][0] == c) return code;
    return 0;
}

std::string GrammarView::terminal_text(int code) const {
    if (code < 1 || code > terminals_) return "?";
    return texts_[static_cast<size_t>(code)];
}

int GrammarView::predict(int k, int t) const {
    // The table is packed: row k starts at base[k], and t is added to that start. With a base of
    // 40 and t of 5 the cell is 45. The entry's sign is ignored, its magnitude less one is the
    // production, and 0 means none.
    int index = table(GRAMMAR_PREDICT_BASE)[k] + t;
    if (index < 0 || index >= predict_count_) return -1;
    int e = table(GRAMMAR_PREDICT)[index];
    if (e == 0) return -1;
    int p = (e > 0 ? e : -e) - 1;
    // The cell may belong to another row of the packed table.
    if (table(GRAMMAR_PRODUCTION_LEFT)[p] != k) return -1;
    return p;
}

const int16_t* GrammarView::rhs(int p, int& count) const {
    const int16_t* t1 = table(GRAMMAR_RIGHT_HAND_SIDES);
    int offset = table(GRAMMAR_PRODUCTION_OFFSETS)[p];
    // A right-hand side is stored as a count followed by that many symbols.
    count = t1[offset];
    return t1 + offset + 1;
}

std::vector<int> GrammarView::action_arguments(int a) const {
    std::vector<int> out;
    int offset = table(GRAMMAR_ACTION_ARGUMENT_OFFSETS)[a];
    // A negative offset marks an action without arguments.
    if (offset < 0) return out;
    const int16_t* t8 = table(GRAMMAR_ACTION_ARGUMENTS);
    for (int i = 0; i < t8[offset]; ++i) out.push_back(t8[offset + 1 + i]);
    return out;
}

std::vector<int> GrammarView::continuation(int k) const {
    std::vector<int> out;
    int offset = table(GRAMMAR_CONTINUATION_OFFSETS)[k];
    const int16_t* t15 = table(GRAMMAR_CONTINUATIONS);
    // Both the start and each read are bounded by continuation_count, so a bad offset yields an
    // empty or shortened list.
    if (offset < 0 || offset >= grammar_->continuation_count) return out;
    for (int i = 0; i < t15[offset] && offset + 1 + i < grammar_->continuation_count; ++i)
        out.push_back(t15[offset + 1 + i]);
    return out;
}

bool GrammarView::can_take(std::vector<int>& stack, int t) const {
    // The parser's own steps, on a copy: LL(1), so the prediction alone
    // decides. The bound stops a grammar whose productions do not end.
    for (int steps = 0; !stack.empty() && steps < 100000; ++steps) {
        int symbol = stack.back();
        stack.pop_back();
        // Negative symbols are actions (action -symbol-1); they take no input and are simply
        // popped.
        if (symbol < 0) continue;
        // A terminal on top must be t itself; after a match the stack holds what follows t.
        if (symbol <= terminals_) return symbol == t;
        int p = predict(symbol - first_nt_, t);
        if (p < 0) return false;
        int count = 0;
        const int16_t* symbols = rhs(p, count);
        // Symbols are pushed in stored order, last symbol first, so the production's first symbol
        // ends on top.
        for (int i = 0; i < count; ++i) stack.push_back(symbols[i]);
    }
    return false;
}

std::vector<int> GrammarView::next_terminals(const std::vector<int>& stack) const {
    std::vector<int> out;
    for (int t = 1; t <= terminals_; ++t) {
        // Each terminal is tried on a fresh copy, because can_take changes the stack it is given.
        std::vector<int> copy = stack;
        if (can_take(copy, t)) out.push_back(t);
    }
    return out;
}

std::vector<std::pair<int, int>> GrammarView::dataset_options() const {
    std::vector<std::pair<int, int>> out;
    // Every production the parser can choose stands in the prediction table.
    const int16_t* predict = table(GRAMMAR_PREDICT);
    for (int i = 0; i < predict_count_; ++i) {
        // Empty cells give -1 and are skipped. A production reached through several cells is
        // listed once per cell.
        int p = (predict[i] > 0 ? predict[i] : -predict[i]) - 1;
        if (p < 0) continue;
        int count = 0;
        const int16_t* symbols = rhs(p, count);
        int slot = -1;
        for (int j = 0; j < count && slot < 0; ++j) {
            int a = -symbols[j] - 1;
            if (a < 0 || action_type(a) != STORE_DATASET) continue;
            std::vector<int> args = action_arguments(a);
            // The first STORE_DATASET action that has arguments decides, and its first argument is
            // the slot.
            if (!args.empty()) slot = args[0];
        }
        if (slot < 0) continue;
        // The option's keyword is the production's first grammar symbol
        // (symbols are stored last first).
        int head = 0;
        for (int j = count; j-- > 0 && !head;)
            if (symbols[j] >= 0) head = symbols[j];
        // head stays 0 when the production holds only actions.
        out.emplace_back(slot, head);
    }
    return out;
}

std::string GrammarView::dataset_option(int slot) const {
    for (auto [stored, head] : dataset_options()) {
        if (stored != slot) continue;
        // A nonterminal of several spellings names it by its cheapest one.
        int terminal = head;
        if (head > terminals_) {
            std::vector<int> rest = continuation(head - first_nt_);
            // The continuation's first terminal begins the cheapest spelling; an empty
            // continuation gives 0 and so "".
            terminal = rest.empty() ? 0 : rest.front();
        }
        if (terminal <= 0) return "";
        std::string text = terminal_text(terminal);
        // A lone "$" is kept; only a trailing "$" after other text is dropped.
        if (text.size() > 1 && text.back() == '$') text.pop_back();
        return text;
    }
    return "";
}

std::vector<std::string> GrammarView::dataset_option_words() const {
    std::vector<std::string> out;
    for (auto [slot, head] : dataset_options())
        for (const auto& [word, code] : keywords_)
            if (code == head || (head > terminals_ && predict(head - first_nt_, code) >= 0)) out.push_back(word);
    return out;
}

}  // namespace mh
