// Data-set records that cross the boundary: the descriptor of table
// attribute 1, work-table descriptors and sort requests.
#pragma once

#include "host/host_records.h"
