// Where a GRADLEGEND statement goes: the first pass places every accepted
// one in turn, so that each sees the positions the earlier ones took.
#include "host/catalog_messages.h"
#include "host/host_calls.h"
#include "legends/legend_writers.h"
#include "step/statement_slots.h"

// Places a gradient legend: the slot keeps the position it ends with.
void place_gradient_legend(RunLocals& l, ParsedStatement* s) {
    OptionSlot& slot = s->options[SLOT_GRADLEGEND_POSITION];
    uint8_t* taken = l.legend_occupancy;
    if (slot.kind != OPTION_NOT_GIVEN) {
        int p = static_cast<int>(slot.value.number);
        if (p >= 1 && p <= 8 && !taken[p]) {
            taken[p] = 1;
            if (p == 1) taken[2] = taken[8] = 1;
            if (p == 5) taken[4] = taken[6] = 1;
            return;
        }
        issue_message(CATALOG_TERVO, MSG_GRADLEGEND_POSITION_TAKEN);
    }
    int p;
    if (!taken[3]) {
        p = 5;
        taken[5] = 1;
    } else if (!taken[5]) {
        p = 5;
        taken[4] = taken[5] = taken[6] = 1;
    } else if (!taken[1]) {
        p = 1;
        taken[1] = taken[2] = taken[8] = 1;
    } else {
        p = 7;
        taken[7] = 1;
    }
    slot.kind = OPTION_NUMBER;
    slot.value.number = p;
}

