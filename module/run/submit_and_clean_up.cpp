// The template submitted (compiled, built into a graph and rendered) and
// the run's clean-up, which every end of the run goes through.
#include <cstring>

#include "host/allocation.h"
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "run/run_steps.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/text_primitives.h"

namespace {

// Each pair takes two slots, name then value, so `n` grows by 2 and `collect_dynamics` counts 2
// due slots for every pair it may add.
void add_pair(MsgArg* items, int32_t& n, const char* name, HostString value) {
    items[n++] = arg_string(TAG_DYNAMIC_NAME, make_string(name, -1));
    items[n++] = arg_string(TAG_DYNAMIC_VALUE, value);
}

HostString name_string(const NameField& f) { return make_string(f.text, f.length); }

// The template to the trace and the TMPLOUT= file; the graph's description.
void write_template_copies(Run& r) {
    RunLocals& l = r.locals;
    if (module_traced("kavtervo")) write_log_text("%*s", l.template_length, l.template_buffer);

    // `given_option` yields a slot only when the statement gave TMPLOUT=; its data holds the file
    // name, `value.length` bytes long, which is also the length passed to the message naming the
    // file.
    if (const OptionSlot* out = given_option(l.proc_statement, SLOT_PROC_TMPLOUT)) {
        const char* name = static_cast<const char*>(out->data);
        write_template_file(l.root_factory, out->value.length, name, l.template_buffer, l.template_length);
        issue_message(CATALOG_TERVO, MSG_TEMPLATE_FILE_NAME, out->value.length, name);
    }

    if (const OptionSlot* d = given_option(l.proc_statement, SLOT_PROC_DESCRIPTION)) {
        l.description = make_string(static_cast<const char*>(d->data), d->value.length);
        // If the given description yields no string, a single blank is used so that the graph's
        // label is still set.
        if (!l.description) l.description = make_string(" ", 1);
    } else {
        char text[32];
        // Prefilling with blanks means that bytes the host leaves unwritten read as blanks, which
        // `trimmed_length` drops along with the text's own trailing blanks.
        std::memset(text, ' ', sizeof text);
        get_message_text(text, sizeof text, CATALOG_TERVO, TEXT_PROCEDURE_TITLE);
        // The host's copy ends with a NUL; blanks before it are not part of the text.
        size_t n = strnlen(text, sizeof text);
        l.description = make_string(text, trimmed_length(text, static_cast<int64_t>(n)));
    }
}

// The template compiled into the object the graph is built from.
bool compile_graph_template(Run& r) {
    RunLocals& l = r.locals;
    // Whatever `end_run` returns becomes the step's result; `submit` goes on to the next step only
    // when a step returns true.
    l.template_object = create_object(l.root_factory, "proc", "template");
    if (!l.template_object) return end_run(r, RC_STOPPED);
    // The fourth argument carries no object going in; the host fills it with the compiled
    // template, and it is read back below as `compile[3]`.
    MsgArg compile[] = {arg_charptr(TAG_SOURCE, l.template_buffer), arg_int(TAG_LENGTH, l.template_length),
                        arg_string(TAG_OWNER, make_string("tervo", 5)), arg_object(TAG_RESULT, nullptr)};
    // A failed message is the host's failure, not the template's: the
    // compiled template could not be made.
    if (send_object_message(l.template_object, nullptr, MSG_COMPILE_TEMPLATE, 4, compile) < 0) {
        count_failed_allocation();
        return end_run(r, RC_NO_MEMORY);
    }
    // Here the message itself succeeded, so a missing result is the template failing to compile,
    // reported to the user rather than counted as an allocation failure.
    if (!compile[3].value.object) {
        issue_message(CATALOG_TERVO, MSG_TEMPLATE_NOT_COMPILED);
        return end_run(r, RC_STOPPED);
    }
    l.compiled_template = compile[3].value.object;
    // The two properties are set one call at a time, with the same argument reused for the second.
    MsgArg option = arg_int(PROP_TEMPLATE_OPTION_4995, 1);
    set_properties(l.compiled_template, 1, &option);
    option = arg_int(PROP_TEMPLATE_OPTION_4232, 1);
    set_properties(l.compiled_template, 1, &option);
    return true;
}

// The dynamic names and values the template refers to.
bool collect_dynamics(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    // Title names enter the dynamics only in BY mode; otherwise `titles` is 0 and the title loop
    // below is skipped.
    int64_t titles = l.dynamic_title_names ? item_count(l.dynamic_title_names) : 0;
    if (!ps.by_groups) titles = 0;
    // Two slots for each field that is set and for each title name, plus one for map data, which
    // is a single item rather than a pair. For example, with `mapid_set` and `plot_cs` set, 3
    // title names in BY mode and map data: 2*2 + 2*3 + 1 = 11.
    int32_t due = 2 * (l.mapid_set + l.id_checked + (l.plot_cs != nullptr) + (l.map_cs != nullptr) +
                       (l.map_provider != nullptr) + (l.base_map_url != nullptr)) +
                  2 * static_cast<int32_t>(titles) + (ps.map_data != nullptr);
    if (due > 0) {
        // The capacity is stored so that `clean_up` frees the block with the same size it was
        // allocated with.
        l.dynamic_items = static_cast<MsgArg*>(host_alloc(factory_allocator(r), sizeof(MsgArg) * due));
        if (!l.dynamic_items) return end_run(r, RC_NO_MEMORY);
        l.dynamic_item_capacity = due;
        MsgArg* items = l.dynamic_items;
        // `n` refers to the stored count, so `build_and_render` passes exactly the filled items,
        // not the capacity.
        int32_t& n = l.dynamic_item_count;
        if (l.mapid_set) add_pair(items, n, "__MAPID__", name_string(l.mapid_name));
        if (l.id_checked) add_pair(items, n, "__ID__", name_string(l.id_name));
        if (l.plot_cs) add_pair(items, n, "__PLOTCS__", l.plot_cs);
        if (l.map_cs) add_pair(items, n, "__MAPCS__", l.map_cs);
        if (l.map_provider) add_pair(items, n, "MapProvider", l.map_provider);
        if (l.base_map_url) add_pair(items, n, "url", l.base_map_url);
        if (titles > 0) {
            HostObject* it = get_iterator(l.dynamic_title_names);
            // The bound `n + 2 <= due` stops the loop once the slots counted for title names are
            // used, even if the iterator still has entries.
            for (int32_t more = it ? iterator_first(it) : 0; more > 0 && n + 2 <= due; more = iterator_next(it)) {
                MsgArg key = arg_string(PROP_ITERATOR_KEY, nullptr);
                MsgArg value = arg_string(PROP_ITERATOR_VALUE, nullptr);
                iterator_key(it, &key);
                iterator_value(it, &value);
                items[n++] = arg_string(TAG_DYNAMIC_NAME, key.value.string);
                items[n++] = arg_string(TAG_DYNAMIC_VALUE, value.value.string);
            }
            if (it) release_object(it);
        }
        // Map data comes last and takes the single slot counted for it.
        if (ps.map_data) items[n++] = arg_charptr(TAG_MAP_DATA, static_cast<const char*>(ps.map_data));
    }
    return true;
}

// The step's data objects, finished and attached to the graph's data.
bool attach_graph_data(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    l.multidata_object = create_object(l.root_factory, "zim", "multidata");
    if (!l.multidata_object) return end_run(r, RC_STOPPED);
    // The plot and response objects are paired with their handles by index; a null object is
    // skipped, along with its handle.
    HostObject** data_objects[] = {&ps.plot_data_object, &ps.response_data_object};
    DataHandle handles[] = {ps.plot_data, ps.response_data};
    for (int i = 0; i < 2; ++i) {
        HostObject*& object = *data_objects[i];
        if (!object) continue;
        // Each data object is finished before it is attached to a data source.
        send_object_message(object, nullptr, MSG_FINISH_DATA, 0, nullptr);
        HostObject* source = create_object(l.root_factory, "RUV", "DataSource");
        if (!source) return end_run(r, RC_STOPPED);
        MsgArg attach[] = {arg_object(0, object), arg_object(TAG_MANAGER, ps.data_manager),
                           arg_charptr(TAG_DATA_HANDLE, static_cast<const char*>(handles[i]))};
        send_object_message(source, nullptr, MSG_ATTACH_DATA, 3, attach);
        // The attach message returns in its first argument the object to use from then on, and
        // that object replaces the state's own pointer through the reference.
        object = attach[0].value.object;
        MsgArg item = arg_object(0, object);
        send_object_message(l.multidata_object, nullptr, MSG_ADD_ITEM, 1, &item);
    }
    return true;
}

bool build_and_render(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    // The first argument goes in empty and receives the built graph object.
    MsgArg build[] = {arg_object(0, nullptr),
                      arg_object(TAG_DATA, l.multidata_object),
                      arg_object(TAG_TEMPLATE, l.compiled_template),
                      arg_string(TAG_NAME, make_string("Tervo", 5)),
                      arg_string(TAG_LABEL, l.description),
                      arg_array(TAG_DYNAMICS, l.dynamic_items, l.dynamic_item_count)};
    send_object_message(ps.data_manager, nullptr, MSG_BUILD_GRAPH, 6, build);
    // No graph object: the host could not make one, and there is nothing to render.
    if (!build[0].value.object) {
        count_failed_allocation();
        return end_run(r, RC_NO_MEMORY);
    }
    // The multidata object is finished and activated after the graph is built and before it is
    // rendered.
    send_object_message(l.multidata_object, nullptr, MSG_FINISH_MULTIDATA, 0, nullptr);
    MsgArg activate[] = {arg_int(TAG_MULTIDATA_OPTION_291, 1), arg_int(TAG_MULTIDATA_OPTION_4, 0)};
    send_object_message(l.multidata_object, nullptr, MSG_ACTIVATE_MULTIDATA, 2, activate);

    MsgArg render = arg_object(0, build[0].value.object);
    // A negative result is reported and stops the run; any other result becomes the run's return
    // code.
    int32_t result = send_object_message(ps.data_manager, nullptr, MSG_RENDER_GRAPH, 1, &render);
    if (result < 0) {
        report_status(0, result);
        return end_run(r, RC_STOPPED);
    }
    // `clean_up` can still replace this with RC_NO_MEMORY if any allocation failed during the run.
    l.return_code = result;
    return true;
}

}  // namespace

bool submit(Run& r) {
    write_template_copies(r);
    // Template copies are written before compiling and have no failure path; each later step runs
    // only if the one before it returned true.
    return compile_graph_template(r) && collect_dynamics(r) && attach_graph_data(r) && memory_held(r) &&
           build_and_render(r);
}

// ------------------------------------------------------------------ clean-up and return code

namespace {

// The pointer is nulled either way, so a later check sees no object.
void release_if(HostObject*& object) {
    if (object) release_object(object);
    object = nullptr;
}

// The collection's items are cleared before the collection itself is released.
void clear_and_release(HostObject*& collection) {
    if (!collection) return;
    clear_items(collection);
    release_object(collection);
    collection = nullptr;
}

}  // namespace

void clean_up(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    // Settings are restored only where the run recorded that it had saved or changed them.
    if (l.render_check_saved) l.graphics_settings->render_check_word = l.saved_render_check;
    if (l.nldec_was_on) set_boolean_option("NLDECSEPARATOR", 1);
    if (l.format_saved) {
        int32_t n = l.saved_format_length;
        // At most 32 bytes are copied back into the format text.
        std::memcpy(l.graphics_settings->format_text, l.saved_format, static_cast<size_t>(n < 32 ? n : 32));
        l.graphics_settings->format_length = n;
    }
    // The manager's run flag is reset here, before the manager is released further down.
    if (ps.data_manager && l.saved_run_flag == 0) {
        MsgArg flag = arg_flag(PROP_MANAGER_RUN_FLAG, 0);
        set_properties(ps.data_manager, 1, &flag);
    }
    HostObject** released[] = {&ps.map_data_object, &l.template_object, &l.plot_stream, &l.title_stream,
                               &l.legend_stream, &l.continuous_legend_stream, &l.footnote_stream};
    for (HostObject** o : released) release_if(*o);
    HostObject** cleared[] = {&ps.attrvar_names,  &ps.discrete_map_vars, &ps.attrvar_list,
                              &ps.discrete_map_ids, &ps.response_columns, &ps.map_columns,
                              &ps.plot_columns,   &l.dynamic_title_names, &ps.legend_entries,
                              &ps.gradient_legend_entries, &ps.name_use_counts};
    for (HostObject** c : cleared) clear_and_release(*c);
    // 11 is the length of "___graph___".
    release_named_output("___graph___", 11);
    release_if(ps.string_manager_object);
    release_if(ps.data_manager);
    // The template buffer and the dynamic items are the run's own blocks.
    if (l.root_factory) {
        HostAllocator* a = factory_allocator(r);
        if (l.template_buffer) a->free(a, l.template_buffer, static_cast<uint64_t>(l.template_buffer_size), 0);
        if (l.dynamic_items)
            a->free(a, l.dynamic_items, sizeof(MsgArg) * static_cast<uint64_t>(l.dynamic_item_capacity), 0);
        l.template_buffer = nullptr;
        l.dynamic_items = nullptr;
    }
    // Whatever fallback a writer took, a run in which memory ran out does
    // not end as a success.
    if (failed_allocations() > 0) l.return_code = RC_NO_MEMORY;
    // The out-of-memory report is issued for either cause: a failed allocation counted during the
    // run, or a step that ended with RC_NO_MEMORY.
    if (l.return_code == RC_NO_MEMORY) report_out_of_memory(0);
    set_return_code(l.return_code, 0);
}
