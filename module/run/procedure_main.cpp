// The procedure's run: called by the host once per TERVO step, with no
// arguments. Every end of the run goes through clean_up, which undoes what
// the run changed and sets the step's return code.
#include <cstring>

#include "host/allocation.h"
#include "run/run_steps.h"

void procedure_main() {
    Run r;
    std::memset(&r, 0, sizeof r);
    reset_failed_allocations();
    if (set_up_and_parse(r) && create_manager(r) && first_pass(r) && check_response_data(r) &&
        check_plot_data(r) && check_map_data(r) && create_streams_and_collections(r) && prepare_output(r) &&
        second_pass(r)) {
        legends_titles_and_maps(r);
        if (memory_held(r) && compose_template(r) && memory_held(r)) submit(r);
    }
    clean_up(r);
}
