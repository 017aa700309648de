// Every boundary record, for the operation list.
#pragma once

#include "host/data_records.h"
#include "host/grammar_records.h"
#include "host/host_records.h"
#include "host/title_records.h"
