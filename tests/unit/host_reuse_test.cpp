// A host made after others in the same process behaves as the first one
// did: the item pages it takes over from an ended host are all null, and
// nothing a host was given (catalog texts, items, module state) reaches the
// next. The fuzz targets make one host per input and rely on this: a
// finding must come back when its input runs alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/messages.h"
#include "program_runner.h"

namespace {

bool all_null(void** slots) { return std::all_of(slots, slots + mh::ItemPage::SLOTS, [](void* p) { return !p; }); }

TEST(HostReuse, AnEndedPageComesBackNull) {
    int value = 0;
    void** block = nullptr;
    {
        mh::ItemPage page;
        block = page.data();
        page.set(0, &value);
        page.set(mh::ItemPage::SLOTS - 1, &value);
        page.set(40000, &value);
        page.set(40000, nullptr);
    }
    mh::ItemPage next;
    EXPECT_EQ(next.data(), block);   // the same block, kept
    EXPECT_TRUE(all_null(next.data()));
}

TEST(HostReuse, CatalogTextsLoadedIntoOneHostStayWithIt) {
    std::string error;
    {
        mh::Host host;
        ASSERT_TRUE(host.service<mh::Catalogs>().load(854, "201 NOTE Replaced.\n900 NOTE Added.\n", error)) << error;
        EXPECT_EQ(host.service<mh::Catalogs>().find(854, 201)->text, "Replaced.");
    }
    mh::Host host;
    EXPECT_EQ(host.service<mh::Catalogs>().find(854, 900), nullptr);
    ASSERT_NE(host.service<mh::Catalogs>().find(854, 201), nullptr);
    EXPECT_NE(host.service<mh::Catalogs>().find(854, 201)->text, "Replaced.");
}

struct RunOutput {
    std::string log;
    std::vector<std::string> templates;
};

// Two programs, each run twice in the order A B A B, each run on a host of
// its own: the second run of each writes what the first wrote.
TEST(HostReuse, ProgramsRunAgainWriteTheSame) {
    ProgramRunner r;
    r.write("pts.csv",
            "year,lon,lat,t,grp,kind\n2020,10,50,3.5,a,x\n2020,11,51,7.25,b,y\n2021,12,52,1,a,y\n");
    r.write("dmap.csv", "id,value,markercolor,markersymbol\ncars,a,red,circle\ncars,b,blue,square\n");
    r.write("rmap.csv", "id,min,max,color\ntemps,0,5,blue\ntemps,5,10,red\n");
    // Attribute maps, both legends, BY groups with dynamic titles: named
    // items in every kernel object, the color cache, the title lists.
    const std::string a =
        "title \"Year #byval1\" color=cx336699;\n"
        "footnote \"Kinds\";\n"
        "proc tervo plotdata=pts dattrmap=dmap rattrmap=rmap;\n"
        "  by year;\n"
        "  openstreetmap;\n"
        "  scatter x=lon y=lat / group=grp attrid=cars name=\"cars\";\n"
        "  scatter x=lon y=lat / group=kind;\n"
        "  bubble x=lon y=lat size=t / colorresponse=t rattrid=temps name=\"temps\";\n"
        "  keylegend \"cars\";\n"
        "  gradlegend \"temps\";\n"
        "run;\n";
    // A failing step, then one that draws with colours of its own.
    const std::string b =
        "title;\n"
        "proc tervo plotdata=nosuch;\n"
        "  openstreetmap;\n"
        "  scatter x=lon y=lat;\n"
        "run;\n"
        "proc tervo plotdata=pts;\n"
        "  styleattrs datacolors=(red cx00ff00 \"lightblue\");\n"
        "  openstreetmap;\n"
        "  scatter x=lon y=lat / group=kind markerattrs=(color=notacolor);\n"
        "run;\n";
    auto run = [&](const std::string& program) {
        std::error_code ec;
        std::filesystem::remove_all(r.dir() + "/out", ec);
        ProgramOutcome o = r.run(program);
        RunOutput result{o.log, {}};
        for (int k = 1; std::filesystem::exists(o.out_dir + "/tervo-" + std::to_string(k) + ".tmpl"); ++k)
            result.templates.push_back(o.template_text(k));
        return result;
    };
    RunOutput a1 = run(a), b1 = run(b), a2 = run(a), b2 = run(b);
    ASSERT_EQ(a1.templates.size(), 1u) << a1.log;
    ASSERT_EQ(b1.templates.size(), 1u) << b1.log;
    EXPECT_NE(b1.log.find("ERROR"), std::string::npos) << b1.log;
    EXPECT_EQ(a2.log, a1.log);
    EXPECT_EQ(a2.templates, a1.templates);
    EXPECT_EQ(b2.log, b1.log);
    EXPECT_EQ(b2.templates, b1.templates);
}

// After a host that filled items in all its kernel objects, the next one's
// pages hold nothing.
TEST(HostReuse, TheNextHostsPagesAreNull) {
    ProgramRunner r;
    r.write("pts.csv", "lon,lat,kind\n1,2,a\n3,4,b\n");
    ProgramOutcome o = r.run(
        "proc tervo plotdata=pts;\n  openstreetmap;\n  scatter x=lon y=lat / group=kind markerattrs=(color=red);\nrun;\n");
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    mh::Host host;
    for (mh::Task* t : {&host.top_task(), &host.program_task(), &host.step_task()}) {
        ASSERT_EQ(t->item_pages.size(), 1u);
        EXPECT_TRUE(all_null(t->item_pages[0].data()));
    }
}

}  // namespace
