// The template composed from the writers' streams in its fixed order.
#include "host/allocation.h"
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "plots/plot_writer.h"
#include "run/run_steps.h"
#include "step/run_support.h"

namespace {

// Copies one closed writer stream into the main stream through the shared template_buffer. A
// stream of size zero or less is skipped and never reopened. The buffer must hold at least `size`
// bytes, which holds because compose_template sizes it to the largest stream. Only the `got` bytes
// actually read are written.
void copy_stream(Run& r, HostObject* from, int64_t size) {
    if (size <= 0) return;
    HostObject* main = r.locals.main_stream;
    open_stream(from, 'I');
    int64_t got = 0;
    read_text(from, r.locals.template_buffer, size, &got);
    write_text(main, r.locals.template_buffer, got);
    close_stream(from);
}

}  // namespace

bool compose_template(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    // The positions in this array fix the indices unpacked below (plot 0, title 1, footnote 2, and
    // so on), not the order in which the streams land in the template.
    HostObject* order[] = {l.plot_stream,          l.title_stream,  l.footnote_stream, l.attribute_map_stream,
                           ps.response_map_stream, l.continuous_legend_stream, l.legend_stream};
    int64_t sizes[7];
    int64_t largest = 0;
    for (int i = 0; i < 7; ++i) {
        // Each stream is closed before its size is taken, and before copy_stream reopens it for
        // input.
        close_stream(order[i]);
        sizes[i] = stream_size(order[i]);
        if (sizes[i] > largest) largest = sizes[i];
    }
    int64_t plot = sizes[0], title = sizes[1], footnote = sizes[2], attrmap = sizes[3], respmap = sizes[4],
            contlegend = sizes[5], legend = sizes[6];
    // One scratch buffer serves every copy. With stream sizes 40, 0 and 120, it is 120 bytes, and
    // each copy reuses it from the start.
    l.template_buffer = static_cast<char*>(host_alloc(factory_allocator(r), static_cast<uint64_t>(largest)));
    if (!l.template_buffer) return end_run(r, RC_NO_MEMORY);
    l.template_buffer_size = largest;

    HostObject* main = l.main_stream;
    write_text(main, "define statgraph tervo;");
    // Only a run with BY groups declares __BYLINE__ and the dynamic title names as dynamic
    // variables.
    if (ps.by_groups) {
        write_text(main, "dynamic __BYLINE__;");
        if (l.dynamic_title_names && item_count(l.dynamic_title_names) > 0) {
            write_text(main, "dynamic");
            HostObject* it = get_iterator(l.dynamic_title_names);
            // The loop runs while iterator_first or iterator_next returns a positive value. Each
            // key is resolved to its text through the string manager and written after one blank.
            for (int32_t more = it ? iterator_first(it) : 0; more > 0; more = iterator_next(it)) {
                MsgArg key = arg_string(PROP_ITERATOR_KEY, nullptr);
                iterator_key(it, &key);
                const char* text = nullptr;
                int64_t length = 0;
                get_string_text(ps.string_manager_object, key.value.string, &text, &length);
                write_text(main, " ");
                write_text(main, text, length);
            }
            if (it) release_object(it);
            write_text(main, ";");
        }
    }
    // The style attributes come from the statements after the PROC statement.
    write_text(main, "begingraph /");
    write_style_attributes(l.proc_statement->next, main);
    write_text(main, ";");
    // The template order is: attribute maps, the response map and the titles before the overlay
    // layout; plots and the continuous legend inside it; then the footnotes; then a global legend
    // layout only when the legend stream has text.
    copy_stream(r, l.attribute_map_stream, attrmap);
    copy_stream(r, ps.response_map_stream, respmap);
    copy_stream(r, l.title_stream, title);
    write_text(main, "layout overlaymap");
    // The padding follows what surrounds the map. A title with no footnote gives " pad=(top=5)", a
    // footnote alone gives " pad=(bottom=5)", and both give both.
    if (title > 0 || footnote > 0) {
        write_text(main, " /");
        write_text(main, title > 0 && footnote > 0 ? " pad=(top=5 bottom=5)"
                         : title > 0               ? " pad=(top=5)"
                                                   : " pad=(bottom=5)");
    }
    write_text(main, ";");
    copy_stream(r, l.plot_stream, plot);
    copy_stream(r, l.continuous_legend_stream, contlegend);
    write_text(main, "endlayout;");
    copy_stream(r, l.footnote_stream, footnote);
    if (legend > 0) {
        write_text(main, "layout GlobalLegend;");
        copy_stream(r, l.legend_stream, legend);
        write_text(main, "endlayout;");
    }
    write_text(main, "endgraph;");
    write_text(main, "end;");

    // The finished template is measured. The scratch buffer is freed with the size recorded when
    // it was allocated and is replaced by a zeroed buffer holding the whole template.
    close_stream(main);
    int64_t size = stream_size(main);
    if (size > 0) {
        HostAllocator* a = factory_allocator(r);
        a->free(a, l.template_buffer, static_cast<uint64_t>(l.template_buffer_size), 0);
        // One byte more than the text, so that the text can be traced as a
        // terminated string.
        l.template_buffer = static_cast<char*>(host_alloc_flags(a, static_cast<uint64_t>(size) + 1, ALLOC_BASE | ALLOC_ZERO));
        l.template_buffer_size = size + 1;
        if (!l.template_buffer) return end_run(r, RC_NO_MEMORY);
        open_stream(main, 'I');
        int64_t got = 0;
        read_text(main, l.template_buffer, size, &got);
        // The length read is narrowed to int32 for template_length.
        l.template_length = static_cast<int32_t>(got);
        close_stream(main);
    }
    // When the main stream is empty, the scratch buffer stays in template_buffer and
    // template_length is left as it was.
    return true;
}
