// The procedure's run: called by the host once per TERVO step.
#include "host/host_calls.h"

void procedure_main() {
    set_return_code(0, 0);
}
