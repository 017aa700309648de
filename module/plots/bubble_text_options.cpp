// The last options of a plot statement: the bubble radius limits and the
// placement, rotation, pad, offset, splitting and size-response options of
// text plots.
#include <cstring>

#include "host/host_objects.h"
#include "plots/plot_pieces.h"
#include "plots/plot_roles.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/number_text.h"

namespace {

// Index 0 holds no text, so a POSITION= code is range-checked against the first and last named
// position constants before it indexes this table.
const char* const POSITION_TEXTS[] = {nullptr,       "Top",        "TopRight", "Right",   "BottomRight",
                                      "Bottom",      "BottomLeft", "Left",     "TopLeft", "Center"};
// Each side text begins with a blank, so several sides run together inside the parentheses, e.g.
// codes for XMIN and YMAX give "( XMIN YMAX)".
const char* const OFFSET_SIDE_TEXTS[] = {nullptr, " XMIN", " XMAX", " YMIN", " YMAX"};
const char* const SPLIT_JUSTIFY_TEXTS[] = {nullptr, "Left", "Right", "Center"};

// Keyword codes are held in the slot as doubles, and the cast cuts them to the integer code that
// the tables and constants use.
int code_of(const OptionSlot* slot) { return static_cast<int>(slot->value.number); }

// Any code other than the two named policies, including an unset one, writes "none".
const char* split_policy_text(int code) {
    switch (code) {
        case SPLIT_POLICY_SPLIT: return "split";
        case SPLIT_POLICY_SPLITALWAYS: return "splitalways";
        default: return "none";
    }
}

// ROTATE=, SPLITWIDTH= and SIZEMAXRESPONSE=: the value as given, since
// six digits would move an angle or leave the largest response unreached.
void write_number_option(HostObject* stream, const ParsedStatement* s, int slot, const char* option) {
    if (const OptionSlot* value = given_option(s, slot)) {
        write_text(stream, option);
        write_exact_number(stream, value->value.number);
    }
}

// The option text and the size with its unit slot are written only when the value slot was given.
// An absent unit is left to write_plot_size.
void write_size_option(HostObject* stream, const ParsedStatement* s, int slot, int unit_slot, const char* option) {
    if (given_option(s, slot)) {
        write_text(stream, option);
        write_plot_size(stream, s, slot, unit_slot);
    }
}

// slot_variable answers 0 when no variable was given, and then nothing is written and 0 is
// returned. Otherwise the status of write_plot_role is passed back, and a non-zero status ends the
// statement.
int32_t write_variable_role(HostObject* stream, const ParsedStatement* s, int slot, const char* role,
                            ProcState* state) {
    int32_t number = slot_variable(s, slot);
    if (number == 0) return 0;
    return write_plot_role(stream, role, static_cast<int32_t>(std::strlen(role)), nullptr,
                           number, state);
}

// A single PAD= wins over the per-side options. The sides only decide whether " pad=" is written
// at all when PAD= is absent.
void write_pad(HostObject* stream, const ParsedStatement* s) {
    struct Side { int slot, unit; const char* option; };
    static const Side sides[] = {
        {SLOT_TEXT_PAD_LEFT, SLOT_TEXT_PAD_LEFT_UNIT, " left="},
        {SLOT_TEXT_PAD_RIGHT, SLOT_TEXT_PAD_RIGHT_UNIT, " right="},
        {SLOT_TEXT_PAD_TOP, SLOT_TEXT_PAD_TOP_UNIT, " top="},
        {SLOT_TEXT_PAD_BOTTOM, SLOT_TEXT_PAD_BOTTOM_UNIT, " bottom="},
    };
    bool any_side = false;
    for (const Side& side : sides) any_side = any_side || given_option(s, side.slot);
    bool single = given_option(s, SLOT_TEXT_PAD) != nullptr;
    if (!single && !any_side) return;
    write_text(stream, " pad=");
    if (single) {
        write_plot_size(stream, s, SLOT_TEXT_PAD, SLOT_TEXT_PAD_UNIT);
        return;
    }
    // Only the given sides appear, each with its own unit, e.g. left and top pads give " pad=(
    // left=... top=...)".
    write_text(stream, "(");
    for (const Side& side : sides) write_size_option(stream, s, side.slot, side.unit, side.option);
    write_text(stream, ")");
}

void write_contribute_offsets(HostObject* stream, const ParsedStatement* s) {
    // The ALL/NONE form wins over a side list. Every code other than NONE writes "All".
    if (const OptionSlot* all_or_none = given_option(s, SLOT_PLOT_CONTRIBUTEOFFSETS)) {
        write_text(stream, " contributeOffsets=");
        write_text(stream, code_of(all_or_none) == CONTRIBUTE_OFFSETS_NONE ? "None" : "All");
        return;
    }
    const OptionSlot* sides = given_option(s, SLOT_PLOT_CONTRIBUTEOFFSETS_SIDES);
    // A missing or empty side list writes nothing, not empty parentheses.
    if (!sides || sides->value.count <= 0) return;
    write_text(stream, " contributeOffsets=(");
    const double* codes = static_cast<const double*>(sides->data);
    for (int32_t i = 0; i < sides->value.count; ++i) {
        int code = static_cast<int>(codes[i]);
        if (code >= CONTRIBUTE_OFFSETS_LEFT && code <= CONTRIBUTE_OFFSETS_TOP)
            write_text(stream, OFFSET_SIDE_TEXTS[code]);
    }
    write_text(stream, ")");
}

// SPLITCHAR= (unchanged, not escaped), SPLITCHARNODROP and SPLITJUSTIFY=,
// each when given.
void write_split_options(HostObject* stream, const ParsedStatement* s) {
    if (const OptionSlot* split_char = given_option(s, SLOT_TEXT_SPLITCHAR)) {
        write_text(stream, " SplitChar=\"");
        // The split character is written by its stored length, so its data need not end in a
        // terminator.
        write_text(stream, static_cast<const char*>(split_char->data), split_char->value.length);
        write_text(stream, "\"");
    }
    if (statement_flag(s->flags, FLAG_TEXT_SPLITCHARNODROP)) write_text(stream, " SplitCharDrop=false");
    if (const OptionSlot* justify = given_option(s, SLOT_TEXT_SPLITJUSTIFY)) {
        int code = code_of(justify);
        // A justify code outside the named range writes nothing, not even the option name.
        if (code >= SPLIT_JUSTIFY_LEFT && code <= SPLIT_JUSTIFY_CENTER) {
            write_text(stream, " SplitJustify=");
            write_text(stream, SPLIT_JUSTIFY_TEXTS[code]);
        }
    }
}

}  // namespace

// Only text plots with STRIP write anything. The status is always 0.
int32_t write_text_strip(ParsedStatement* statement, ProcState*, PlotStatementState* plot, HostObject* stream) {
    if (plot->kind == PLOT_TEXT && statement_flag(statement->flags, FLAG_TEXT_STRIP))
        write_text(stream, " strip=true");
    return 0;
}

// SPLITCHAR= alone still splits the text: at every split character. With
// SPLITPOLICY= the split group at the end of the statement carries it, so
// the statement holds one split policy only.
int32_t write_text_split_char(ParsedStatement* statement, ProcState*, PlotStatementState* plot,
                              HostObject* stream) {
    // With SPLITPOLICY= given, write_bubble_text_options writes the policy and the split options.
    // Returning here keeps them from being written twice.
    if (plot->kind != PLOT_TEXT || given_option(statement, SLOT_TEXT_SPLITPOLICY)) return 0;
    if (!given_option(statement, SLOT_TEXT_SPLITCHAR)) return 0;
    write_text(stream, " Splitpolicy=splitalways");
    write_split_options(stream, statement);
    return 0;
}

// Options are written in a fixed order: bubble radii, then rotate and pad, then offsets, then the
// text-only options. A non-zero status from a variable role stops the writing and is returned.
int32_t write_bubble_text_options(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                                  HostObject* stream) {
    const ParsedStatement* s = statement;
    bool text = plot->kind == PLOT_TEXT;
    if (plot->kind == PLOT_BUBBLE) {
        write_size_option(stream, s, SLOT_BUBBLE_BRADIUSMIN, SLOT_BUBBLE_BRADIUSMIN_UNIT, " bubbleradiusmin=");
        write_size_option(stream, s, SLOT_BUBBLE_BRADIUSMAX, SLOT_BUBBLE_BRADIUSMAX_UNIT, " bubbleradiusmax=");
    }
    if (text) {
        // A numeric ROTATE= wins. The rotate variable is written only when no number was given.
        if (given_option(s, SLOT_TEXT_ROTATE)) {
            write_number_option(stream, s, SLOT_TEXT_ROTATE, " Rotate=");
        } else if (int32_t status = write_variable_role(stream, s, SLOT_TEXT_ROTATE_VARIABLE, " Rotate=", state);
                   status != 0) {
            return status;
        }
        write_pad(stream, s);
    }
    // Scatter plots share contributeOffsets with text plots.
    if (text || plot->kind == PLOT_SCATTER) write_contribute_offsets(stream, s);
    // Bubble and scatter plots have no further options.
    if (!text) return 0;

    // The BACKLIGHT flag without a value writes "auto". A value is written to six digits, unlike
    // the exact numbers above.
    if (statement_flag(s->flags, FLAG_TEXT_BACKLIGHT)) {
        write_text(stream, " backlight=");
        if (const OptionSlot* value = given_option(s, SLOT_TEXT_BACKLIGHT))
            write_six_digit_number(stream, value->value.number);
        else
            write_text(stream, "auto");
    }
    // POSITION= may also hold a variable; only a keyword code is written.
    const OptionSlot* position = given_option(s, SLOT_TEXT_POSITION);
    // A position given as a variable has another option kind and is skipped here.
    if (position && position->kind == OPTION_NUMBER) {
        int code = code_of(position);
        if (code >= POSITION_TOP && code <= POSITION_CENTER) {
            write_text(stream, " position=");
            write_text(stream, POSITION_TEXTS[code]);
        }
    }
    write_number_option(stream, s, SLOT_TEXT_SPLITWIDTH, " splitwidth=");
    // A failed size-response variable returns before the size limits are written.
    if (int32_t status = write_variable_role(stream, s, SLOT_TEXT_SIZERESPONSE, " SizeResponse=", state);
        status != 0)
        return status;
    write_size_option(stream, s, SLOT_TEXT_SIZEMIN, SLOT_TEXT_SIZEMIN_UNIT, " SizeMin=");
    write_size_option(stream, s, SLOT_TEXT_SIZEMAX, SLOT_TEXT_SIZEMAX_UNIT, " SizeMax=");
    write_number_option(stream, s, SLOT_TEXT_SIZEMAXRESPONSE, " SizeMaxResponse=");

    // Reached only for text plots. The split options follow the policy, matching the early return
    // in write_text_split_char.
    if (const OptionSlot* policy = given_option(s, SLOT_TEXT_SPLITPOLICY)) {
        write_text(stream, " splitpolicy=");
        write_text(stream, split_policy_text(code_of(policy)));
        write_split_options(stream, s);
    }
    return 0;
}
