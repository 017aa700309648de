// Parser records that cross the boundary: the grammar descriptor handed to
// the host parser and the ParseResult it fills.
#pragma once

#include "host/host_records.h"
