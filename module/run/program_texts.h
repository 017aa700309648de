// The program texts that the writers put between double quotes as they
// stand: plot names, font families, tip labels and the split character.
#pragma once

#include "host/host_records.h"

// Issues an ERROR for each such text of the step's statements that holds a
// double quote, which would end the template's string early; false when
// there was one.
bool quoted_texts_fit(const ParsedStatement* first);
