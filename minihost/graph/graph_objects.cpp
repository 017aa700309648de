// The graph request classes: "zim"."manager", "ruv"."data",
// "zim"."multidata", "RUV"."DataSource", "proc"."template" and its
// compiled result, and the graph the manager builds and renders.
//
// How to talk to them
// -------------------
//   "zim"."manager"   create_object extras {2481 flag}, {6795 flag}
//     147 create_object {143 "ruv"}, {146 "data"}, {144 out}, {148 int},
//         {138 name}, {296 label}: a data object
//     422 build_graph {0 out graph}, {504 multidata}, {339 compiled template},
//         {138 name}, {296 label}, {174 ARG_ARRAY dynamic items}
//     428 render_graph {0 graph}: writes tervo-K.tmpl and tervo-K.json into
//         the output folder; 0, or a failure when they cannot be written,
//         and DATA_STEP_STOPPED once a data error has stopped the step
//         (also data sources out of the BY order), STEP_OUT_OF_MEMORY once
//         a service of minihost has run out of memory
//     2385 get_output_list {4964 ARG_POINTER out}; 4968 free_output_list {4964}
//     property 1334 manager_run_flag (ARG_FLAG or ARG_INT)
//   "ruv"."data"
//     338 add_column {2224 ARG_POINTER VariableInfo}; 346 set_column_label
//     {348 name}, {296 label}; 331 describe_column {348 name}, {285 out},
//     {289 out} and optionally {103 type out}, {271 format name out},
//     {272 format width out}, {270 format decimals out}; 298 finish_data.
//     The object belongs to the data set of its first column; see
//     describe_column below.
//   "zim"."multidata": 164 add_item {0 object}; 323 finish_multidata;
//     299 activate_multidata {291 int}, {4 int}
//   "RUV"."DataSource": 194 attach_data {0 data object in and out},
//     {867 manager}, {321 ARG_CHARPTR DataHandle}
//   "proc"."template": 522 compile_template {1810 source}, {289 length},
//     {2155 owner}, {144 out}: the compiled template, or null with a log
//     line that says where the structure breaks; properties 4995 and 4232
//     of the result are settable.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/operations.h"
#include "core/options.h"
#include "data/data_library.h"
#include "graph/graph_output.h"
#include "graph/template_compiler.h"
#include "message_ids.h"
#include "objects/object_model.h"

namespace mh {

namespace {

std::string text_arg(ArgList args, uint16_t tag) {
    std::string_view v;
    MsgArg* a = find_arg(args, tag);
    if (a && text_of(*a, v)) return std::string(v);
    return "";
}

struct DataObject : ObjectState {
    std::string name, label;
    void* handle = nullptr;
    uint32_t data_id = 0;   // the data set of the first column added
    std::vector<std::string> columns;
    std::vector<std::pair<std::string, std::string>> labels;
    bool finished = false;
};

struct MultiData : ObjectState {
    std::vector<HostObject*> items;
    bool finished = false, active = false;
};

struct Dynamic {
    std::string name, value;
};

struct Graph : ObjectState {
    std::string name, label;
    const CompiledTemplate* compiled = nullptr;
    std::string source;
    std::vector<Dynamic> dynamics;
    void* map_data = nullptr;
    std::vector<DataObject> sources;   // copies at build time
};

struct Compiled : ObjectState {
    CompiledTemplate compiled;
    int32_t option_4995 = 0, option_4232 = 0;
};

struct TemplateObject : ObjectState {};

struct Manager : ObjectState {
    int32_t run_flag = 0;
};

struct Plain : ObjectState {};

std::string string_text(HostString s) { return s ? std::string(s->text, s->length) : std::string(); }

// A registered column: where minihost's reads of the data set leave its
// current value (the record just read; reads, BY groups and rewinds keep
// the address), its type, length and format. Outputs that are not asked
// for are left alone; a column that was not added, or whose data set is no
// longer open, is answered with OBJ_ABSENT and cleared outputs.
int32_t describe_column(Host& host, const DataObject& d, ArgList args) {
    MsgArg* address = find_arg(args, TAG_VALUE_ADDRESS);
    MsgArg* type = find_arg(args, TAG_COLUMN_TYPE);
    MsgArg* length = find_arg(args, TAG_LENGTH);
    MsgArg* format = find_arg(args, TAG_FORMAT_NAME);
    MsgArg* width = find_arg(args, TAG_FORMAT_WIDTH);
    MsgArg* decimals = find_arg(args, TAG_FORMAT_DECIMALS);
    auto answer = [](MsgArg* a, int32_t v) {
        if (a) a->value.i32 = v;
    };
    if (address) address->value.ptr = nullptr;
    answer(type, 0);
    answer(length, 0);
    if (format) format->value.string = nullptr;
    answer(width, 0);
    answer(decimals, -1);

    std::string name = upper_text(text_arg(args, TAG_COLUMN_NAME));
    DataSet* data = data_set_of(host, d.data_id);
    bool registered = false;
    for (const std::string& c : d.columns) registered = registered || upper_text(c) == name;
    int number = registered && data ? find_variable_number(data, name) : 0;
    const VariableInfo* info = number ? variable_info(data, number) : nullptr;
    if (!info) return OBJ_ABSENT;

    if (address) address->value.ptr = const_cast<unsigned char*>(current_record(data) + variable_offset(data, number));
    answer(type, info->type == VARIABLE_CHARACTER ? COLUMN_TYPE_CHARACTER : COLUMN_TYPE_NUMERIC);
    answer(length, info->length);
    if (info->format.length > 0) {
        if (format) format->value.string = host.intern(info->format.text, static_cast<uint64_t>(info->format.length));
        answer(width, info->format_width);
        answer(decimals, info->format_decimals);
    }
    return 0;
}

void install(ObjectModel& model) {
    // ruv.data
    ObjectClass& data = model.define_class("ruv.data");
    data.add_message(MSG_ADD_COLUMN, "add_column", [&model](HostObject* self, ArgList args) -> int32_t {
        MsgArg* a = find_arg(args, TAG_VARIABLE_INFO);
        if (!a || !a->value.ptr) return OBJ_BAD_ARGUMENT;
        auto* info = static_cast<const VariableInfo*>(a->value.ptr);
        int len = info->name.length < 0 ? 0 : (info->name.length > 32 ? 32 : info->name.length);
        DataObject* d = model.state<DataObject>(self);
        if (d->columns.empty()) d->data_id = info->host_data_id;
        d->columns.emplace_back(info->name.text, static_cast<size_t>(len));
        return 0;
    });
    data.add_message(MSG_SET_COLUMN_LABEL, "set_column_label", [&model](HostObject* self, ArgList args) -> int32_t {
        model.state<DataObject>(self)->labels.emplace_back(text_arg(args, TAG_COLUMN_NAME), text_arg(args, TAG_LABEL));
        return 0;
    });
    data.add_message(MSG_DESCRIBE_COLUMN, "describe_column", [&model](HostObject* self, ArgList args) -> int32_t {
        return describe_column(model.host(), *model.state<DataObject>(self), args);
    });
    data.add_message(MSG_FINISH_DATA, "finish_data", [&model](HostObject* self, ArgList) -> int32_t {
        model.state<DataObject>(self)->finished = true;
        return 0;
    });
    model.register_class("ruv", "data", [&model, &data](ArgList extras, HostObject** out) -> int32_t {
        auto s = std::make_unique<DataObject>();
        s->name = text_arg(extras, TAG_NAME);
        s->label = text_arg(extras, TAG_LABEL);
        *out = model.new_object(data, std::move(s));
        return *out ? 0 : OBJ_NO_MEMORY;
    });

    // zim.multidata
    ObjectClass& multi = model.define_class("zim.multidata");
    multi.add_message(MSG_ADD_ITEM, "add_item", [&model](HostObject* self, ArgList args) -> int32_t {
        MsgArg* a = find_arg(args, 0);
        if (!a || a->type != ARG_OBJECT || !model.alive(a->value.object)) return OBJ_BAD_ARGUMENT;
        model.state<MultiData>(self)->items.push_back(a->value.object);
        return 0;
    });
    multi.add_message(MSG_FINISH_MULTIDATA, "finish_multidata", [&model](HostObject* self, ArgList) -> int32_t {
        model.state<MultiData>(self)->finished = true;
        return 0;
    });
    multi.add_message(MSG_ACTIVATE_MULTIDATA, "activate_multidata", [&model](HostObject* self, ArgList) -> int32_t {
        model.state<MultiData>(self)->active = true;
        return 0;
    });
    model.register_class("zim", "multidata", [&model, &multi](ArgList, HostObject** out) -> int32_t {
        *out = model.new_object(multi, std::make_unique<MultiData>());
        return *out ? 0 : OBJ_NO_MEMORY;
    });

    // RUV.DataSource
    ObjectClass& source = model.define_class("RUV.DataSource");
    source.add_message(MSG_ATTACH_DATA, "attach_data", [&model](HostObject*, ArgList args) -> int32_t {
        MsgArg* a = find_arg(args, 0);
        MsgArg* h = find_arg(args, TAG_DATA_HANDLE);
        if (!a || a->type != ARG_OBJECT || !model.alive(a->value.object) || !h) return OBJ_BAD_ARGUMENT;
        DataObject* d = model.state<DataObject>(a->value.object);
        if (!d) return OBJ_BAD_ARGUMENT;
        d->handle = h->value.ptr;
        return 0;   // the data object itself serves as the attached one
    });
    model.register_class("RUV", "DataSource", [&model, &source](ArgList, HostObject** out) -> int32_t {
        *out = model.new_object(source, std::make_unique<Plain>());
        return *out ? 0 : OBJ_NO_MEMORY;
    });

    // proc.template and its result
    ObjectClass& compiled = model.define_class("proc.compiled_template");
    compiled.add_setter(PROP_TEMPLATE_OPTION_4995, "template_option_4995", [&model](HostObject* self, const MsgArg& a) {
        int64_t v = 0;
        if (!integer_of(a, v)) return OBJ_BAD_ARGUMENT;
        model.state<Compiled>(self)->option_4995 = static_cast<int32_t>(v);
        return 0;
    });
    compiled.add_setter(PROP_TEMPLATE_OPTION_4232, "template_option_4232", [&model](HostObject* self, const MsgArg& a) {
        int64_t v = 0;
        if (!integer_of(a, v)) return OBJ_BAD_ARGUMENT;
        model.state<Compiled>(self)->option_4232 = static_cast<int32_t>(v);
        return 0;
    });
    ObjectClass& tmpl = model.define_class("proc.template");
    tmpl.add_message(MSG_COMPILE_TEMPLATE, "compile_template", [&model, &compiled](HostObject*, ArgList args) -> int32_t {
        MsgArg* src = find_arg(args, TAG_SOURCE);
        MsgArg* len = find_arg(args, TAG_LENGTH);
        MsgArg* out = find_arg(args, TAG_RESULT);
        if (!src || !len || !out) return OBJ_BAD_ARGUMENT;
        out->value.object = nullptr;
        int64_t n = 0;
        if (!integer_of(*len, n) || n < 0 || (!src->value.ptr && n > 0)) return OBJ_BAD_ARGUMENT;
        std::string text(static_cast<const char*>(src->value.ptr), static_cast<size_t>(n));
        auto c = std::make_unique<Compiled>();
        std::string why;
        if (!compile_template_text(text, c->compiled, why)) {
            model.host().log().line("ERROR: The graph template does not compile: " + why + ".");
            return 0;
        }
        out->value.object = model.new_object(compiled, std::move(c));
        return out->value.object ? 0 : OBJ_NO_MEMORY;
    });
    model.register_class("proc", "template", [&model, &tmpl](ArgList, HostObject** out) -> int32_t {
        *out = model.new_object(tmpl, std::make_unique<TemplateObject>());
        return *out ? 0 : OBJ_NO_MEMORY;
    });

    // The graph and the manager.
    ObjectClass& graph = model.define_class("zim.graph");
    ObjectClass& manager = model.define_class("zim.manager");
    manager.add_message(MSG_CREATE_OBJECT, "create_object", [&model](HostObject*, ArgList args) -> int32_t {
        std::string component = text_arg(args, TAG_COMPONENT), name = text_arg(args, TAG_CLASS);
        MsgArg* out = find_arg(args, TAG_RESULT);
        if (!out) return OBJ_BAD_ARGUMENT;
        if (component != "ruv" || name != "data") {
            model.host().log().line("ERROR: The manager makes only \"ruv\".\"data\" objects, not \"" + component +
                                    "\".\"" + name + "\".");
            return OBJ_UNKNOWN_CLASS;
        }
        std::vector<MsgArg> extras;
        for (MsgArg& a : args)
            if (a.tag != TAG_COMPONENT && a.tag != TAG_CLASS && a.tag != TAG_RESULT) extras.push_back(a);
        HostObject* made = nullptr;
        int32_t status = model.create("ruv", "data", ArgList(extras), &made);
        out->value.object = made;
        return status;
    });
    manager.add_getter(PROP_MANAGER_RUN_FLAG, "manager_run_flag", [&model](HostObject* self, MsgArg& a) {
        int32_t v = model.state<Manager>(self)->run_flag;
        if (a.type == ARG_FLAG) a.value.f.flag = v;
        else a.value.i32 = v;
        return 0;
    });
    manager.add_setter(PROP_MANAGER_RUN_FLAG, "manager_run_flag", [&model](HostObject* self, const MsgArg& a) {
        int64_t v = a.type == ARG_FLAG ? a.value.f.flag : 0;
        if (a.type != ARG_FLAG && !integer_of(a, v)) return OBJ_BAD_ARGUMENT;
        model.state<Manager>(self)->run_flag = static_cast<int32_t>(v);
        return 0;
    });
    manager.add_message(MSG_BUILD_GRAPH, "build_graph", [&model, &graph](HostObject*, ArgList args) -> int32_t {
        MsgArg* out = find_arg(args, 0);
        MsgArg* multi_arg = find_arg(args, TAG_DATA);
        MsgArg* tmpl_arg = find_arg(args, TAG_TEMPLATE);
        if (!out || !tmpl_arg) return OBJ_BAD_ARGUMENT;
        out->value.object = nullptr;
        Compiled* c = model.alive(tmpl_arg->value.object) ? model.state<Compiled>(tmpl_arg->value.object) : nullptr;
        if (!c) return OBJ_BAD_ARGUMENT;
        auto g = std::make_unique<Graph>();
        g->name = text_arg(args, TAG_NAME);
        g->label = text_arg(args, TAG_LABEL);
        g->source = c->compiled.source;
        if (MsgArg* d = find_arg(args, TAG_DYNAMICS); d && d->type == ARG_ARRAY && d->data) {
            auto* items = static_cast<const MsgArg*>(d->data);
            for (uint64_t i = 0; i < d->count; ++i) {
                const MsgArg& it = items[i];
                if (it.tag == TAG_DYNAMIC_NAME && i + 1 < d->count && items[i + 1].tag == TAG_DYNAMIC_VALUE) {
                    g->dynamics.push_back({string_text(it.value.string), string_text(items[i + 1].value.string)});
                    ++i;
                } else if (it.tag == TAG_MAP_DATA) {
                    g->map_data = it.value.ptr;
                }
            }
        }
        if (multi_arg && model.alive(multi_arg->value.object))
            if (MultiData* m = model.state<MultiData>(multi_arg->value.object))
                for (HostObject* o : m->items)
                    if (model.alive(o))
                        if (DataObject* d = model.state<DataObject>(o)) g->sources.push_back(*d);
        out->value.object = model.new_object(graph, std::move(g));
        return out->value.object ? 0 : OBJ_NO_MEMORY;
    });
    manager.add_message(MSG_RENDER_GRAPH, "render_graph", [&model](HostObject*, ArgList args) -> int32_t {
        MsgArg* a = find_arg(args, 0);
        if (!a || !model.alive(a->value.object)) return OBJ_BAD_ARGUMENT;
        Graph* g = model.state<Graph>(a->value.object);
        if (!g) return OBJ_BAD_ARGUMENT;
        if (step_stopped_by_data(model.host())) return DATA_STEP_STOPPED;
        if (model.host().service_out_of_memory()) return STEP_OUT_OF_MEMORY;
        // A host draws BY groups by reading each bound data set group after
        // group, so data out of BY order stops the step here too.
        for (const DataObject& s : g->sources)
            if (!check_by_order(model.host(), s.handle)) return DATA_STEP_STOPPED;
        GraphRequest request;
        request.name = g->name;
        request.description = g->label;
        request.template_text = g->source;
        for (auto& d : g->dynamics) request.dynamics.emplace_back(d.name, d.value);
        request.map_data = g->map_data;
        for (auto& s : g->sources) request.sources.push_back({s.name, s.handle, s.columns});
        return render_graph_request(model.host(), request);
    });
    manager.add_message(MSG_GET_OUTPUT_LIST, "get_output_list", [&model](HostObject*, ArgList args) -> int32_t {
        MsgArg* a = find_arg(args, TAG_OUTPUT_LIST);
        if (!a) return OBJ_BAD_ARGUMENT;
        a->value.ptr = model.host().service<OutputSettings>().make_output_list();
        return a->value.ptr ? 0 : OBJ_NO_MEMORY;
    });
    manager.add_message(MSG_FREE_OUTPUT_LIST, "free_output_list", [&model](HostObject*, ArgList args) -> int32_t {
        MsgArg* a = find_arg(args, TAG_OUTPUT_LIST);
        if (!a) return OBJ_BAD_ARGUMENT;
        return model.host().service<OutputSettings>().free_output_list(a->value.ptr) ? 0 : OBJ_BAD_ARGUMENT;
    });
    manager.set_release_hook([&model](HostObject* self) -> int32_t {
        model.host().service<OutputSettings>().manager_flags_at_release.push_back(model.state<Manager>(self)->run_flag);
        return 0;
    });
    model.register_class("zim", "manager", [&model, &manager](ArgList, HostObject** out) -> int32_t {
        *out = model.new_object(manager, std::make_unique<Manager>());
        return *out ? 0 : OBJ_NO_MEMORY;
    });
}

const ClassInstaller installer(install);

}  // namespace

}  // namespace mh
