// Every boundary record, for the operation list.
#pragma once

#include "data_records.h"
#include "grammar_records.h"
#include "host_records.h"
#include "title_records.h"
