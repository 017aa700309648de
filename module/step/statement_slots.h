// Option slots, statement flags and value codes of the procedure's
// statements: the numbers the grammar's actions store into and that every
// writer reads. They are named once, in statement_grammar.txt; the build
// generates their declarations from it.
#pragma once

#include "host/grammar_records.h"   // FLAG_PROC_BY_GROUPS, which the host sets
#include "step/statement_slot_numbers.h"
