// The generated statement-grammar tables: keyword table, descriptor
// template, prediction lookup and repair tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "parser/grammar_view.h"
#include "run/statement_parse.h"
#include "step/statement_tables.h"
#include "test_host.h"

namespace {

// These read table t of kStatementGrammarTables as 16-bit or byte entries. t is one of the
// GRAMMAR_* table indices.
const int16_t* table16(int t) { return static_cast<const int16_t*>(kStatementGrammarTables[t]); }
const uint8_t* table8(int t) { return static_cast<const uint8_t*>(kStatementGrammarTables[t]); }

// Keyword codes start at 1. The offset table gives a byte position in the text table, where a
// length byte is followed by that many characters with no terminator.
std::string entry_text(int code) {
    const uint8_t* t9 = table8(GRAMMAR_KEYWORD_TEXTS);
    int offset = table16(GRAMMAR_KEYWORD_OFFSETS)[code - 1];
    return std::string(reinterpret_cast<const char*>(t9 + offset + 1), t9[offset]);
}

// This is a linear search over all terminal codes. The first code whose text matches wins, and 0
// means there is no match.
int code_of(const std::string& text) {
    for (int n = 1; n <= GRAMMAR_TERMINAL_COUNT; ++n)
        if (entry_text(n) == text) return n;
    return 0;
}

// First grammar symbol of production p (actions skipped), or 0.
int first_symbol(int p) {
    int offset = table16(GRAMMAR_PRODUCTION_OFFSETS)[p];
    const int16_t* t1 = table16(GRAMMAR_RIGHT_HAND_SIDES);
    // t1[offset] holds the symbol count, and the symbols are stored last-first, so walking down
    // from the top index meets them in grammar order. Entries that are not positive are actions
    // and are skipped.
    for (int i = t1[offset]; i >= 1; --i)
        if (t1[offset + i] > 0) return t1[offset + i];
    return 0;
}

int grammar_symbol_count(int p) {
    int offset = table16(GRAMMAR_PRODUCTION_OFFSETS)[p];
    const int16_t* t1 = table16(GRAMMAR_RIGHT_HAND_SIDES);
    int n = 0;
    // A result of 0 marks an empty production, one that holds at most actions.
    for (int i = 1; i <= t1[offset]; ++i) n += t1[offset + i] > 0;
    return n;
}

// The prediction table is packed: a row's base plus the terminal code gives the cell, and an index
// out of range counts as empty (0). The magnitude of a non-zero cell minus one is a production
// number, but the cell may belong to another row.
int raw_entry(int k, int t) {
    int index = table16(GRAMMAR_PREDICT_BASE)[k] + t;
    if (index < 0 || index >= kStatementTableCounts.predict_entries) return 0;
    return table16(GRAMMAR_PREDICT)[index];
}

class GrammarTablesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        grammar_ = build_statement_grammar();
        ASSERT_NE(grammar_, nullptr);
        std::string error;
        ASSERT_TRUE(view_.load(grammar_, error)) << error;
    }

    // Follows the first grammar symbol of each predicted production from
    // nonterminal k on terminal t until a terminal; returns it.
    int descend(int k, int t, std::vector<int>* productions = nullptr) {
        // The depth cap keeps a cycle of nonterminals from looping forever, and -1 covers both the
        // cap and a missing prediction. Symbols up to GRAMMAR_TERMINAL_COUNT are terminals. Larger
        // ones are turned into a row index by subtracting GRAMMAR_FIRST_NONTERMINAL.
        for (int depth = 0; depth < 50; ++depth) {
            int p = view_.predict(k, t);
            if (p < 0) return -1;
            EXPECT_GT(raw_entry(k, t), 0) << "production " << p << " begins with the terminal";
            if (productions) productions->push_back(p);
            int s = first_symbol(p);
            if (s <= GRAMMAR_TERMINAL_COUNT) return s;
            k = s - GRAMMAR_FIRST_NONTERMINAL;
        }
        return -1;
    }

    GrammarDescriptor* grammar_ = nullptr;
    mh::GrammarView view_;
};

TEST_F(GrammarTablesTest, KeywordTableHasItsEntriesInOrderWithTheirCodes) {
    const char* classes[] = {"ENDJB", "NAMEX", "QS", "INT", "NBR", "COMPOUND", "FMT", "DATE", "TIME", "DATETIME",
                             "MISSING", "VLITERAL", "CATNAME", "KAVDS", "RESERVED1", "RESERVED2", "RESERVED3",
                             "RESERVED4", "RESERVED5"};
    // Codes 1 to 19 are the token classes and 20 to 26 the punctuation. Keywords follow from 27 to
    // 205, in strictly increasing std::string order, and 205 and 206 are the two special entries.
    for (int n = 1; n <= 19; ++n) EXPECT_EQ(entry_text(n), classes[n - 1]);
    const char* punctuation[] = {"%", "(", ")", "-", "/", ":", "="};
    for (int n = 20; n <= 26; ++n) EXPECT_EQ(entry_text(n), punctuation[n - 20]);
    EXPECT_EQ(entry_text(27), "ALL");
    EXPECT_EQ(entry_text(205), "__TMPLOUT__$");
    EXPECT_EQ(entry_text(206), "$$$");
    for (int n = 27; n < 205; ++n) EXPECT_LT(entry_text(n), entry_text(n + 1)) << "entry " << n;
    // A "$" sorts before letters.
    EXPECT_LT(code_of("DEN$"), code_of("DENS$"));
    EXPECT_LT(code_of("DENS$"), code_of("DENSITY"));
    EXPECT_LT(code_of("H$"), code_of("HI$"));
    // The code table maps each position to its own code.
    for (int n = 1; n <= GRAMMAR_TERMINAL_COUNT; ++n) EXPECT_EQ(table16(GRAMMAR_KEYWORD_CODES)[n - 1], n);

    // T9: a length byte and the characters per entry, 1685 bytes in all.
    int last = table16(GRAMMAR_KEYWORD_OFFSETS)[205];
    // The last entry's offset, plus its length byte, plus its length, gives the size of the whole
    // text table.
    EXPECT_EQ(last + 1 + table8(GRAMMAR_KEYWORD_TEXTS)[last], 1685);
    EXPECT_EQ(kStatementTableCounts.keyword_bytes, 1685);
    int keywords = 0;
    // 179 is 205 - 27 + 1, so every keyword is found at its own code and none repeats an earlier
    // text.
    for (int n = 27; n <= 205; ++n) keywords += code_of(entry_text(n)) == n;
    EXPECT_EQ(keywords, 179);
}

TEST_F(GrammarTablesTest, DescriptorIsTheTemplateWithItsTables) {
    // The first nonterminal, 207, is the terminal count 206 plus one, the numbering that descend
    // and the repair test rely on.
    EXPECT_EQ(grammar_->format, 1);
    EXPECT_EQ(grammar_->first_nonterminal, 207);
    EXPECT_EQ(grammar_->terminal_count, 206);
    EXPECT_EQ(grammar_->predict_count, kStatementTableCounts.predict_entries);
    EXPECT_EQ(grammar_->impossible_cost, 127);
    EXPECT_EQ(grammar_->empty_production_count, kStatementTableCounts.empty_productions);
    EXPECT_EQ(grammar_->continuation_count, kStatementTableCounts.continuation_entries);
    EXPECT_EQ(grammar_->token_class_count, 19);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(grammar_->tables[i], kStatementGrammarTables[i]) << "T" << i + 1;
    EXPECT_EQ(grammar_->callback_handle_1, nullptr);
    EXPECT_EQ(grammar_->callback_handle_2, nullptr);
    EXPECT_EQ(grammar_->parser_handle, nullptr);
    // Every byte that holds no header value or table pointer is zero.
    GrammarDescriptor copy;
    // With the table pointers nulled, the whole byte image, padding included, must equal the
    // template built from the same three counts.
    std::memcpy(&copy, grammar_, sizeof copy);
    for (auto& t : copy.tables) t = nullptr;
    GrammarDescriptor expected = make_grammar_template(grammar_->predict_count, grammar_->empty_production_count,
                                                       grammar_->continuation_count);
    EXPECT_EQ(std::memcmp(&copy, &expected, sizeof copy), 0);

    // The counts the tables are built from agree with their contents.
    EXPECT_EQ(table16(GRAMMAR_PRODUCTION_LEFT)[0], 0);
    int empties = 0;
    for (int p = 0; p < kStatementTableCounts.productions; ++p) empties += grammar_symbol_count(p) == 0;
    EXPECT_EQ(empties, kStatementTableCounts.empty_productions);
    int used = 0;
    // A zero cell is unused, so this counts the filled cells of the packed table.
    for (int i = 0; i < kStatementTableCounts.predict_entries; ++i) used += table16(GRAMMAR_PREDICT)[i] != 0;
    EXPECT_EQ(used, kStatementTableCounts.predict_used);
}

TEST_F(GrammarTablesTest, DescriptorAllocationFailureSetsReturnCode1016) {
    HostAllocator failing{[](HostAllocator*, uint64_t, uint32_t) -> void* { return nullptr; },
                          [](HostAllocator*, void*, uint64_t, uint32_t) {}};
    HostAllocator* saved = host().context()->task_pool;
    host().context()->task_pool = &failing;
    GrammarDescriptor* d = build_statement_grammar();
    host().context()->task_pool = saved;
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(host().return_code(), 1016);
}

// From the start symbol, CHOROMAP must lead down to the CHOROMAP terminal itself, and path[0] is
// then the start symbol's production.
TEST_F(GrammarTablesTest, StartSymbolAndChoromapPredictTheStatement) {
    int choromap = code_of("CHOROMAP");
    std::vector<int> path;
    EXPECT_EQ(descend(0, choromap, &path), choromap);
    ASSERT_FALSE(path.empty());
    // The start symbol's one production: the statement, ENDJB and $$$.
    EXPECT_EQ(table16(GRAMMAR_PRODUCTION_LEFT)[path[0]], 0);
    int offset = table16(GRAMMAR_PRODUCTION_OFFSETS)[path[0]];
    const int16_t* t1 = table16(GRAMMAR_RIGHT_HAND_SIDES);
    ASSERT_EQ(t1[offset], 3);
    // The stored order is reversed, so in grammar order this production reads: statement
    // nonterminal, ENDJB (1), $$$ (206).
    EXPECT_EQ(t1[offset + 1], 206);   // stored last symbol first
    EXPECT_EQ(t1[offset + 2], 1);
    EXPECT_GT(t1[offset + 3], 206);
    // Every statement keyword starts a statement; an option keyword does not.
    for (const char* k : {"TERVO", "OPENSTREETMAP", "OSM$", "ESRIMAP", "ESRI$", "SCATTER", "SERIES", "BUBBLE",
                          "TEXT", "KEYLEGEND", "GRADLEGEND", "STYLEATTRS"})
        EXPECT_EQ(descend(0, code_of(k)), code_of(k)) << k;
    // MAPDATA is an option keyword, and NAMEX (code 2) is a token class. Neither may begin a
    // statement.
    EXPECT_LT(view_.predict(0, code_of("MAPDATA")), 0);
    EXPECT_LT(view_.predict(0, 2), 0);
}

// Each non-zero cell is decoded to its production. predict must return that production when the
// production's left side is row k, and -1 when the cell belongs to another row. found > 0 shows
// that rows really do share cells, so this owner check is exercised.
TEST_F(GrammarTablesTest, CellOfAnotherRowYieldsNoProduction) {
    int found = 0;
    for (int k = 0; k < kStatementTableCounts.nonterminals; ++k)
        for (int t = 1; t <= GRAMMAR_TERMINAL_COUNT; ++t) {
            int e = raw_entry(k, t);
            if (e == 0) continue;
            int p = (e > 0 ? e : -e) - 1;
            if (table16(GRAMMAR_PRODUCTION_LEFT)[p] == k) {
                EXPECT_EQ(view_.predict(k, t), p);
            } else {
                EXPECT_EQ(view_.predict(k, t), -1);
                ++found;
            }
        }
    EXPECT_GT(found, 0) << "the packed table shares no cells between rows";
}

TEST_F(GrammarTablesTest, EndOfStyleattrsIsPredictedByTheEmptyOptionList) {
    std::vector<int> path;
    int styleattrs = code_of("STYLEATTRS");
    ASSERT_EQ(descend(0, styleattrs, &path), styleattrs);
    // The statement's production: the option list follows the keyword.
    int p = path.back();
    int offset = table16(GRAMMAR_PRODUCTION_OFFSETS)[p];
    const int16_t* t1 = table16(GRAMMAR_RIGHT_HAND_SIDES);
    int list = 0;
    // Scanning the reversed right-hand side down from STYLEATTRS finds the first nonterminal
    // stored before it, which is the symbol that follows the keyword in grammar order. Subtracting
    // 207 turns that symbol into a row index.
    for (int i = t1[offset]; i >= 1; --i)
        if (t1[offset + i] == styleattrs) {
            for (int j = i - 1; j >= 1 && !list; --j)
                if (t1[offset + j] > 206) list = t1[offset + j] - 207;
        }
    ASSERT_GT(list, 0);
    // Terminal 1 is ENDJB. Its cell in the list's row must be negative and name a production with
    // no grammar symbols, while BACKCOLOR gets a positive cell.
    int e = raw_entry(list, 1);
    ASSERT_LT(e, 0) << "ENDJB follows the list, which derives nothing here";
    EXPECT_EQ(grammar_symbol_count(-e - 1), 0);
    EXPECT_GT(raw_entry(list, code_of("BACKCOLOR")), 0);
}

TEST_F(GrammarTablesTest, RepairCostsAndContinuations) {
    // Both cost tables are indexed by terminal code minus one for terminals, and by 206 plus the
    // row for nonterminal insertion costs.
    const uint8_t* deletion = table8(GRAMMAR_DELETION_COSTS);
    const uint8_t* insertion = table8(GRAMMAR_INSERTION_COSTS);
    struct Cost {
        const char* terminal;
        int deletion;
        int insertion;
    } costs[] = {{"NAMEX", 50, 1}, {"QS", 50, 2},     {"INT", 50, 2},      {"FMT", 50, 3},     {"NBR", 50, 4},
                 {"COMPOUND", 50, 5}, {"DATE", 50, 50}, {"TIME", 50, 50},  {"DATETIME", 50, 50}, {"MISSING", 50, 50},
                 {"$$$", 127, 127}, {"ENDJB", 10, 10}, {"VLITERAL", 10, 10}, {"=", 10, 10},    {"TERVO", 10, 10}};
    for (const Cost& c : costs) {
        int code = code_of(c.terminal);
        EXPECT_EQ(deletion[code - 1], c.deletion) << c.terminal;
        EXPECT_EQ(insertion[code - 1], c.insertion) << c.terminal;
    }
    // The start symbol cannot be completed (it needs $$$); the statement
    // continues with TERVO.
    EXPECT_EQ(insertion[206 + 0], 127);
    EXPECT_TRUE(view_.continuation(0).empty());
    // The start production, stored as [$$$, ENDJB, statement], yields the statement as its first
    // symbol, and subtracting 207 gives its row. That row's insertion cost of 10 equals TERVO's
    // own cost.
    int statement = first_symbol(view_.predict(0, code_of("TERVO"))) - 207;
    EXPECT_EQ(view_.continuation(statement), std::vector<int>{code_of("TERVO")});
    EXPECT_EQ(insertion[206 + statement], 10);
    // A LINEATTRS sub-option continues with COLOR = NAMEX.
    int lineattrs = -1;
    // The LINEATTRS row is taken to be the first row that predicts both THICKNESS and PATTERN.
    for (int k = 0; k < kStatementTableCounts.nonterminals && lineattrs < 0; ++k)
        if (view_.predict(k, code_of("THICKNESS")) >= 0 && view_.predict(k, code_of("PATTERN")) >= 0) lineattrs = k;
    ASSERT_GE(lineattrs, 0);
    // Code 2 here is the NAMEX token class.
    EXPECT_EQ(view_.continuation(lineattrs), (std::vector<int>{code_of("COLOR"), code_of("="), 2}));
    EXPECT_EQ(insertion[206 + lineattrs], 21);
}

TEST_F(GrammarTablesTest, ActionsHaveKnownTypesAndWellFormedArguments) {
    struct Shape {
        int type;
        std::vector<int> counts;
    } shapes[] = {{PROC_STATEMENT, {0}}, {BEGIN_STATEMENT, {1}},   {END_STATEMENT, {0}},   {SET_FLAG, {1}},
                  {STORE_VALUE, {2}},    {APPEND_VALUE, {2}},      {STORE_VARIABLES, {2, 3}}, {VARIABLE_NAME, {0}},
                  {VARLIST_ITEM_FORM, {1}}, {DATASET_NAME, {0}},   {STORE_DATASET, {8}},   {RANGE_CHECK, {1, 2}},
                  {APPEND_CODE, {2}},    {HOST_DIRECTIVE, {1}},    {VARIABLE_SOURCE, {1}}, {STORE_CODE, {2}},
                  {DATASET_OPTIONS, {1}}};
    // Each action's type must appear in shapes with an allowed argument count. STORE_VARIABLES may
    // take 2 or 3 arguments and RANGE_CHECK 1 or 2.
    for (int a = 0; a < kStatementTableCounts.actions; ++a) {
        int type = view_.action_type(a);
        size_t n = view_.action_arguments(a).size();
        bool known = false;
        for (const Shape& s : shapes)
            if (s.type == type)
                for (int c : s.counts) known |= static_cast<size_t>(c) == n;
        EXPECT_TRUE(known) << "action " << a << " type " << type << " with " << n << " arguments";
    }
    // The seven opening values of the data-set options.
    std::vector<std::vector<int>> datasets;
    for (int a = 0; a < kStatementTableCounts.actions; ++a)
        if (view_.action_type(a) == STORE_DATASET) datasets.push_back(view_.action_arguments(a));
    std::vector<std::vector<int>> expected = {{1, 1, 0, 2, 2, 2, 0, 0},   {401, 1, 1, 2, 2, 3, 0, 0},
                                              {402, 1, 0, 2, 2, 2, 0, 0}, {5, 1, 0, 2, 2, 2, 0, 5},
                                              {21, 1, 0, 2, 2, 2, 0, 5}};
    EXPECT_EQ(datasets, expected);
}

}  // namespace
