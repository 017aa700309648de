// The program texts that the writers put into the template as they stand:
// between double quotes (plot names, font families, tip labels, the split
// character), where the template takes one word (marker symbols, the
// style's data symbols, a color model's style name); and the texts kept in
// fields of a fixed width: the map ids of the plot writer, the colors that
// the color parser reads.
#pragma once

#include "host/host_records.h"

// Issues an ERROR, naming the line and the option, for each such text of
// the step's statements that cannot stand where it goes: a double quote
// would end the template's string early; a text that is not one word could
// end the option or add statements; a text longer than its field would be
// cut and name another map or color. False when there was one.
bool program_texts_fit(const ParsedStatement* first);
