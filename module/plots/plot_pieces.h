// The pieces of one template plot statement, in the order the statement
// writer calls them (see write_plot_statement).
#pragma once

#include "plots/plot_state.h"

// ColorModel, for every statement after the options separator.
int32_t write_color_model(ParsedStatement* statement, ProcState* state, PlotStatementState* plot, HostObject* stream);
// The CHOROMAP piece: data reference, level of detail, identifiers, response colours.
int32_t write_region_piece(ParsedStatement* statement, ProcState* state, PlotStatementState* plot, HostObject* stream);
// Tips: TIP=, TIPFORMAT=, TIPLABEL=.
int32_t write_tips(ParsedStatement* statement, ProcState* state, PlotStatementState* plot, HostObject* stream);
// GROUP=.
int32_t write_group(ParsedStatement* statement, ProcState* state, PlotStatementState* plot, HostObject* stream);
// Marker, line, outline, text, fill, Display, DataTransparency and URL options.
int32_t write_plot_attributes(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                              HostObject* stream);
// Legend label, COLORRESPONSE=, data labels, plot name and legend registration.
int32_t write_labels_and_legend(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                                HostObject* stream);
// Bubble radius and the text plot options.
int32_t write_bubble_text_options(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                                  HostObject* stream);

// Fragments that every piece writes the same way (size, colour and the
// default style reference), and the two options that sit among the
// attribute options although they belong to the label and text pieces.
// Numbers go through the writers of text/number_text.h: a bounded number (a
// size, a value from 0 to 1) with six digits, a number without bounds (an
// angle, a response value) exactly.
// The number of `value_slot`, then the unit text of `unit_slot` when given.
void write_plot_size(HostObject* stream, const ParsedStatement* statement, int value_slot, int unit_slot);
// The template colour code of a colour text slot.
void write_plot_color(HostObject* stream, const OptionSlot* slot);
// Cycling through the style's data elements applies to this statement.
bool plot_cycling_applies(const ProcState* state, const PlotStatementState* plot);
// "GraphData%d" with the current `graphdata_index`.
void write_default_style(HostObject* stream, const ProcState* state);
// DATALABELPOS=.
int32_t write_datalabel_position(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                                 HostObject* stream);
// STRIP of a text plot.
int32_t write_text_strip(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                         HostObject* stream);
// SPLITCHAR= of a text plot without SPLITPOLICY=, after its text attributes.
int32_t write_text_split_char(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                              HostObject* stream);

// Attribute groups are written from tables, the plot options and the
// legends' text attributes alike.

// How a member's value follows its fragment name.
enum MemberValue {
    VALUE_COLOR,        // the template colour code of the text
    VALUE_TEXT,         // the text as given
    VALUE_QUOTED_TEXT,  // the text, then the double quote that the name opened
    VALUE_INTEGER,      // the number as a decimal integer
    VALUE_NUMBER,       // the number with "%g"
    VALUE_SIZE,         // the number, then the text of `unit_slot`
    VALUE_KEYWORD,      // `keyword` for `keyword_code`, "normal" for any other code
};

struct AttributeMember {
    int slot;
    const char* name;  // written before the value, with its leading blank (if any) and "="
    MemberValue value;
    int unit_slot = 0;
    int keyword_code = 0;
    const char* keyword = nullptr;
};

constexpr int GROUP_MEMBERS = 5;

// One attribute group: the option, the slot of its style element, and the
// members written in this order between `open` and `close` when any is given.
// Rows past the last member have no name.
struct AttributeGroup {
    const char* option;
    int element_slot;
    const char* open;
    const char* close;
    AttributeMember members[GROUP_MEMBERS];
};

// When the group's style element or a member is given: the option, the
// element when given, then the given members between `open` and `close`
// when any is given. No default style reference.
void write_given_attribute_group(HostObject* stream, const ParsedStatement* statement, const AttributeGroup& group);
