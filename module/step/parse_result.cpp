/*
 * Follows the host context's current task and its step link to the step and its parse result.
 * Answers null where a link is missing.
 */
#include "step/parse_result.h"

#include "host/host_calls.h"

StepRecord* current_step_record() {
    TaskRecord* task = g_host_context->current_task;
    if (!task || !task->step_link) return nullptr;
    return task->step_link->step;
}

ParseResult* step_parse_result() {
    StepRecord* step = current_step_record();
    return step ? static_cast<ParseResult*>(step->parse_result) : nullptr;
}
