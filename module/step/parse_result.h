// Where the running step keeps its ParseResult: the parse set-up stores it
// there, and every writer that reads a PROC statement option finds it there.
#pragma once

#include "host/host_records.h"
#include "host/grammar_records.h"

// The StepRecord of the running step, or null.
StepRecord* current_step_record();

// The ParseResult of the running step, or null.
ParseResult* step_parse_result();
