// Title and footnote lines with items: the items become the options of the
// statement and of its text segments.
#include <cstring>

#include "color/color_value.h"
#include "host/host_calls.h"
#include "host/host_objects.h"
#include "run/titles.h"
#include "text/number_text.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

// Names such as "TITLE2_3" are formatted into a buffer of this width plus one byte for the NUL.
constexpr int32_t DYNAMIC_NAME_WIDTH = 15;
// At most this many bytes of a font item's text are copied into the attribute record.
constexpr int32_t FONT_NAME_WIDTH = 256;

// What a size is: the unit letters L and blank scale a height (and a space)
// in lines, a pad in percent.
enum SizeKind { SIZE_HEIGHT, SIZE_PAD };

// Writes prefix, the size with its unit and suffix; nothing for unit D.
void write_size(HostObject* stream, const char* prefix, double value, uint8_t unit, SizeKind kind,
                const char* suffix) {
    // EM multiplies by 12 and becomes pt; cells or a blank multiply a height by 9 pt and a pad by
    // 2.7 pct. For example, height 2 with a blank unit writes "18pt", and pad 2 writes "5.4pct".
    // The dropped unit writes nothing, not even the prefix or suffix.
    const char* unit_text = "";
    switch (unit) {
    case TITLE_UNIT_PT: unit_text = "pt"; break;
    case TITLE_UNIT_PCT: unit_text = "pct"; break;
    case TITLE_UNIT_IN: unit_text = "in"; break;
    case TITLE_UNIT_CM: unit_text = "cm"; break;
    case TITLE_UNIT_EM:
        value *= 12;
        unit_text = "pt";
        break;
    case TITLE_UNIT_CELLS:
    case ' ':
        if (kind == SIZE_PAD) {
            value *= 2.7;
            unit_text = "pct";
        } else {
            value *= 9;
            unit_text = "pt";
        }
        break;
    case TITLE_UNIT_DROPPED: return;
    default: break;   // any other letter, or none: the bare number
    }
    char number[32];
    int32_t length = format_six_digit_number(number, sizeof number, value);
    write_text(stream, prefix);
    write_text(stream, number, length);
    write_text(stream, unit_text);
    write_text(stream, suffix);
}

void write_color(HostObject* stream, const char* prefix, const char* name) {
    cx_color_code code;
    // The color name is trimmed within its 16-byte field and converted to a fixed-length code,
    // which is written without quotes.
    color_to_cx(name, trimmed_length(name, 16), code);
    write_text(stream, prefix);
    write_text(stream, code, CX_CODE_LENGTH);
}

void clear_attrs(TitleSegmentAttrs* attrs) {
    std::memset(attrs, 0, sizeof *attrs);
    // -1 marks pad and space as not given, since 0 is a valid size; `write_title_attrs` tests for
    // `>= 0`.
    attrs->border_pad = -1;
    attrs->space = -1;
}

int32_t font_text_length(const TitleItem& item) {
    // A null font text counts as length 0, and the length is clamped to 0..INT32_MAX.
    int64_t given = item.font.text ? item.font.length : 0;
    return given < 0 ? 0 : given > INT32_MAX ? INT32_MAX : static_cast<int32_t>(given);
}

// F item: the family goes to the current record, the weight and style that
// the suffixes give to the segment record.
void take_font(const TitleItem& item, TitleSegmentAttrs* current, TitleSegmentAttrs* segment) {
    const char* font = item.font.text;
    int32_t length = font_text_length(item);
    // The whole text, suffixes included, is copied up to 256 bytes, but the stored length below
    // covers only the family.
    int32_t copied = min_int(length, FONT_NAME_WIDTH);
    if (copied > 0) std::memcpy(current->font_name, font, static_cast<size_t>(copied));
    // Weight and style are reset on each F item, so a later font item replaces an earlier one's
    // suffixes.
    segment->bold = segment->italic = segment->normal_weight = 0;
    int32_t slash = find_char(font, length, '/');
    if (slash < 0) segment->normal_weight = 1;
    for (int32_t i = slash < 0 ? length : slash; i < length; ++i) {
        if (font[i] != '/') continue;
        char after = i + 1 < length ? font[i + 1] : '\0';
        if (after == 'B' || after == 'b') segment->bold = 1;
        if (after == 'I' || after == 'i') segment->italic = 1;
        if (after == 'N' || after == 'n') segment->normal_weight = 1;
    }
    current->font_name_length = static_cast<int16_t>(title_font_family_length(item));
}

}  // namespace

int32_t title_font_family_length(const TitleItem& item) {
    const char* font = item.font.text;
    int32_t length = font_text_length(item);
    int32_t family = min_int(length, FONT_NAME_WIDTH);
    // The family ends at the first "/" or "%", whichever comes first, capped at 256 bytes:
    // "Times%x/B" gives 5.
    int32_t slash = find_char(font, length, '/');
    int32_t percent = find_char(font, length, '%');
    if (slash >= 0 && slash < family) family = slash;
    if (percent >= 0 && percent < family) family = percent;
    return family;
}

void write_title_attrs(HostObject* stream, char kind, int32_t line, const TitleSegmentAttrs* attrs,
                       int32_t segment) {
    if (attrs->justify == 'L') write_text(stream, " halign=left");
    if (attrs->justify == 'C') write_text(stream, " halign=center");
    if (attrs->justify == 'R') write_text(stream, " halign=right");

    // Titles after the first take the graph's label size unless a height
    // says otherwise.
    bool label_size = segment == 0 && kind == 'T' && line >= 2;
    // A textattrs group is written only when some text attribute is set, or, in the branch below,
    // when a title after the first needs the label size.
    if (attrs->font_name_length != 0 || attrs->color_name[0] != 0 || attrs->height != 0 || attrs->bold ||
        attrs->italic) {
        write_text(stream, " textattrs=(");
        if (attrs->font_name_length > 0) {
            // A family name is written as it stands: escaped, it would name
            // another font. title_fonts_fit has refused a double quote.
            write_text(stream, " family=\"");
            write_text(stream, attrs->font_name, attrs->font_name_length);
            write_text(stream, "\"");
        }
        if (attrs->color_name[0] != 0) write_color(stream, " color=", attrs->color_name);
        // Normal weight and style are written before bold and italic, so when both are set the
        // later options come last in the text.
        if (attrs->normal_weight) write_text(stream, " weight=normal style=normal");
        if (attrs->bold) write_text(stream, " weight=bold");
        if (attrs->italic) write_text(stream, " style=italic");
        if (attrs->height != 0)
            write_size(stream, " size=", attrs->height, attrs->height_unit, SIZE_HEIGHT, "");
        else if (label_size)
            write_text(stream, " size=GraphLabelText:fontsize");
        write_text(stream, ")");
    } else if (label_size) {
        write_text(stream, " textattrs=(size=GraphLabelText:fontsize)");
    }
    // A text segment takes only justification and text attributes; the remaining options belong to
    // the statement, written with `segment` 0.
    if (segment > 0) return;

    if (attrs->background_name[0] != 0) {
        write_color(stream, " backgroundcolor=", attrs->background_name);
        write_text(stream, " opaque=true");
    }
    // A thickness of 1 writes only "border=true"; a pad without a P item defaults to 1pct.
    if (attrs->border_thickness > 0) {
        write_text(stream, " border=true");
        if (attrs->border_thickness > 1) {
            char digits[12];
            int32_t n = format_int(attrs->border_thickness, digits);
            write_text(stream, " borderattrs=(thickness=");
            write_text(stream, digits, n);
            write_text(stream, ")");
        }
        if (attrs->border_pad >= 0)
            write_size(stream, " pad=", attrs->border_pad, attrs->border_pad_unit, SIZE_PAD, "");
        else
            write_text(stream, " pad=1pct");
    }
    if (attrs->center_on_graph) write_text(stream, " halignCenter=Graph");
    // Space is written only when there is no border, as a top pad for titles and a bottom pad for
    // footnotes.
    if (attrs->space >= 0 && attrs->border_thickness == 0)
        write_size(stream, kind == 'T' ? " pad=(top=" : " pad=(bottom=", attrs->space, attrs->space_unit, SIZE_HEIGHT,
                   ")");
}

int32_t write_entry_title(HostObject* stream, char kind, int32_t line, int32_t, const char* text, int32_t item_bytes,
                          const TitleItem* items, HostObject* dynamic_names) {
    // Items are TITLE_ITEM_BYTES apart, and the loop below stops once `i * TITLE_ITEM_BYTES`
    // reaches `item_bytes`.
    if (item_bytes < 1 || !items) return 0;
    TitleSegmentAttrs statement, segment;
    clear_attrs(&statement);
    clear_attrs(&segment);
    int32_t segments = 0, dynamic_count = 0;
    bool first_segment = true;
    // Which value the next I item gives the unit of.
    enum { UNIT_NONE, UNIT_HEIGHT, UNIT_SPACE, UNIT_PAD } unit_owner = UNIT_NONE;

    for (int64_t i = 0; TITLE_ITEM_BYTES * i < item_bytes; ++i) {
        const TitleItem& item = items[i];
        // Items before the first text fill the statement record and later ones the segment record,
        // except B, I, J and font weight, which go to the segment record wherever they appear.
        TitleSegmentAttrs* current = segments == 0 ? &statement : &segment;
        switch (item.kind) {
        case TITLE_ITEM_BORDER: current->border_thickness = item.border.value; break;
        case TITLE_ITEM_COLOR: std::memcpy(current->color_name, item.color.name, 16); break;
        case TITLE_ITEM_BACKGROUND: std::memcpy(current->background_name, item.color.name, 16); break;
        case TITLE_ITEM_BOLD: segment.bold = 1; break;
        case TITLE_ITEM_ITALIC: segment.italic = 1; break;
        case TITLE_ITEM_JUSTIFY:
            segment.justify = static_cast<uint8_t>(item.justify.letter);
            // A centering J item also sets the statement's `center_on_graph`, which writes
            // halignCenter=Graph.
            if (item.justify.letter == 'C') statement.center_on_graph = 1;
            break;
        case TITLE_ITEM_HEIGHT:
            current->height = item.size.value;
            unit_owner = UNIT_HEIGHT;
            break;
        // Space and pad always belong to the statement, wherever they appear on the line.
        case TITLE_ITEM_SPACE:
            statement.space = item.size.value;
            unit_owner = UNIT_SPACE;
            break;
        case TITLE_ITEM_PAD:
            statement.border_pad = item.size.value;
            unit_owner = UNIT_PAD;
            break;
        case TITLE_ITEM_UNIT: {
            uint8_t letter = static_cast<uint8_t>(item.unit.letter);
            // A U item applies to the most recent height, space or pad; a second unit item after
            // the same size overwrites the first.
            if (unit_owner == UNIT_HEIGHT) current->height_unit = letter;
            if (unit_owner == UNIT_SPACE) statement.space_unit = letter;
            if (unit_owner == UNIT_PAD) statement.border_pad_unit = letter;
            break;
        }
        case TITLE_ITEM_FONT: take_font(item, current, &segment); break;
        case TITLE_ITEM_TEXT: {
            const char* piece = text ? text + item.segment.offset : nullptr;
            int32_t length = piece && item.segment.length > 0 ? item.segment.length : 0;
            if (first_segment) {
                write_text(stream, kind == 'T' ? "EntryTitle" : "EntryFootnote");
                first_segment = false;
            }
            ++segments;
            // `segments` is incremented first, so every text segment is written with a number
            // above 0. The segment record is not cleared between texts, so its attributes carry on
            // to the following segments.
            write_title_attrs(stream, kind, line, &segment, segments);
            HostString escaped = escape_template_text(piece, length);
            // A segment containing "#" becomes a dynamic name built from the line and its running
            // count, for example "TITLE2_1" and then "TITLE2_2". The escaped text is stored as the
            // name's value, and a negative status from `add_item` is returned at once.
            if (dynamic_names && find_hash_mark(piece, length) >= 0) {
                ++dynamic_count;
                char name[DYNAMIC_NAME_WIDTH + 1];
                int32_t name_length = format_to_buffer(name, sizeof name, kind == 'T' ? "TITLE%d_%d" : "FOOTNOTE%d_%d",
                                                       line, dynamic_count);
                int32_t status =
                    add_item(dynamic_names, arg_string(0, make_string(name, name_length)), arg_string(0, escaped));
                if (status < 0) return status;
                write_text(stream, " ");
                write_text(stream, name, name_length);
            } else {
                write_text(stream, " \"");
                write_string(stream, nullptr, escaped);
                write_text(stream, "\"");
            }
            break;
        }
        default: break;   // X and unknown kinds write nothing
        }
    }
    // A line whose items hold no text writes no statement at all.
    if (first_segment) return 0;
    // The statement's own options follow " /", and a ";" closes the statement.
    write_text(stream, " /");
    write_title_attrs(stream, kind, line, &statement, 0);
    write_text(stream, ";");
    return 0;
}
