// The visual attribute options of a plot statement: marker, line, outline,
// text, fill, Display, DataTransparency and URL, with the number, size and
// colour conventions that every piece of the writer shares.
#include <cstring>

#include "color/color_value.h"
#include "host/host_objects.h"
#include "plots/plot_pieces.h"
#include "plots/plot_roles.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/number_text.h"
#include "text/text_primitives.h"

namespace {

constexpr int32_t NUMBER_BUFFER_SIZE = 32;

const char* const UNIT_TEXTS[] = {nullptr, "px", "in", "cm", "mm", "%", "pt"};

bool given(const ParsedStatement* statement, int slot) { return given_option(statement, slot) != nullptr; }

void write_slot_text(HostObject* stream, const OptionSlot* slot) {
    write_text(stream, static_cast<const char*>(slot->data), slot->value.length);
}

// The keyword of every code a keyword member does not name.
const char* const OTHER_KEYWORD = "normal";

// The same group under another option name.
constexpr AttributeGroup renamed(AttributeGroup group, const char* option) {
    group.option = option;
    return group;
}

constexpr AttributeGroup MARKER_ATTRS = {" Markerattrs=", SLOT_MARKER_ELEMENT, "(", ")", {
    {SLOT_MARKER_COLOR, " Color=", VALUE_COLOR},
    {SLOT_MARKER_SYMBOL, " Symbol=", VALUE_TEXT},
    {SLOT_MARKER_SIZE, " Size=", VALUE_SIZE, SLOT_MARKER_SIZE_UNIT}}};

constexpr AttributeGroup LINE_ATTRS = {" Lineattrs=", SLOT_LINE_ELEMENT, "(", ")", {
    {SLOT_LINE_COLOR, " Color=", VALUE_COLOR},
    {SLOT_LINE_PATTERN, " Pattern=", VALUE_INTEGER},
    {SLOT_LINE_THICKNESS, " Thickness=", VALUE_SIZE, SLOT_LINE_THICKNESS_UNIT}}};
// A region draws its line attributes as the outline of filled and of empty regions.
constexpr AttributeGroup REGION_OUTLINE_ATTRS = renamed(LINE_ATTRS, " OutLineAttrs=");
constexpr AttributeGroup REGION_EMPTY_OUTLINE_ATTRS = renamed(LINE_ATTRS, " EmptyOutLineAttrs=");

constexpr AttributeGroup OUTLINE_ATTRS = {" OutLineAttrs=", SLOT_OUTLINE_ELEMENT, "(", ")", {
    {SLOT_OUTLINE_COLOR, " Color=", VALUE_COLOR},
    {SLOT_OUTLINE_THICKNESS, " Thickness=", VALUE_SIZE, SLOT_OUTLINE_THICKNESS_UNIT}}};

// The members close with a blank before the parenthesis.
constexpr AttributeGroup TEXT_ATTRS = {" TextAttrs=", SLOT_TEXTATTRS_ELEMENT, "(", " )", {
    {SLOT_TEXTATTRS_COLOR, " Color=", VALUE_COLOR},
    {SLOT_TEXTATTRS_FAMILY, " Family=\"", VALUE_QUOTED_TEXT},
    {SLOT_TEXTATTRS_SIZE, " Size=", VALUE_SIZE, SLOT_TEXTATTRS_SIZE_UNIT},
    {SLOT_TEXTATTRS_WEIGHT, " Weight=", VALUE_KEYWORD, 0, FONT_WEIGHT_BOLD, "bold"},
    {SLOT_TEXTATTRS_STYLE, " Style=", VALUE_KEYWORD, 0, FONT_STYLE_ITALIC, "italic"}}};
// The data labels of every kind but the text plot.
constexpr AttributeGroup DATA_LABEL_ATTRS = renamed(TEXT_ATTRS, " DataLabelAttrs=");

// The first member has no blank before its name.
constexpr AttributeGroup FILL_ATTRS = {" FillAttrs=", SLOT_FILL_ELEMENT, "(", ")", {
    {SLOT_FILL_COLOR, "Color=", VALUE_COLOR},
    {SLOT_FILL_TRANSPARENCY, " Transparency=", VALUE_NUMBER}}};

constexpr AttributeMember DATA_TRANSPARENCY = {SLOT_PLOT_TRANSPARENCY, " DataTransparency=", VALUE_NUMBER};

// The member's name and value, when the member is given.
void write_member(HostObject* stream, const ParsedStatement* s, const AttributeMember& member) {
    const OptionSlot* slot = given_option(s, member.slot);
    if (!slot) return;
    write_text(stream, member.name);
    switch (member.value) {
        case VALUE_COLOR: write_plot_color(stream, slot); break;
        case VALUE_TEXT: write_slot_text(stream, slot); break;
        case VALUE_QUOTED_TEXT:
            write_slot_text(stream, slot);
            write_text(stream, "\"");
            break;
        case VALUE_INTEGER: {
            char digits[NUMBER_BUFFER_SIZE];
            int32_t n = format_int(static_cast<int32_t>(slot->value.number), digits);
            write_text(stream, digits, n);
            break;
        }
        case VALUE_NUMBER: write_six_digit_number(stream, slot->value.number); break;
        case VALUE_SIZE: write_plot_size(stream, s, member.slot, member.unit_slot); break;
        case VALUE_KEYWORD:
            write_text(stream, static_cast<int>(slot->value.number) == member.keyword_code ? member.keyword
                                                                                            : OTHER_KEYWORD);
            break;
    }
}

bool any_member_given(const AttributeGroup& group, const ParsedStatement* s) {
    for (const AttributeMember& member : group.members)
        if (member.name && given(s, member.slot)) return true;
    return false;
}

// The group's element or one of its members is given.
bool group_given(const AttributeGroup& group, const ParsedStatement* s) {
    return given(s, group.element_slot) || any_member_given(group, s);
}

// The option; the head: the style element when given, else the default
// reference when `default_head`, else nothing; then the given members between
// the group's parentheses, when any is given.
void write_group(const AttributeGroup& group, const ParsedStatement* s, const ProcState* state, bool default_head,
                 HostObject* stream) {
    write_text(stream, group.option);
    if (const OptionSlot* element = given_option(s, group.element_slot))
        write_slot_text(stream, element);
    else if (default_head)
        write_default_style(stream, state);
    if (!any_member_given(group, s)) return;
    write_text(stream, group.open);
    for (const AttributeMember& member : group.members)
        if (member.name) write_member(stream, s, member);
    write_text(stream, group.close);
}

// The option and the default style reference.
void write_default_group(const char* option, const ProcState* state, HostObject* stream) {
    write_text(stream, option);
    write_default_style(stream, state);
}

// The group when its element or a member is given, else its default
// reference when cycling applies.
void write_attribute_group(const AttributeGroup& group, const ParsedStatement* s, const ProcState* state,
                           bool cycling, HostObject* stream) {
    if (group_given(group, s))
        write_group(group, s, state, cycling, stream);
    else if (cycling)
        write_default_group(group.option, state, stream);
}

// The line group is written only when a member is given (an element alone is
// not), a series alone takes the default reference, and a region writes its
// members once more for its empty regions.
void write_line(const ParsedStatement* s, const ProcState* state, const PlotStatementState* plot, bool cycling,
                HostObject* stream) {
    bool region = plot->kind == PLOT_REGION;
    if (!any_member_given(LINE_ATTRS, s)) {
        if (cycling && plot->kind == PLOT_SERIES) write_default_group(LINE_ATTRS.option, state, stream);
        return;
    }
    // A region never carries the default reference.
    write_group(region ? REGION_OUTLINE_ATTRS : LINE_ATTRS, s, state, cycling && !region, stream);
    if (region) write_group(REGION_EMPTY_OUTLINE_ATTRS, s, state, false, stream);
}

// Only a text plot has outline options; a bubble takes the default reference alone.
void write_outline(const ParsedStatement* s, const ProcState* state, const PlotStatementState* plot,
                   bool cycling, HostObject* stream) {
    if (plot->kind == PLOT_TEXT)
        write_attribute_group(OUTLINE_ATTRS, s, state, cycling, stream);
    else if (cycling)
        write_default_group(OUTLINE_ATTRS.option, state, stream);
}

void write_display(const ParsedStatement* s, HostObject* stream) {
    const uint8_t* flags = s->flags;
    bool outline = statement_flag(flags, FLAG_PLOT_OUTLINE) || statement_flag(flags, FLAG_PLOT_NOFILL);
    bool fill = statement_flag(flags, FLAG_PLOT_FILL);
    if (!outline && !fill) return;
    write_text(stream, " Display=(");
    if (outline) write_text(stream, " Outline");
    if (fill) write_text(stream, " Fill");
    write_text(stream, " )");
}

}  // namespace

void write_given_attribute_group(HostObject* stream, const ParsedStatement* statement, const AttributeGroup& group) {
    if (group_given(group, statement)) write_group(group, statement, nullptr, false, stream);
}

void write_plot_size(HostObject* stream, const ParsedStatement* statement, int value_slot, int unit_slot) {
    const OptionSlot* value = given_option(statement, value_slot);
    if (!value) return;
    write_six_digit_number(stream, value->value.number);
    const OptionSlot* unit = given_option(statement, unit_slot);
    if (!unit) return;
    int code = static_cast<int>(unit->value.number);
    if (code >= SIZE_UNIT_PX && code <= SIZE_UNIT_PT) write_text(stream, UNIT_TEXTS[code]);
}

void write_plot_color(HostObject* stream, const OptionSlot* slot) {
    char code[CX_CODE_LENGTH];
    color_to_cx(static_cast<const char*>(slot->data), slot->value.length, code);
    write_text(stream, code, CX_CODE_LENGTH);
}

bool plot_cycling_applies(const ProcState* state, const PlotStatementState* plot) {
    return state->cycle_mode == 1 && state->group_var_number == 0 && plot->kind != PLOT_REGION &&
           plot->kind != PLOT_OPENSTREETMAP && plot->kind != PLOT_ESRI;
}

void write_default_style(HostObject* stream, const ProcState* state) {
    char buffer[NUMBER_BUFFER_SIZE];
    int32_t n = format_to_buffer(buffer, NUMBER_BUFFER_SIZE, "GraphData%d", state->graphdata_index);
    write_text(stream, buffer, n);
}

int32_t write_plot_attributes(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                              HostObject* stream) {
    bool cycling = plot_cycling_applies(state, plot);
    bool region = plot->kind == PLOT_REGION;
    bool text = plot->kind == PLOT_TEXT;
    bool point = plot->kind == PLOT_BUBBLE || text;

    if (plot->category == 1 || plot->category == 2)
        write_attribute_group(MARKER_ATTRS, statement, state, cycling, stream);
    if (plot->category == 2 || plot->category == 3) write_line(statement, state, plot, cycling, stream);
    if (plot->category == 3 && !region) write_outline(statement, state, plot, cycling, stream);
    write_datalabel_position(statement, state, plot, stream);
    if (plot->category != 0 && !region) {
        write_attribute_group(text ? TEXT_ATTRS : DATA_LABEL_ATTRS, statement, state, cycling, stream);
        if (text) write_text_split_char(statement, state, plot, stream);
    }
    write_text_strip(statement, state, plot, stream);
    if (plot->kind == PLOT_SERIES && cycling) write_default_group(" CurveLabelAttrs=", state, stream);
    if (point) write_display(statement, stream);
    write_member(stream, statement, DATA_TRANSPARENCY);
    if (plot->category == 3 && !region)
        write_attribute_group(FILL_ATTRS, statement, state, cycling, stream);

    if (int32_t url = slot_variable(statement, SLOT_PLOT_URL)) {
        if (int32_t status = write_plot_role(stream, " URL=", 5, nullptr, url, state); status != 0)
            return status;
    }
    return 0;
}
