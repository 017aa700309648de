// The pieces of the procedure run that live in their own files.
#pragma once

#include "step/run_state.h"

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
