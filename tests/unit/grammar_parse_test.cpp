// The module's parse set-up: the ParseResult and its DEBUG trace flags, the
// parser callbacks and handle, the parser's mode, and the failure paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host.h"
#include "core/options.h"
#include "program/program.h"
#include "run/statement_parse.h"
#include "test_host.h"

namespace {

// Each test starts from a two-statement step installed as the host's step input with step number
// 4, so the values that init_parse_result copies out of the step are known in advance.
class ParseSetupTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        step_.procedure = "TERVO";
        step_.statements.push_back({"proc tervo noautolegend", 1, 1});
        step_.statements.push_back({"keylegend 'a'", 2, 2});
        step_.first_line = 1;
        step_.last_line = 3;
        auto& input = host().service<mh::StepInput>();
        // The input keeps a pointer to step_, not a copy, so a test can still append statements
        // after SetUp and the parser sees them.
        input.step = &step_;
        input.number = 4;
    }
    // init_parse_result reads this option to set the ParseResult's syn_trace and sem_trace flags.
    void set_debug(const std::string& value) { host().service<mh::Options>().set("DEBUG", value); }
    // init_parse_result stores its ParseResult pointer in this record, and the tests read it back
    // from here.
    StepRecord& step_record() { return host().step_task().step; }

    mh::Step step_;
};

// Its allocate always returns null and its free does nothing. Tests swap it in as the task pool to
// reach the allocation-failure paths.
HostAllocator failing_allocator{[](HostAllocator*, uint64_t, uint32_t) -> void* { return nullptr; },
                                [](HostAllocator*, void*, uint64_t, uint32_t) {}};

// This is written into slot 3 of the host's first table and always returns -1, so that slot's call
// fails.
int32_t failing_register(void*, void**, KernelObject*, void*) { return -1; }

// Forwards to the task pool and counts what passes.
struct CountingAllocator {
    // base must stay the first member: counting() casts the HostAllocator* that the callbacks
    // receive back to the whole CountingAllocator, which needs base at offset zero.
    HostAllocator base;
    HostAllocator* real;
    int allocations = 0;
    int frees = 0;
};
// This cast is valid only for a pointer to the base of a CountingAllocator.
CountingAllocator* counting(HostAllocator* a) { return reinterpret_cast<CountingAllocator*>(a); }
CountingAllocator make_counting(HostAllocator* real) {
    // The lambdas capture nothing and reach their counters through self, so the returned copy
    // works once the caller installs the copy's own &pool.base.
    CountingAllocator c{{[](HostAllocator* self, uint64_t size, uint32_t flags) -> void* {
                             ++counting(self)->allocations;
                             return counting(self)->real->allocate(counting(self)->real, size, flags);
                         },
                         [](HostAllocator* self, void* block, uint64_t size, uint32_t flags) {
                             ++counting(self)->frees;
                             counting(self)->real->free(counting(self)->real, block, size, flags);
                         }},
                        real};
    return c;
}

TEST_F(ParseSetupTest, ParseResultIsRegisteredWithItsStepValues) {
    init_parse_result();
    auto* r = static_cast<ParseResult*>(step_record().parse_result);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r, step_parse_result());
    EXPECT_EQ(r->proc_statement, nullptr);
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->step_value_1, 4u);   // minihost's values: step number, statements, first and last line
    EXPECT_EQ(r->step_value_2, 2u);
    EXPECT_EQ(r->step_value_3, 1u);
    EXPECT_EQ(r->step_value_4, 3u);
    const auto& calls = host().service<mh::Options>().trace_calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "state -2");
    EXPECT_EQ(host().task_pool().live_blocks(), 1u);
}

// The DEBUG value matches SYN or SEM in any letter case anywhere in the text, as in
// "xxSYNTAXxSEMANTICS", but not when a blank splits the word ("SY N"). A value of 300 characters
// (297 plus "sem") costs a second block, 200 characters do not, and 301 blanks also cost no second
// block.
TEST_F(ParseSetupTest, DebugValueSetsTheTraceFlags) {
    struct Case {
        const char* name;
        std::string value;
        bool set;
        int syn;
        int sem;
        int allocations;   // the ParseResult, and a block for a value longer than 200
    } cases[] = {
        {"lower case syn", "syn", true, 1, 0, 1},
        {"both inside longer words", "xxSYNTAXxSEMANTICS", true, 1, 1, 1},
        {"sem only", "Sem", true, 0, 1, 1},
        {"blanks", "    ", true, 0, 0, 1},
        {"empty", "", true, 0, 0, 1},
        {"not set", "", false, 0, 0, 1},
        {"other words", "SY N SE M", true, 0, 0, 1},
        {"300 characters", std::string(297, 'x') + "sem", true, 0, 1, 2},
        {"200 characters", std::string(197, 'x') + "SYN", true, 1, 0, 1},
        {"301 blanks", std::string(301, ' '), true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh step in each iteration drops the previous ParseResult, so the live-block count
        // can be checked at 1 every time.
        host().end_step();
        host().begin_step();
        if (c.set) set_debug(c.value);
        else host().service<mh::Options>().unset("DEBUG");
        // Only init_parse_result runs through the counting pool. The real pool is put back before
        // any check, so later frees are not counted.
        CountingAllocator pool = make_counting(host().context()->task_pool);
        host().context()->task_pool = &pool.base;
        init_parse_result();
        host().context()->task_pool = pool.real;
        ParseResult* r = step_parse_result();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->syn_trace, c.syn);
        EXPECT_EQ(r->sem_trace, c.sem);
        // A long value is copied into a block that is freed again.
        EXPECT_EQ(pool.allocations, c.allocations);
        // Every block except the ParseResult is freed again before init_parse_result returns.
        EXPECT_EQ(pool.frees, c.allocations - 1);
        EXPECT_EQ(host().task_pool().live_blocks(), 1u);
    }
}

TEST_F(ParseSetupTest, ParserModeFollowsTheTraceFlags) {
    struct Case {
        const char* debug;
        bool syn_lines;
        bool sem_lines;
    } cases[] = {{"", false, false}, {"SYN", true, false}, {"SEM", false, true}, {"SYN SEM", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debug);
        host().end_step();
        host().begin_step();
        // Clearing the log keeps the trace lines of earlier iterations from matching this case.
        host().log().clear();
        set_debug(c.debug);
        init_parse_result();
        parse_statements(build_statement_grammar(), 0);
        EXPECT_EQ(step_parse_result()->status, 0) << log();
        EXPECT_EQ(log().find("SYN: line 2: 'a' read as a quoted string") != std::string::npos, c.syn_lines) << log();
        EXPECT_EQ(log().find("SEM: action ") != std::string::npos, c.sem_lines) << log();
    }
}

TEST_F(ParseSetupTest, CallbacksAndParserHandleAreFilledInEveryRun) {
    // The second run builds a fresh grammar whose handles start out null, so it shows that
    // parse_statements fills them in each time.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        host().end_step();
        host().begin_step();
        init_parse_result();
        GrammarDescriptor* grammar = build_statement_grammar();
        ASSERT_NE(grammar, nullptr);
        EXPECT_EQ(grammar->callback_handle_1, nullptr);
        parse_statements(grammar, 0);
        EXPECT_NE(grammar->callback_handle_1, nullptr);
        EXPECT_NE(grammar->callback_handle_2, nullptr);
        EXPECT_NE(grammar->parser_handle, nullptr);
        ParseResult* r = step_parse_result();
        ASSERT_NE(r->proc_statement, nullptr);
        ASSERT_NE(r->proc_statement->next, nullptr);
        // There are exactly two statement entries, one for each statement of the step.
        EXPECT_EQ(r->proc_statement->next->next, nullptr);
        EXPECT_EQ(host().return_code(), 0);
    }
}

TEST_F(ParseSetupTest, FailedCallbackRegistrationEndsWithoutParsing) {
    // With message ids on, the error in the log carries its "[129/54]" prefix, which the check
    // below looks for.
    host().settings().message_ids = true;
    init_parse_result();
    GrammarDescriptor* grammar = build_statement_grammar();
    void** utility = const_cast<void**>(host().context()->tables[0]);
    void* saved = utility[3];
    utility[3] = reinterpret_cast<void*>(&failing_register);
    parse_statements(grammar, 0);
    // The slot is restored before the checks, so the rest of the host sees the original entry even
    // if a check fails.
    utility[3] = saved;
    EXPECT_NE(log().find("[129/54] ERROR:"), std::string::npos) << log();
    EXPECT_EQ(host().return_code(), 1012);
    ParseResult* r = step_parse_result();
    EXPECT_EQ(r->proc_statement, nullptr);
    EXPECT_EQ(r->status, 1012);
    EXPECT_EQ(grammar->parser_handle, nullptr);
}

TEST_F(ParseSetupTest, ParseResultAllocationFailureLeavesNoResult) {
    // A non-null marker is stored first, to show that a failed allocation resets the record to
    // null rather than leaving the old value.
    step_record().parse_result = reinterpret_cast<void*>(uintptr_t{0x10});
    HostAllocator* saved = host().context()->task_pool;
    host().context()->task_pool = &failing_allocator;
    init_parse_result();
    host().context()->task_pool = saved;
    EXPECT_EQ(step_record().parse_result, nullptr);
    EXPECT_EQ(step_parse_result(), nullptr);
    // Without a ParseResult nothing is parsed.
    parse_statements(build_statement_grammar(), 0);
    EXPECT_EQ(step_record().parse_result, nullptr);
}

TEST_F(ParseSetupTest, ParseStatusIsNonZeroAfterAnError) {
    // This third statement leads to a non-zero status, yet the statement entries that were already
    // built are still there.
    step_.statements.push_back({"keylegend / nosuch", 3, 3});
    init_parse_result();
    parse_statements(build_statement_grammar(), 0);
    ParseResult* r = step_parse_result();
    EXPECT_NE(r->status, 0);
    ASSERT_NE(r->proc_statement, nullptr);
    EXPECT_NE(r->proc_statement->next, nullptr);
}

}  // namespace
