// Template color codes: a color text as the template's "CX" code.
#include <cstring>

#include "color/color_value.h"
#include "host/allocation.h"
#include "host/catalog_messages.h"
#include "host/host_calls.h"
#include "text/text_primitives.h"

namespace {

// What a text that is no color becomes: a middle gray.
constexpr char CX_UNKNOWN[] = "CX808080";

}  // namespace

int32_t color_to_cx(const char* text, int64_t length, char* out) {
    ColorValue value{};
    value.model = COLOR_MODEL_RGB_BYTES;
    int32_t failed_before = failed_allocations();
    int32_t form = parse_color_spec(text, trimmed_length(text, length), &value);
    if (form != COLOR_FORM_NONE) {
        // The host's formatting ends what it writes with a terminator, so
        // the code goes through a buffer one byte longer than the field.
        const uint8_t* rgb = color_value_bytes(&value);
        char code[CX_CODE_LENGTH + 1];
        format_to_buffer(code, sizeof code, "CX%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
        std::memcpy(out, code, CX_CODE_LENGTH);
        return 0;
    }
    // A color the cache could not take is no fault of the text; the run
    // reports that memory ran out.
    if (failed_allocations() > failed_before) {
        std::memcpy(out, CX_UNKNOWN, CX_CODE_LENGTH);
        return 0;
    }
    // The message quotes the text as the caller gave it, trailing blanks too.
    issue_message(CATALOG_TERVO, MSG_UNKNOWN_COLOR, static_cast<int32_t>(length), text);
    std::memcpy(out, CX_UNKNOWN, CX_CODE_LENGTH);
    return 0;
}
