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
#include "text/text_primitives.h"

namespace {

constexpr int32_t NUMBER_BUFFER_SIZE = 32;

const char* const UNIT_TEXTS[] = {nullptr, "px", "in", "cm", "mm", "%", "pt"};

bool given(const ParsedStatement* statement, int slot) { return given_option(statement, slot) != nullptr; }

void write_slot_text(HostObject* stream, const OptionSlot* slot) {
    write_text(stream, static_cast<const char*>(slot->data), slot->value.length);
}

// The group head: the style element when given, else the default reference
// when cycling applies, else nothing.
void write_group_head(HostObject* stream, const ParsedStatement* statement, int element_slot, bool cycling,
                      const ProcState* state) {
    if (const OptionSlot* element = given_option(statement, element_slot))
        write_slot_text(stream, element);
    else if (cycling)
        write_default_style(stream, state);
}

void write_marker(const ParsedStatement* s, const ProcState* state, bool cycling, HostObject* stream) {
    bool parts = given(s, SLOT_MARKER_COLOR) || given(s, SLOT_MARKER_SYMBOL) || given(s, SLOT_MARKER_SIZE);
    if (!parts && !given(s, SLOT_MARKER_ELEMENT)) {
        if (cycling) {
            write_text(stream, " Markerattrs=");
            write_default_style(stream, state);
        }
        return;
    }
    write_text(stream, " Markerattrs=");
    write_group_head(stream, s, SLOT_MARKER_ELEMENT, cycling, state);
    if (!parts) return;
    write_text(stream, "(");
    if (const OptionSlot* color = given_option(s, SLOT_MARKER_COLOR)) {
        write_text(stream, " Color=");
        write_plot_color(stream, color);
    }
    if (const OptionSlot* symbol = given_option(s, SLOT_MARKER_SYMBOL)) {
        write_text(stream, " Symbol=");
        write_slot_text(stream, symbol);
    }
    if (given(s, SLOT_MARKER_SIZE)) {
        write_text(stream, " Size=");
        write_plot_size(stream, s, SLOT_MARKER_SIZE, SLOT_MARKER_SIZE_UNIT);
    }
    write_text(stream, ")");
}

void write_line_parts(const ParsedStatement* s, HostObject* stream) {
    write_text(stream, "(");
    if (const OptionSlot* color = given_option(s, SLOT_LINE_COLOR)) {
        write_text(stream, " Color=");
        write_plot_color(stream, color);
    }
    if (const OptionSlot* pattern = given_option(s, SLOT_LINE_PATTERN)) {
        char digits[NUMBER_BUFFER_SIZE];
        int32_t n = format_int(static_cast<int32_t>(pattern->value.number), digits);
        write_text(stream, " Pattern=");
        write_text(stream, digits, n);
    }
    if (given(s, SLOT_LINE_THICKNESS)) {
        write_text(stream, " Thickness=");
        write_plot_size(stream, s, SLOT_LINE_THICKNESS, SLOT_LINE_THICKNESS_UNIT);
    }
    write_text(stream, ")");
}

void write_line(const ParsedStatement* s, const ProcState* state, const PlotStatementState* plot, bool cycling,
                HostObject* stream) {
    bool region = plot->kind == PLOT_REGION;
    bool parts = given(s, SLOT_LINE_COLOR) || given(s, SLOT_LINE_PATTERN) || given(s, SLOT_LINE_THICKNESS);
    if (!parts) {
        if (cycling && plot->kind == PLOT_SERIES) {
            write_text(stream, " Lineattrs=");
            write_default_style(stream, state);
        }
        return;
    }
    write_text(stream, region ? " OutLineAttrs=" : " Lineattrs=");
    // A region never carries the default reference.
    write_group_head(stream, s, SLOT_LINE_ELEMENT, cycling && !region, state);
    write_line_parts(s, stream);
    if (!region) return;
    write_text(stream, " EmptyOutLineAttrs=");
    if (const OptionSlot* element = given_option(s, SLOT_LINE_ELEMENT)) write_slot_text(stream, element);
    write_line_parts(s, stream);
}

void write_outline(const ParsedStatement* s, const ProcState* state, const PlotStatementState* plot,
                   bool cycling, HostObject* stream) {
    bool parts = given(s, SLOT_OUTLINE_COLOR) || given(s, SLOT_OUTLINE_THICKNESS);
    if (plot->kind == PLOT_TEXT && (parts || given(s, SLOT_OUTLINE_ELEMENT))) {
        write_text(stream, " OutLineAttrs=");
        write_group_head(stream, s, SLOT_OUTLINE_ELEMENT, cycling, state);
        if (!parts) return;
        write_text(stream, "(");
        if (const OptionSlot* color = given_option(s, SLOT_OUTLINE_COLOR)) {
            write_text(stream, " Color=");
            write_plot_color(stream, color);
        }
        if (given(s, SLOT_OUTLINE_THICKNESS)) {
            write_text(stream, " Thickness=");
            write_plot_size(stream, s, SLOT_OUTLINE_THICKNESS, SLOT_OUTLINE_THICKNESS_UNIT);
        }
        write_text(stream, ")");
    } else if (cycling) {
        write_text(stream, " OutLineAttrs=");
        write_default_style(stream, state);
    }
}

void write_text_attributes(const ParsedStatement* s, const ProcState* state, const PlotStatementState* plot,
                           bool cycling, HostObject* stream) {
    const char* option = plot->kind == PLOT_TEXT ? " TextAttrs=" : " DataLabelAttrs=";
    bool parts = given(s, SLOT_TEXTATTRS_COLOR) || given(s, SLOT_TEXTATTRS_SIZE) ||
                 given(s, SLOT_TEXTATTRS_FAMILY) || given(s, SLOT_TEXTATTRS_WEIGHT) ||
                 given(s, SLOT_TEXTATTRS_STYLE);
    if (!parts && !given(s, SLOT_TEXTATTRS_ELEMENT)) {
        if (cycling) {
            write_text(stream, option);
            write_default_style(stream, state);
        }
        return;
    }
    write_text(stream, option);
    write_group_head(stream, s, SLOT_TEXTATTRS_ELEMENT, cycling, state);
    if (!parts) return;
    write_text(stream, "(");
    if (const OptionSlot* color = given_option(s, SLOT_TEXTATTRS_COLOR)) {
        write_text(stream, " Color=");
        write_plot_color(stream, color);
    }
    if (const OptionSlot* family = given_option(s, SLOT_TEXTATTRS_FAMILY)) {
        write_text(stream, " Family=\"");
        write_slot_text(stream, family);
        write_text(stream, "\"");
    }
    if (given(s, SLOT_TEXTATTRS_SIZE)) {
        write_text(stream, " Size=");
        write_plot_size(stream, s, SLOT_TEXTATTRS_SIZE, SLOT_TEXTATTRS_SIZE_UNIT);
    }
    if (const OptionSlot* weight = given_option(s, SLOT_TEXTATTRS_WEIGHT)) {
        write_text(stream, " Weight=");
        write_text(stream, static_cast<int>(weight->value.number) == FONT_WEIGHT_BOLD ? "bold" : "normal");
    }
    if (const OptionSlot* style = given_option(s, SLOT_TEXTATTRS_STYLE)) {
        write_text(stream, " Style=");
        write_text(stream, static_cast<int>(style->value.number) == FONT_STYLE_ITALIC ? "italic" : "normal");
    }
    write_text(stream, " )");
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

void write_fill(const ParsedStatement* s, const ProcState* state, bool cycling, HostObject* stream) {
    bool parts = given(s, SLOT_FILL_COLOR) || given(s, SLOT_FILL_TRANSPARENCY);
    if (!parts && !given(s, SLOT_FILL_ELEMENT)) {
        if (cycling) {
            write_text(stream, " FillAttrs=");
            write_default_style(stream, state);
        }
        return;
    }
    write_text(stream, " FillAttrs=");
    write_group_head(stream, s, SLOT_FILL_ELEMENT, cycling, state);
    if (!parts) return;
    write_text(stream, "(");
    if (const OptionSlot* color = given_option(s, SLOT_FILL_COLOR)) {
        write_text(stream, "Color=");
        write_plot_color(stream, color);
    }
    if (const OptionSlot* transparency = given_option(s, SLOT_FILL_TRANSPARENCY)) {
        write_text(stream, " Transparency=");
        write_plot_number(stream, transparency->value.number);
    }
    write_text(stream, ")");
}

}  // namespace

void write_plot_number(HostObject* stream, double value) {
    char buffer[NUMBER_BUFFER_SIZE];
    int32_t n = format_to_buffer(buffer, NUMBER_BUFFER_SIZE, "%g", value);
    write_text(stream, buffer, n);
}

void write_plot_size(HostObject* stream, const ParsedStatement* statement, int value_slot, int unit_slot) {
    const OptionSlot* value = given_option(statement, value_slot);
    if (!value) return;
    write_plot_number(stream, value->value.number);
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
    bool point = plot->kind == PLOT_BUBBLE || plot->kind == PLOT_TEXT;

    if (plot->category == 1 || plot->category == 2) write_marker(statement, state, cycling, stream);
    if (plot->category == 2 || plot->category == 3) write_line(statement, state, plot, cycling, stream);
    if (plot->category == 3 && !region) write_outline(statement, state, plot, cycling, stream);
    write_datalabel_position(statement, state, plot, stream);
    if (plot->category != 0 && !region) {
        write_text_attributes(statement, state, plot, cycling, stream);
        if (plot->kind == PLOT_TEXT) write_text_split_char(statement, state, plot, stream);
    }
    write_text_strip(statement, state, plot, stream);
    if (plot->kind == PLOT_SERIES && cycling) {
        write_text(stream, " CurveLabelAttrs=");
        write_default_style(stream, state);
    }
    if (point) write_display(statement, stream);
    if (const OptionSlot* transparency = given_option(statement, SLOT_PLOT_TRANSPARENCY)) {
        write_text(stream, " DataTransparency=");
        write_plot_number(stream, transparency->value.number);
    }
    if (plot->category == 3 && !region) write_fill(statement, state, cycling, stream);

    if (int32_t url = slot_variable(statement, SLOT_PLOT_URL)) {
        if (int32_t status = write_plot_role(stream, " URL=", 5, nullptr, url, state); status != 0)
            return status;
    }
    return 0;
}
