// The pieces of the procedure run that live in their own files.
#pragma once

#include "host/allocation.h"
#include "step/run_state.h"

// One run's state: what it shares with the writers, and its own values.
struct Run {
    ProcState state;
    RunLocals locals;
};

inline DataHandle data_option(const ParsedStatement* s, int slot) {
    return s->options[slot].kind != OPTION_NOT_GIVEN ? s->options[slot].value.handle : nullptr;
}

// Sets the run's return code; false, so that the run stops.
inline bool end_run(Run& r, int32_t code) {
    r.locals.return_code = code;
    return false;
}

inline HostAllocator* factory_allocator(Run& r) { return r.locals.root_factory->allocator; }

// False, ending the run, once any allocation of the run has failed: what
// a failed request should have written may be missing, so nothing of the
// template is submitted.
inline bool memory_held(Run& r) { return failed_allocations() == 0 || end_run(r, RC_NO_MEMORY); }

// The run's phases, in the order procedure_main calls them, with the file
// each is in. A phase that answers false has ended the run.
bool set_up_and_parse(Run& r);                // setup_and_parse.cpp
bool create_manager(Run& r);                  // manager_and_first_pass.cpp
bool first_pass(Run& r);
bool check_response_data(Run& r);             // data_checks.cpp
bool check_plot_data(Run& r);
bool check_map_data(Run& r);
bool create_streams_and_collections(Run& r);  // streams_and_output.cpp
bool prepare_output(Run& r);
bool second_pass(Run& r);                     // second_pass.cpp
void legends_titles_and_maps(Run& r);
bool compose_template(Run& r);                // compose_template.cpp
bool submit(Run& r);                          // submit_and_clean_up.cpp
void clean_up(Run& r);

// Titles, the BY line and footnotes.
void write_titles_and_footnotes(ProcState* state, HostObject* title_stream, HostObject* footnote_stream,
                                HostObject* dynamic_title_names);

// Overlay class: 1 when two or more plot statements all have the same kind.
int32_t classify_plot_overlay(const ParsedStatement* proc_statement);

// 0 when `name` is not listed in the module-trace option; else 1 or the
// integer given after "=".
int module_traced(const char* name);

// Writes the template as a template program to the file `name`.
void write_template_file(HostObject* factory, int32_t name_length, const char* name, const char* text,
                         int32_t length);
