// Attribute-map references and attribute-variable names: the registries a
// plot statement fills and reads, driven through minihost's collections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/host_calls.h"
#include "host/host_objects.h"
#include "plots/attrmap_refs.h"
#include "test_host.h"

namespace {

// Copies exactly length bytes of the counted host string, so no terminator is needed; a null
// result becomes "(null)" and fails any comparison with a real name instead of crashing.
std::string text_of(HostString s) { return s ? std::string(s->text, s->length) : "(null)"; }

// Builds a host string whose length comes from strlen, so the terminator is never part of the
// text.
HostString str(const char* text) { return make_string(text, static_cast<int64_t>(std::strlen(text))); }

// Each test gets a fresh host started with message ids on, so log lines carry the bracketed ids
// the tests search for. Its seven empty registries start with only "cars" as a discrete map id and
// "temps" as a range map id.
class AttrMapRefsTest : public HostTest {
protected:
    void SetUp() override {
        mh::HostSettings settings;
        settings.message_ids = true;
        start(settings);
        HostObject* root = nullptr;
        ASSERT_EQ(get_root_object(&root), 0);
        // Every registry field of the ProcState gets its own associative array under the root
        // object; an ASSERT inside the loop stops SetUp at the first one that fails.
        for (HostObject** field : {&ps_.discrete_map_ids, &ps_.range_map_ids, &ps_.discrete_map_vars,
                                   &ps_.range_map_vars, &ps_.attrvar_names, &ps_.attrvar_list,
                                   &ps_.name_use_counts}) {
            *field = create_object(root, "collection", "associativearray");
            ASSERT_NE(*field, nullptr);
        }
        add_item(ps_.discrete_map_ids, arg_string(0, str("cars")), arg_int(0, 1));
        add_item(ps_.range_map_ids, arg_string(0, str("temps")), arg_int(0, 1));
    }

    // The out argument starts as a string with no value; if the key is absent or holds a
    // non-string, null is returned and text_of shows "(null)".
    HostString registered(HostObject* registry, const char* key) {
        MsgArg out = arg_string(0, nullptr);
        get_item(registry, arg_string(0, str(key)), &out);
        return out.type == ARG_STRING ? out.value.string : nullptr;
    }

    // Value-initialised, so the counter is zero and every registry pointer is null until SetUp
    // fills them.
    ProcState ps_{};
};

TEST_F(AttrMapRefsTest, ReferenceNameIsTheIdAsWrittenAndTheNameUpperCased) {
    char out[ATTRMAP_REF_NAME_SIZE];
    // The return value is the length written: 4 for "cars", 1 for "_", 1 for "G" gives 6.
    EXPECT_EQ(format_attrmap_ref_name(out, "cars", 4, "g", 1, false), 6);
    EXPECT_STREQ(out, "cars_G");
    // Counted texts: nothing past the given lengths is read.
    EXPECT_EQ(format_attrmap_ref_name(out, "MixedXXX", 5, "myVarYYY", 5, false), 11);
    EXPECT_STREQ(out, "Mixed_MYVAR");
    // Names written as name literals still give a name the template can use.
    EXPECT_EQ(format_attrmap_ref_name(out, "cars", 4, "my var", 6, true), 11);
    EXPECT_STREQ(out, "cars_MY_VAR");
    EXPECT_EQ(format_attrmap_ref_name(out, "my cars", 7, "g", 1, false), 9);
    EXPECT_STREQ(out, "my_cars_G");
    // Each parenthesis becomes an underscore, giving "F_X_": 4 + 1 + 4 = 9.
    EXPECT_EQ(format_attrmap_ref_name(out, "cars", 4, "f(x)", 4, true), 9);
    EXPECT_STREQ(out, "cars_F_X_");
    // Both the hyphen in the id and the apostrophe in the name become underscores: 7 + 1 + 4 = 12.
    EXPECT_EQ(format_attrmap_ref_name(out, "my-cars", 7, "it's", 4, true), 12);
    EXPECT_STREQ(out, "my_cars_IT_S");
}

TEST_F(AttrMapRefsTest, AttributeVariableNamesAreGivenOncePerVariable) {
    EXPECT_EQ(text_of(attrvar_name_of(&ps_, "g", 1)), "__ATTRVAR1__");
    EXPECT_EQ(text_of(attrvar_name_of(&ps_, "G", 1)), "__ATTRVAR1__");   // same variable, other case
    EXPECT_EQ(text_of(attrvar_name_of(&ps_, "h", 1)), "__ATTRVAR2__");
    EXPECT_EQ(text_of(attrvar_name_of(&ps_, "g", 1)), "__ATTRVAR1__");
    EXPECT_EQ(ps_.attrvar_count, 2);
    // The registry is keyed by the upper-cased variable, so "H" finds the name given for "h".
    EXPECT_EQ(text_of(registered(ps_.attrvar_names, "H")), "__ATTRVAR2__");
    EXPECT_EQ(log(), "");
}

TEST_F(AttrMapRefsTest, AttributeVariableNamesPassOverNamesInUse) {
    // Reference names of the step, entered before any name is made.
    add_item(ps_.name_use_counts, arg_string(0, str("__ATTRVAR1__")), arg_int(0, 1));
    add_item(ps_.name_use_counts, arg_string(0, str("__ATTRVAR3__")), arg_int(0, 1));
    EXPECT_EQ(text_of(attrvar_name_of(&ps_, "g", 1)), "__ATTRVAR2__");
    EXPECT_EQ(text_of(attrvar_name_of(&ps_, "h", 1)), "__ATTRVAR4__");
    EXPECT_EQ(text_of(attrvar_name_of(&ps_, "g", 1)), "__ATTRVAR2__");
    EXPECT_EQ(ps_.attrvar_count, 4);
    EXPECT_EQ(log(), "");
}

TEST_F(AttrMapRefsTest, DiscreteReferenceResolution) {
    // Variables are keyed upper-cased, mapped to the reference name they are bound to. BOUND is
    // already bound to cars, so it resolves again; OTHER is bound to trucks, so it conflicts.
    add_item(ps_.discrete_map_vars, arg_string(0, str("BOUND")), arg_string(0, str("cars_BOUND")));
    add_item(ps_.discrete_map_vars, arg_string(0, str("OTHER")), arg_string(0, str("trucks_OTHER")));
    struct Case {
        const char* id;
        const char* name;
        bool resolved;
        const char* message;   // expected log text, or "" for none
    } cases[] = {
        {"cars", "g", true, ""},
        {"cars", "bound", true, ""},   // already bound to this very map
        {"Cars", "g", false, "[854/80] "},   // ids compare exactly
        {"trucks", "g", false, "[854/80] "},
        {"cars", "other", false, "[854/81] "},
    };
    for (const Case& c : cases) {
        // Clearing per case means each expectation sees only the messages of its own call.
        host().log().clear();
        bool got = resolve_discrete_map_ref(&ps_, c.id, static_cast<int32_t>(std::strlen(c.id)), c.name,
                                            static_cast<int32_t>(std::strlen(c.name)));
        EXPECT_EQ(got, c.resolved) << c.id << " " << c.name;
        if (*c.message)
            EXPECT_NE(log().find(c.message), std::string::npos) << c.id << " " << c.name << ": " << log();
        else
            EXPECT_EQ(log(), "") << c.id << " " << c.name;
    }
    // The conflict names the variable upper-cased.
    EXPECT_NE(log().find("OTHER"), std::string::npos) << log();
}

TEST_F(AttrMapRefsTest, RangeReferenceResolutionUsesItsOwnRegistries) {
    // A discrete id is no range id.
    EXPECT_FALSE(resolve_range_map_ref(&ps_, "cars", 4, "t", 1));
    EXPECT_NE(log().find("[854/122] "), std::string::npos) << log();

    host().log().clear();
    EXPECT_TRUE(resolve_range_map_ref(&ps_, "temps", 5, "t", 1));
    add_item(ps_.range_map_vars, arg_string(0, str("LOWT")), arg_string(0, str("other_LOWT")));
    EXPECT_FALSE(resolve_range_map_ref(&ps_, "temps", 5, "lowT", 4));
    // The range conflict names the variable as stored.
    EXPECT_NE(log().find("[854/123] "), std::string::npos) << log();
    // Unlike the discrete conflict, the text searched for is the spelling passed to the call, not
    // the upper-cased key "LOWT".
    EXPECT_NE(log().find("lowT"), std::string::npos) << log();
}

}  // namespace
