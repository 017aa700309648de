// Data libraries: members, sidecars, views, data-set options, table
// attributes and the ERROR lines of malformed input.
#include <charconv>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/host.h"
#include "core/options.h"
#include "data/csv_reader.h"
#include "data/data_test_support.h"
#include "program/program.h"

namespace {

// Copies exactly info.name.length bytes from the name's text, so the result never depends on what
// lies after the name; format_of below does the same for the format name.
std::string name_of(const VariableInfo& info) { return std::string(info.name.text, static_cast<size_t>(info.name.length)); }
std::string format_of(const VariableInfo& info) {
    return std::string(info.format.text, static_cast<size_t>(info.format.length));
}

// Gathers every path under dir, at any depth, into a sorted set. The malformed-input test compares
// this set before and after a failing open to show that the open added or removed no file.
std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir)) names.insert(e.path().string());
    return names;
}

// ------------------------------------------------------------------ members

TEST_F(DataTest, InfersTypesLengthsAndMissingValues) {
    // The quoted "South, far" keeps its comma as part of the value. The last row ends in a cell
    // holding one blank, so the column empty holds nothing but empty or blank cells.
    write("regions.csv",
          "name,pop,code,empty\n"
          "North,1.5,A1,\n"
          "\"South, far\",.,7,\n"
          "East,-2e3,, \n");
    auto* d = open("regions");
    ASSERT_NE(d, nullptr) << error();
    ASSERT_EQ(get_variable_count(d), 4);
    struct Want {
        const char* name;
        int32_t type, length;
    } want[] = {{"name", 2, 10}, {"pop", 1, 8}, {"code", 2, 2}, {"empty", 1, 8}};
    for (int k = 0; k < 4; ++k) {
        VariableInfo info{};
        // Variables are numbered from 1, so variable k + 1 is checked against want[k].
        ASSERT_EQ(get_variable_info(d, k + 1, &info), 0);
        EXPECT_EQ(name_of(info), want[k].name);
        EXPECT_EQ(info.type, want[k].type) << want[k].name;
        EXPECT_EQ(info.length, want[k].length) << want[k].name;
        EXPECT_EQ(info.label_length, 0);
        EXPECT_EQ(info.format.length, 0);
    }
    // Character values are padded with blanks to the column length: "7" becomes "7 " and the empty
    // code becomes two blanks. The numeric -2e3 reads back as -2000, and both "." and empty cells
    // read back as the missing ".".
    EXPECT_EQ(read_all(d), (Rows{{"North     ", "1.5", "A1", "."},
                                 {"South, far", ".", "7 ", "."},
                                 {"East      ", "-2000", "  ", "."}}));
}

// A cell's number is the double that from_chars makes of it, to the bit,
// whichever way it is read.
TEST(NumberCells, ReadAsFromCharsReadsThem) {
    // Compares by bit pattern instead of ==, so a sign of zero or a difference in the last bit of
    // rounding fails the check.
    auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    // from_chars takes no leading '+', so one sign is skipped and the value is negated afterwards.
    // "-0" then yields negative zero, which parse_number must match bit for bit. The text must not
    // be empty; only trimmed Number cases reach this.
    auto reference = [](const std::string& text) {
        double v = 0;
        size_t body = text[0] == '-' || text[0] == '+' ? 1 : 0;
        std::from_chars(text.data() + body, text.data() + text.size(), v);
        return text[0] == '-' ? -v : v;
    };
    struct Case {
        const char* text;
        mh::NumberText kind;
    };
    // "" and "." are Missing. Forms that from_chars would accept on its own, such as "inf" and the
    // hexadecimal "0x1", must be NotNumber here, as must a bare sign with a point, repeated points
    // or signs, a dangling exponent and an underscore.
    const Case cases[] = {
        {"0", mh::NumberText::Number},          {"-0", mh::NumberText::Number},
        {"1.", mh::NumberText::Number},         {".5", mh::NumberText::Number},
        {"+2.25", mh::NumberText::Number},      {"00012.50", mh::NumberText::Number},
        {"0.1", mh::NumberText::Number},        {"9007199254740992", mh::NumberText::Number},
        {"9007199254740993", mh::NumberText::Number},   // past 2^53: rounded as from_chars rounds it
        {"12345678901234567890", mh::NumberText::Number},
        {"0.0000000000000000000001", mh::NumberText::Number},    // 22 decimals
        {"0.00000000000000000000001", mh::NumberText::Number},   // 23
        {"1.5e3", mh::NumberText::Number},      {"2E-2", mh::NumberText::Number},
        {" 7 ", mh::NumberText::Number},        {"", mh::NumberText::Missing},
        {".", mh::NumberText::Missing},         {"-.", mh::NumberText::NotNumber},
        {"..5", mh::NumberText::NotNumber},     {"1.2.3", mh::NumberText::NotNumber},
        {"1e", mh::NumberText::NotNumber},      {"0x1", mh::NumberText::NotNumber},
        {"inf", mh::NumberText::NotNumber},     {"1_0", mh::NumberText::NotNumber},
        {"--1", mh::NumberText::NotNumber},
    };
    for (const Case& c : cases) {
        // The starting value of -99 is never compared, because v is checked only when the kind is
        // Number.
        double v = -99;
        EXPECT_EQ(mh::parse_number(c.text, v), c.kind) << c.text;
        // Blanks are trimmed from both ends before the reference is built: " 7 " is a Number to
        // parse_number, but from_chars would stop at the leading blank.
        std::string t = c.text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        if (c.kind == mh::NumberText::Number) {
            EXPECT_EQ(bits(v), bits(reference(t))) << c.text;
        }
    }
    // Decimals of every length up to 20 digits, the point anywhere.
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    // 200000 random decimal texts, each expected to parse as a Number that equals the reference
    // bit for bit.
    for (int i = 0; i < 200000; ++i) {
        // A xorshift step with shifts of 13, 7 and 17 advances the seed, so every run draws the
        // same texts.
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        // A 64-bit value has at most 20 decimal digits, so the substring has 1 to 20 digits. For
        // example, seed % 20 = 4 keeps the first 5 digits.
        std::string digits = std::to_string(seed).substr(0, 1 + seed % 20);
        // The point may fall before the first digit or after the last. With digits "12345", point
        // 0 gives ".12345" and point 5 gives "12345.". Both forms appear among the fixed cases as
        // ".5" and "1.".
        size_t point = (seed >> 20) % (digits.size() + 1);
        // Higher bits of the same seed choose the sign: roughly one text in three gets a minus.
        std::string text = (seed >> 40) % 3 == 0 ? "-" : "";
        text += digits.substr(0, point) + "." + digits.substr(point);
        double v = 0;
        // ASSERT stops the loop at the first mismatch instead of reporting thousands of failures.
        ASSERT_EQ(mh::parse_number(text, v), mh::NumberText::Number) << text;
        ASSERT_EQ(bits(v), bits(reference(text))) << text;
    }
}

TEST_F(DataTest, ReadsQuotingLineEndsAndByteOrderMark) {
    // The input opens with a byte-order mark and uses CRLF line ends. It holds a quoted value with
    // doubled quotes, a quoted value spanning a newline, an empty CRLF line and a row whose second
    // value is empty.
    write("q.csv",
          "\xEF\xBB\xBF"
          "a,b\r\n"
          "\"say \"\"hi\"\"\",\"two\nlines\"\r\n"
          "\r\n"
          "x,\n");
    auto* d = open("q");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(var(d, "a"), 1);   // the mark is not part of the first name
    // The empty line yields no row. Column a is 8 bytes long because `say "hi"` has 8 bytes, and b
    // is 9 bytes long because the embedded newline counts as one byte. So "x" is padded to 8 and
    // the empty b becomes 9 blanks.
    EXPECT_EQ(read_all(d), (Rows{{"say \"hi\"", "two\nlines"}, {"x       ", "         "}}));
}

// Unquoted values of every length end at their comma or line end wherever
// it falls, with multi-byte characters and a lone carriage return inside.
TEST_F(DataTest, UnquotedValuesOfEveryLengthEndWhereTheyEnd) {
    std::string csv = "a,b\n";
    std::vector<std::string> values;
    // Row n holds the first n letters. When n is a multiple of 3, a two-byte sequence is inserted
    // at n % 5, or at 0 when that is not below n. When n % 7 == 6, a lone CR goes in at n / 2.
    // Line ends alternate between LF and CRLF. For n = 6, the CR lands at byte 3, just after the
    // inserted pair.
    for (int n = 0; n < 26; ++n) {
        std::string a = std::string("abcdefghijklmnopqrstuvwxyz").substr(0, static_cast<size_t>(n));
        if (n % 3 == 0) a.insert(static_cast<size_t>(n % 5 < n ? n % 5 : 0), "\xC3\xA9");
        if (n % 7 == 6) a.insert(static_cast<size_t>(n / 2), "\r");
        values.push_back(a);
        csv += a + "," + std::to_string(n) + (n % 2 ? "\r\n" : "\n");
    }
    write("lengths.csv", csv);
    auto* d = open("lengths");
    ASSERT_NE(d, nullptr) << error();
    size_t longest = 0;
    // The length is counted in bytes. Row 24 has 24 letters plus the 2-byte insert, so longest is
    // 26, which beats the 25 letters of row 25.
    for (const std::string& v : values) longest = std::max(longest, v.size());
    Rows want;
    for (size_t n = 0; n < values.size(); ++n)
        want.push_back({values[n] + std::string(longest - values[n].size(), ' '), std::to_string(n)});
    EXPECT_EQ(read_all(d), want);
}

TEST_F(DataTest, AColumnIsCharacterFromItsFirstText) {
    // Column late ends with `x "y"`, which is no number, so the whole column is character, earlier
    // rows included. Its rows are padded to 5 bytes, the length of `x "y"`. Column n stays
    // numeric, so 2.50 reads back as 2.5.
    write("late.csv", "late,n\n1,1\n\"2\",2.50\n\"x \"\"y\"\"\",3\n");
    auto* d = open("late");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(read_all(d), (Rows{{"1    ", "1"}, {"2    ", "2.5"}, {"x \"y\"", "3"}}));
    // Declared character, a column of numbers keeps its texts.
    write("late.vars.csv", "name,type\nn,character\n");
    d = open("late");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(read_all(d), (Rows{{"1    ", "1   "}, {"2    ", "2.50"}, {"x \"y\"", "3   "}}));
    // Columns that stop being numbers in the same row keep every earlier text.
    write("turns.csv", "a,b,c\n1,x,5\n2,y,6.0\nz,w,q\n");
    d = open("turns");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(read_all(d), (Rows{{"1", "x", "5  "}, {"2", "y", "6.0"}, {"z", "w", "q  "}}));
}

// A file without even a header opens with zero variables, and the has-variables, stored-count and
// record-length attributes are all 0.
TEST_F(DataTest, EmptyFileHasNoVariables) {
    write("none.csv", "");
    auto* d = open("none");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(get_variable_count(d), 0);
    EXPECT_EQ(attr(d, TABLE_HAS_VARIABLES), 0);
    EXPECT_EQ(attr(d, TABLE_STORED_COUNT), 0);
    EXPECT_EQ(attr(d, TABLE_RECORD_LENGTH), 0);
}

TEST_F(DataTest, SidecarFixesTypesLengthsLabelsAndFormats) {
    // The data row "004" must keep its leading zeros, which only a character declaration allows.
    write("c.csv", "id,pop,area\n004,1234.5,2.5\n010,.,-0.75\n");
    // The sidecar names "ID" where the header says "id", so it matches without regard to case. The
    // empty type and length cells for pop leave the inferred numeric type and length. The quoted
    // label keeps its comma.
    write("c.vars.csv",
          "name,type,length,label,format\n"
          "ID,character,5,Region id,$char5.\n"
          "pop,,,\"Population, 2020\",comma10.2\n"
          "area,numeric,4,,8.1\n");
    auto* d = open("c");
    ASSERT_NE(d, nullptr) << error();
    VariableInfo id{}, pop{}, area{};
    ASSERT_EQ(get_variable_info(d, 1, &id), 0);
    ASSERT_EQ(get_variable_info(d, 2, &pop), 0);
    ASSERT_EQ(get_variable_info(d, 3, &area), 0);
    EXPECT_EQ(id.type, VARIABLE_CHARACTER);
    EXPECT_EQ(id.length, 5);
    EXPECT_EQ(std::string(id.label, static_cast<size_t>(id.label_length)), "Region id");
    // A format text splits into an upper-cased name and a width, and decimals after the point:
    // "$char5." gives $CHAR with width 5, and "comma10.2" gives COMMA, 10 and 2.
    EXPECT_EQ(format_of(id), "$CHAR");
    EXPECT_EQ(id.format_width, 5);
    EXPECT_EQ(std::string(pop.label, static_cast<size_t>(pop.label_length)), "Population, 2020");
    EXPECT_EQ(pop.type, VARIABLE_NUMERIC);
    EXPECT_EQ(format_of(pop), "COMMA");
    EXPECT_EQ(pop.format_width, 10);
    EXPECT_EQ(pop.format_decimals, 2);
    EXPECT_EQ(area.length, 4);
    // A format text without a name, "8.1", is reported as F with width 8 and 1 decimal.
    EXPECT_EQ(format_of(area), "F");
    EXPECT_EQ(area.format_width, 8);
    EXPECT_EQ(area.format_decimals, 1);
    // The record length is the sum of the lengths: id 5, pop with its default 8, and area 4, so
    // 17.
    EXPECT_EQ(attr(d, TABLE_RECORD_LENGTH), 5 + 8 + 4);
    EXPECT_EQ(read_all(d), (Rows{{"004  ", "1234.5", "2.5"}, {"010  ", ".", "-0.75"}}));
}

// A declared length holds every value, or the data set does not open (see
// the malformed input below); blanks after a value are padding.
TEST_F(DataTest, SidecarCharacterLengthHoldsTheValues) {
    // Column s holds "abc", a two-byte character, and a quoted "ab" followed by five blanks. That
    // last value fits length 3 only because its trailing blanks are dropped as padding.
    write("t.csv", "s,n\nabc,1\n\xC3\xA9,2\n\"ab     \",3\n");
    // The length cell holds a character column to 3 bytes, and "char" is accepted as a spelling of
    // the character type, just as "character" was earlier. Each digit of n fits a length of 1.
    write("t.vars.csv", "name,type,length\ns,,3\nn,char,1\n");
    auto* d = open("t");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(read_all(d), (Rows{{"abc", "1"}, {"\xC3\xA9 ", "2"}, {"ab ", "3"}}));
}

// A stored data set may name formats this host lacks: it is opened with a
// WARNING per format, the variables keep name, width and decimals, and
// find_format fails for them.
TEST_F(DataTest, SidecarFormatsThatAreNotKnownAreKeptWithAWarning) {
    write("f.csv", "when,code,pop\n21000,ab,5\n");
    write("f.vars.csv",
          "name,format\n"
          "when,tally8.\n"
          "code,$mark4.\n"
          "pop,mine10.3\n");
    write("v.view", "from f\nwhere pop > 1\n");
    auto* d = open("f");
    ASSERT_NE(d, nullptr) << error();
    struct {
        int number;
        const char* format;
        int32_t width, decimals;
    } expected[] = {{1, "TALLY", 8, 0}, {2, "$MARK", 4, 0}, {3, "MINE", 10, 3}};
    for (auto& e : expected) {
        VariableInfo info{};
        ASSERT_EQ(get_variable_info(d, e.number, &info), 0);
        EXPECT_EQ(format_of(info), e.format);
        EXPECT_EQ(info.format_width, e.width) << e.format;
        EXPECT_EQ(info.format_decimals, e.decimals) << e.format;
        FormatInfo found{};
        int32_t id = -1;
        // Lookup of each unknown name must fail and set the id to 0, so no format of another name
        // is silently used in its place.
        EXPECT_NE(find_format(nullptr, info.format.text, info.format.length, FORMAT_KIND_OUTPUT, &found, &id), 0);
        EXPECT_EQ(id, 0) << e.format;
        std::string line = "WARNING: " + path("f.vars.csv") + ", line " + std::to_string(e.number + 1) +
                           ", column " + std::to_string(e.number == 3 ? 5 : 6) +
                           ": the format " + e.format;
        EXPECT_NE(log().find(line), std::string::npos) << line << "\n" << log();
    }
    EXPECT_EQ(read_all(d), (Rows{{"21000", "ab", "5"}}));
    // Every opening warns, through a view too.
    size_t before = log().size();
    ASSERT_NE(open("v"), nullptr) << error();
    // Opening through the view words the warning differently, naming both the format and its
    // variable.
    EXPECT_NE(log().find("the format TALLY of when is not known", before), std::string::npos) << log();
}

// ------------------------------------------------------------------ names

TEST_F(DataTest, VariablesAreFoundWithoutRegardToCase) {
    write("v.csv", "Long,lat,My_Id\n1,2,3\n");
    auto* d = open("v");
    ASSERT_NE(d, nullptr) << error();
    struct {
        const char* name;
        int number;
    } cases[] = {{"LONG", 1}, {"long", 1}, {"Lat", 2}, {"my_id", 3}, {"MY_ID   ", 3}, {"X", 0}, {"", 0}};
    for (auto& c : cases) EXPECT_EQ(var(d, c.name), c.number) << c.name;
    int32_t n = 99;
    // The length argument bounds the name. A failed search still writes 0 to the output number,
    // overwriting the 99.
    EXPECT_NE(find_variable(d, "x", 1, &n, 0), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(find_variable(d, "lat", -1, &n, 0), 0);   // NUL-terminated
    EXPECT_EQ(n, 2);
    VariableInfo info{};
    ASSERT_EQ(get_variable_info(d, 1, &info), 0);
    EXPECT_EQ(name_of(info), "Long");   // the name as stored
    // Numbers outside 1 to the variable count give a negative result.
    EXPECT_LT(get_variable_info(d, 4, &info), 0);
    EXPECT_LT(get_variable_info(d, 0, &info), 0);
}

TEST_F(DataTest, MembersAndLibrariesAreFoundWithoutRegardToCase) {
    write("Regions.csv", "a\n1\n");
    write("maps/World.csv", "b\n2\n3\n");
    std::string err;
    // The library is assigned as "Maps" and opened below as "MAPS". The member file "World.csv" is
    // opened as "world".
    ASSERT_TRUE(mh::assign_library(host(), "Maps", path("maps"), err)) << err;
    auto* d = open("REGIONS");
    ASSERT_NE(d, nullptr) << error();
    auto* w = open("world", "", "MAPS");
    ASSERT_NE(w, nullptr) << error();
    TableDescriptor desc{};
    ASSERT_EQ(get_table_attribute(w, TABLE_DESCRIPTOR, &desc), 0);
    // The library field is a fixed 8 bytes, blank-padded, and holds the name upper-cased.
    EXPECT_EQ(std::string(desc.library, 8), "MAPS    ");
    EXPECT_EQ(std::string(desc.member, static_cast<size_t>(desc.member_length)), "WORLD");
}

TEST_F(DataTest, LibrariesFromTheCommandLineAndTheLibraryStatement) {
    write("one/a.csv", "x\n1\n");
    write("two/b.csv", "y\n2\n");
    mh::HostSettings settings;
    // The first library is assigned in lower case and used below as "FIRST".
    settings.libraries.push_back({"first", path("one")});
    settings.libraries.push_back({"WORK", path("two")});
    start(settings);
    mh::set_program_folder(host(), dir_);
    EXPECT_NE(open("a", "", "FIRST"), nullptr) << error();
    EXPECT_NE(open("b"), nullptr) << error();   // --lib WORK=DIR replaces the program's folder

    const mh::HostStatementHandler* library = mh::find_host_statement("LIBRARY");
    ASSERT_NE(library, nullptr);
    mh::Program program;
    program.folder = dir_;
    mh::StatementContext ctx{host(), program, nullptr};
    std::string err;
    EXPECT_TRUE((*library)(ctx, mh::Statement{"library second \"two\"", 3, 3}, err)) << err;
    EXPECT_NE(open("B", "", "second"), nullptr) << error();   // relative to the program's folder

    struct {
        const char* text;
        const char* says;
    } bad[] = {
        {"library toolongname \"two\"", "is not a library name"},
        {"library x \"no-such-folder\"", "does not exist"},
        {"library x", "takes the form"},
    };
    for (auto& b : bad) {
        err.clear();
        EXPECT_FALSE((*library)(ctx, mh::Statement{b.text, 4, 4}, err)) << b.text;
        EXPECT_NE(err.find(b.says), std::string::npos) << err;
        EXPECT_NE(err.find("(line 4)"), std::string::npos) << err;
    }
    // Opening through a library that was never assigned fails with an ERROR that upper-cases the
    // library name.
    EXPECT_EQ(open("a", "", "nolib"), nullptr);
    EXPECT_NE(error().find("The library NOLIB is not assigned"), std::string::npos) << error();
}

TEST_F(DataTest, QuotedNamesAreFilePaths) {
    write("sub/pts.csv", "x,y\n1,2\n");
    write("sub/pts.vars.csv", "name,label\nx,Longitude\n");
    std::string err;
    // The sidecar beside the file is found by the file's stem, so x gets the 9-byte label
    // "Longitude".
    auto* d = mh::open_dataset_path(host(), "sub/pts.csv", "", err);
    ASSERT_NE(d, nullptr) << err;
    VariableInfo info{};
    ASSERT_EQ(get_variable_info(d, 1, &info), 0);
    EXPECT_EQ(info.label_length, 9);
    TableDescriptor desc{};
    ASSERT_EQ(get_table_attribute(d, TABLE_DESCRIPTOR, &desc), 0);
    // The member name is the file's stem, upper-cased.
    EXPECT_EQ(std::string(desc.member, static_cast<size_t>(desc.member_length)), "PTS");
    // A folder given as the path fails with "cannot be read".
    EXPECT_EQ(mh::open_dataset_path(host(), "sub", "", err), nullptr);
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
}

// ------------------------------------------------------------------ attributes

TEST_F(DataTest, TableAttributesOfAMember) {
    write("regions.csv", "name,pop\nNorth,3\nSouth,4\nEast,5\n");
    auto* d = open("regions");
    ASSERT_NE(d, nullptr) << error();
    TableDescriptor desc;
    // Filling with 0x55 first means any field the call left unwritten would show up in the
    // comparisons below. The 32-byte comparison also proves the member name is blank-padded over
    // the whole field.
    std::memset(&desc, 0x55, sizeof desc);
    ASSERT_EQ(get_table_attribute(d, TABLE_DESCRIPTOR, &desc), 0);
    EXPECT_EQ(std::string(desc.library, 8), "WORK    ");
    EXPECT_EQ(desc.member_length, 7);
    EXPECT_EQ(std::string(desc.member, 32), "REGIONS" + std::string(25, ' '));
    EXPECT_EQ(std::string(desc.member_type, 8), "DATA    ");
    EXPECT_EQ(desc.observation_count, 3);
    struct {
        int32_t code;
        int64_t value;
    } want[] = {{TABLE_STORED_COUNT, 3}, {TABLE_RECORD_LENGTH, 13}, {TABLE_FILTERED_COUNT, 3},
                {TABLE_COUNT_EXACT, 1},  {TABLE_WHERE_ACTIVE, 0},   {TABLE_OBS_CAP, -1},
                {TABLE_HAS_VARIABLES, 1}, {TABLE_IS_VIEW, 0}};
    for (auto& w : want) EXPECT_EQ(attr(d, w.code), w.value) << "attribute " << w.code;
    // The handle points at a DataSetRecord. The generic-read flag is set for members and clear for
    // views, as checked in the views test.
    EXPECT_NE(static_cast<DataSetRecord*>(static_cast<void*>(d))->flags & DATASET_GENERIC_READ, 0u);

    int64_t v = 0;
    // An attribute code with no meaning fails and logs an ERROR that names the code.
    EXPECT_LT(get_table_attribute(d, 7, &v), 0);
    EXPECT_NE(log().find("ERROR: Table attribute 7 is not offered"), std::string::npos);
    EXPECT_LT(get_table_attribute(nullptr, TABLE_STORED_COUNT, &v), 0);
    int dummy = 0;
    // A pointer to something that is not a data set must be rejected rather than read as one.
    EXPECT_LT(get_table_attribute(&dummy, TABLE_STORED_COUNT, &v), 0);   // not a data set
}

TEST_F(DataTest, WhereAndObsOptionsShowInTheAttributes) {
    // The pop values are 3, 40, 5 and 60, so pop > 4 keeps three rows and pop < 10 keeps two.
    write("p.csv", "name,pop\nNorth,3\nSouth,40\nEast,5\nWest,60\n");
    struct Case {
        const char* options;
        int64_t filtered, where_active, cap;
        size_t rows_read;
    } cases[] = {
        {"", 4, 0, -1, 4},
        {"where=(pop > 4)", 3, 1, -1, 3},
        {"obs=2", 4, 0, 2, 2},
        {"OBS=0", 4, 0, 0, 0},
        {"where=(name = 'East' or name = \"West\") obs=5", 2, 1, 5, 2},
        {"  obs=1   where=( not (pop < 10) )", 2, 1, 1, 1},
        {"where=('pop'n > 4 and \"NAME\"N ne 'West')", 2, 1, -1, 2},
    };
    for (const Case& c : cases) {
        auto* d = open("p", c.options);
        ASSERT_NE(d, nullptr) << c.options << ": " << error();
        EXPECT_EQ(attr(d, TABLE_FILTERED_COUNT), c.filtered) << c.options;
        EXPECT_EQ(attr(d, TABLE_WHERE_ACTIVE), c.where_active) << c.options;
        EXPECT_EQ(attr(d, TABLE_OBS_CAP), c.cap) << c.options;
        EXPECT_EQ(attr(d, TABLE_STORED_COUNT), 4) << c.options;
        EXPECT_EQ(read_all(d).size(), c.rows_read) << c.options;
    }
}

TEST_F(DataTest, BadDataSetOptionsAreErrors) {
    write("p.csv", "name,pop\nNorth,3\n");
    struct {
        const char* options;
        const char* says;
    } cases[] = {
        {"firstobs=2", "FIRSTOBS= of WORK.P is not known"},
        {"where=pop > 1", "takes its condition in parentheses"},
        {"where=(pop > 1", "no closing"},
        {"where=(size > 1)", "no variable \"size\""},
        {"where=(pop = 'x')", "pop is numeric"},
        {"where=(name > 1)", "name is character"},
        {"where=(pop >)", "a number or a quoted text"},
        {"where=()", "empty"},
        {"where=('my pop'n > 1)", "the variable name \"my pop\" breaks the naming rule"},
        {"where=(''n > 1)", "a name literal needs a name"},
        {"where=('pop' n > 1)", "a variable name must begin each comparison"},
        {"obs=-1", "whole number"},
        {"obs=two", "whole number"},
        {"obs", "not understood"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(open("p", c.options), nullptr) << c.options;
        // The message must begin with "ERROR: ", and each case must also name its own fault.
        EXPECT_EQ(error().rfind("ERROR: ", 0), 0u) << error();
        EXPECT_NE(error().find(c.says), std::string::npos) << c.options << ": " << error();
    }
}

// Under namemode=ANY a condition names any column with a name literal,
// even one that spells a word of the condition.
TEST_F(DataTest, WhereTakesNameLiteralsUnderAnyNames) {
    // NAMEMODE stays ANY for the rest of this test, allowing a column named with a blank and a
    // column named "and".
    host().service<mh::Options>().set("NAMEMODE", "ANY");
    write("p.csv", "my region,and,pop\na,x,3\nb,y,40\nc,x,5\n");
    struct Case {
        const char* options;
        size_t rows_read;
    } cases[] = {
        {"where=('my region'n ne 'b')", 2},
        {"where=('and'n = 'x' and pop > 4)", 1},
        {"where=('MY REGION'n = 'c' or not ('and'n = 'x'))", 2},
    };
    for (const Case& c : cases) {
        auto* d = open("p", c.options);
        ASSERT_NE(d, nullptr) << c.options << ": " << error();
        EXPECT_EQ(read_all(d).size(), c.rows_read) << c.options;
    }
    // A name literal must match the whole name: "my regio" does not find "my region".
    EXPECT_EQ(open("p", "where=('my regio'n = 'a')"), nullptr);
    EXPECT_NE(error().find("no variable \"my regio\""), std::string::npos) << error();
}

TEST_F(DataTest, ViewsReadAnotherMember) {
    write("base.csv", "name,pop\nNorth,3\nSouth,40\nEast,5\n");
    // The trailing ";" is accepted. Rows with pop >= 5 are South and East.
    write("big.view", "from base where pop >= 5;\n");
    // Here a view reads another view through a library-qualified name, its keywords are
    // upper-case, its condition runs onto a second line, and "^=" keeps every row whose name is
    // not East.
    write("bigger.view", "FROM work.big\n  WHERE name ^= 'East'");
    write("all.view", "from base");
    write("marked.view", "\xEF\xBB\xBF" "from base where pop >= 5;\n");   // saved with a byte-order mark
    struct Case {
        const char* member;
        const char* options;
        int64_t filtered;
        Rows rows;
    } cases[] = {
        {"big", "", 2, {{"South", "40"}, {"East ", "5"}}},
        {"bigger", "", 1, {{"South", "40"}}},
        {"all", "where=(pop < 4)", 1, {{"North", "3"}}},
        {"marked", "", 2, {{"South", "40"}, {"East ", "5"}}},
    };
    for (const Case& c : cases) {
        auto* d = open(c.member, c.options);
        ASSERT_NE(d, nullptr) << c.member << ": " << error();
        EXPECT_EQ(attr(d, TABLE_IS_VIEW), 1);
        EXPECT_EQ(attr(d, TABLE_COUNT_EXACT), 0);
        // A view reports no stored count (-1) and an inexact count, yet still gives the filtered
        // count.
        EXPECT_EQ(attr(d, TABLE_STORED_COUNT), -1);
        EXPECT_EQ(attr(d, TABLE_FILTERED_COUNT), c.filtered) << c.member;
        // Views never carry the generic-read flag that members carry.
        EXPECT_EQ(static_cast<DataSetRecord*>(static_cast<void*>(d))->flags & DATASET_GENERIC_READ, 0u);
        TableDescriptor desc{};
        ASSERT_EQ(get_table_attribute(d, TABLE_DESCRIPTOR, &desc), 0);
        EXPECT_EQ(std::string(desc.member_type, 8), "VIEW    ");
        EXPECT_EQ(desc.observation_count, -1);
        // "East " is padded to 5 bytes, the length of name in base, so a view keeps its source's
        // lengths.
        EXPECT_EQ(read_all(d), c.rows) << c.member;
    }
}

// ------------------------------------------------------------------ malformed input

TEST_F(DataTest, MalformedInputIsAnErrorWithFileLineAndColumn) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string member;
        std::string file;   // the file the ERROR line names
        int line, column;
        const char* says;
    } cases[] = {
        {"ragged row, too many", {{"m.csv", "a,b\n1,2\n3,4,5\n"}}, "m", "m.csv", 3, 5, "has 3 values"},
        {"ragged row, too few", {{"m.csv", "a,b\n1,2\n3\n"}}, "m", "m.csv", 3, 2, "has 1 values"},
        {"unterminated quote", {{"m.csv", "a,b\n1,\"xy\n2,3\n"}}, "m", "m.csv", 2, 3, "no closing quote"},
        {"quote inside a value", {{"m.csv", "a\nx\"y\n"}}, "m", "m.csv", 2, 2, "only at the start"},
        {"text after a closing quote", {{"m.csv", "a,b\n\"x\"y,1\n"}}, "m", "m.csv", 2, 4, "must follow the closing"},
        {"header without a name", {{"m.csv", "a,,c\n1,2,3\n"}}, "m", "m.csv", 1, 3, "has no variable name"},
        {"header name twice", {{"m.csv", "a,A\n1,2\n"}}, "m", "m.csv", 1, 3, "used twice"},
        {"NUL byte", {{"m.csv", std::string("a\n1\n2\0\n", 7)}}, "m", "m.csv", 3, 2, "NUL byte"},
        // A fault of the bytes anywhere comes before any other fault.
        {"ragged row, then not UTF-8", {{"m.csv", "a,b\n1,2,3\n4,\xFF\n"}}, "m", "m.csv", 3, 3, "not UTF-8"},
        {"quote inside a value, then a NUL byte", {{"m.csv", std::string("a\nx\"y\n\0\n", 8)}}, "m", "m.csv", 3,
         1, "NUL byte"},
        {"header name twice, then not UTF-8", {{"m.csv", "a,A\n\"\xC3(\"\n"}}, "m", "m.csv", 2, 2, "not UTF-8"},
        {"not UTF-8", {{"m.csv", "a\nb\xFF\n"}}, "m", "m.csv", 2, 2, "not UTF-8"},
        {"not UTF-8 inside a long value", {{"m.csv", "a,b\nabcdefghij\xFFklmnopq,1\n"}}, "m", "m.csv", 2, 11,
         "not UTF-8"},
        // Byte sequences of the UTF-8 pattern that are no characters: a
        // surrogate, an overlong "/", a code point past U+10FFFF.
        {"encoded surrogate", {{"m.csv", "a\nx\xED\xA0\x80\n"}}, "m", "m.csv", 2, 2, "not UTF-8"},
        {"overlong form in a quoted value", {{"m.csv", "a\n\"\xE0\x80\xAF\"\n"}}, "m", "m.csv", 2, 2, "not UTF-8"},
        {"past U+10FFFF", {{"m.csv", "a\n\xF4\x90\x80\x80\n"}}, "m", "m.csv", 2, 1, "not UTF-8"},
        {"NUL byte inside a long value", {{"m.csv", std::string("a\nabcdefgh\0ijklmnop\n", 20)}}, "m", "m.csv", 2, 9,
         "NUL byte"},
        {"sidecar names an unknown variable",
         {{"m.csv", "a,b\n1,2\n"}, {"m.vars.csv", "name,type\nb,numeric\nnope,numeric\n"}},
         "m", "m.vars.csv", 3, 1, "no variable \"nope\""},
        {"sidecar names an unknown variable, member has a ragged row",
         {{"m.csv", "a,b\n1,2,3\n"}, {"m.vars.csv", "name\nnope\n"}}, "m", "m.csv", 2, 5, "has 3 values"},
        {"sidecar names an unknown type",
         {{"m.csv", "a,b\n1,2\n"}, {"m.vars.csv", "name,type\na,date\n"}}, "m", "m.vars.csv", 2, 3,
         "type \"date\" is not known"},
        {"sidecar names an unknown column", {{"m.csv", "a\n1\n"}, {"m.vars.csv", "name,kind\na,x\n"}}, "m",
         "m.vars.csv", 1, 6, "column \"kind\" is not known"},
        {"sidecar length out of range", {{"m.csv", "a\n1\n"}, {"m.vars.csv", "name,length\na,9\n"}}, "m",
         "m.vars.csv", 2, 3, "from 2 to 8"},
        {"sidecar format of the wrong type", {{"m.csv", "a\n1\n"}, {"m.vars.csv", "name,format\na,$10.\n"}}, "m",
         "m.vars.csv", 2, 3, "for character values"},
        {"sidecar format text", {{"m.csv", "a\n1\n"}, {"m.vars.csv", "name,format\na,comma10\n"}}, "m",
         "m.vars.csv", 2, 3, "not a format text"},
        {"sidecar format name too long",
         {{"m.csv", "a\n1\n"}, {"m.vars.csv", "name,format\na,abcdefghijabcdefghijabcdefghijabc9.\n"}}, "m",
         "m.vars.csv", 2, 3, "not a format text"},
        {"sidecar format not known, of the wrong type",
         {{"m.csv", "a\n1\n"}, {"m.vars.csv", "name,format\na,$mark4.\n"}}, "m", "m.vars.csv", 2, 3,
         "for character values"},
        {"sidecar format too wide", {{"m.csv", "a\n1\n"}, {"m.vars.csv", "name,format\na,best40.\n"}}, "m",
         "m.vars.csv", 2, 3, "width outside 1 to 32"},
        // A value the declared length cannot hold is never cut: groups and
        // conditions would find other values than the file holds.
        {"value longer than its declared length",
         {{"m.csv", "id,country\n1,L\n2,Latvia\n3,Lithuania\n"}, {"m.vars.csv", "name,type,length\ncountry,char,1\n"}},
         "m", "m.csv", 3, 3, "is 6 bytes long, but m.vars.csv declares country with length 1. Shorten the value, or "
         "declare a length of at least 9."},
        {"number declared character and too long",
         {{"m.csv", "a,b\n1,x\n123,y\n"}, {"m.vars.csv", "name,type,length\na,char,2\n"}}, "m", "m.csv", 3, 1,
         "is 3 bytes long"},
        {"value that is longer in bytes than in characters",
         {{"m.csv", "s\nab\n\xC3\xA9\xC3\xA9\n"}, {"m.vars.csv", "name,length\ns,3\n"}}, "m", "m.csv", 3, 1,
         "is 4 bytes long"},
        {"numeric by sidecar, text in the member",
         {{"m.csv", "a,b\n1,x\n2,3\n4,y\n"}, {"m.vars.csv", "name,type\nb,num\n"}}, "m", "m.csv", 2, 3,
         "not a number"},
        {"view of a missing member", {{"v.view", "from nothere\n"}}, "v", "v.view", 1, 6, "cannot be opened"},
        // A byte-order mark is no part of the first line's columns, for
        // each reader that counts them.
        {"view with a mark, of a missing member", {{"v.view", "\xEF\xBB\xBF" "from nothere\n"}}, "v", "v.view", 1,
         6, "cannot be opened"},
        {"member with a mark, then not UTF-8", {{"m.csv", "\xEF\xBB\xBF" "a\xFF\n1\n"}}, "m", "m.csv", 1, 2,
         "not UTF-8"},
        {"member with a mark, header without a name", {{"m.csv", "\xEF\xBB\xBF" "a,,c\n1,2,3\n"}}, "m", "m.csv", 1, 3,
         "has no variable name"},
        {"view with a bad condition", {{"b.csv", "x\n1\n"}, {"v.view", "from b\nwhere y > 1\n"}}, "v", "v.view", 2,
         7, "no variable \"y\""},
        {"view that is not a view", {{"v.view", "select * from b\n"}}, "v", "v.view", 1, 1, "begins with"},
        {"views in a loop", {{"v.view", "from w\n"}, {"w.view", "from v\n"}}, "v", "", 1, 6, "loop"},
        {"malformed member under a view", {{"b.csv", "x\n\"1\n"}, {"v.view", "from b\n"}}, "v", "b.csv", 2, 1,
         "no closing quote"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder, so no file from an earlier case can change its
        // outcome.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        for (auto& [name, text] : c.files) write(name, text);
        auto before = listing(dir_);
        EXPECT_EQ(open(c.member), nullptr) << c.what;
        std::string where = ", line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ";
        EXPECT_EQ(error().rfind("ERROR: ", 0), 0u) << c.what << ": " << error();
        // When a file is named, its path must come directly before the line and column. Otherwise
        // only the line and column are searched for.
        if (!c.file.empty()) EXPECT_NE(error().find(path(c.file) + where), std::string::npos) << c.what << ": " << error();
        else EXPECT_NE(error().find(where), std::string::npos) << c.what << ": " << error();
        EXPECT_NE(error().find(c.says), std::string::npos) << c.what << ": " << error();
        // A failing open must leave the folder exactly as it was, with no file created or removed.
        EXPECT_EQ(listing(dir_), before) << c.what;
    }
}

TEST_F(DataTest, ValuesTooLongForAnyVariableSayHowLong) {
    // Both values of b exceed 32767 bytes, and the message must report the longest, 40000, not the
    // first that is too long, 32768.
    write("m.csv", "a,b\nx," + std::string(32768, 'y') + "\nz," + std::string(40000, 'y') + "\n");
    EXPECT_EQ(open("m"), nullptr);
    EXPECT_NE(error().find("the values of b are longer than 32767 bytes: the longest has 40000. Shorten them"),
              std::string::npos)
        << error();
}

TEST_F(DataTest, MissingAndAmbiguousMembers) {
    write("both.csv", "a\n1\n");
    // A member with both a data file and a view of the same name cannot be opened.
    write("both.view", "from x\n");
    struct {
        const char* member;
        const char* says;
    } cases[] = {
        {"nothere", "WORK.NOTHERE does not exist"},
        {"both", "is both"},
        {"1bad", "is not a member name"},
        {"a23456789012345678901234567890123", "is not a member name"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(open(c.member), nullptr) << c.member;
        EXPECT_NE(error().find(c.says), std::string::npos) << error();
    }
}

// ------------------------------------------------------------------ life

TEST_F(DataTest, DataSetsCloseWhenTheStepEnds) {
    write("m.csv", "a\n1\n");
    auto* d = open("m");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(attr(d, TABLE_STORED_COUNT), 1);
    // Ending the step closes its data sets, so the old handle must fail on use. A new step is
    // begun before opening again.
    host().end_step();
    int64_t v = 0;
    EXPECT_LT(get_table_attribute(d, TABLE_STORED_COUNT, &v), 0);   // a stale handle fails, no crash
    host().begin_step();
    auto* again = open("m");
    ASSERT_NE(again, nullptr);
    // An explicitly closed handle also fails afterwards, with a negative result.
    mh::close_dataset(host(), again);
    EXPECT_LT(get_variable_count(again), 0);
}

// ------------------------------------------------------------------ BY statement

TEST_F(DataTest, ByStatementNamesTheStepsByVariables) {
    const mh::HostStatementHandler* by = mh::find_host_statement("BY");
    ASSERT_NE(by, nullptr);
    mh::Program program;
    mh::Step step;
    mh::StatementContext ctx{host(), program, &step};
    std::string err;
    // The names keep the case they were written in. by_variables reads them only through
    // StepInput's step pointer, which is set next.
    ASSERT_TRUE((*by)(ctx, mh::Statement{"by year Region", 2, 2}, err)) << err;
    host().service<mh::StepInput>().step = &step;
    EXPECT_EQ(mh::by_variables(host()), (std::vector<std::string>{"year", "Region"}));
    // A second BY for the same step is refused.
    EXPECT_FALSE((*by)(ctx, mh::Statement{"by other", 3, 3}, err));
    EXPECT_NE(err.find("one BY statement"), std::string::npos) << err;
    // Ending the step clears its BY variables. The step pointer is reset afterwards so later
    // checks do not see this local step.
    host().end_step();   // BY belongs to the step that ran
    EXPECT_TRUE(mh::by_variables(host()).empty());
    host().service<mh::StepInput>().step = nullptr;

    struct {
        mh::Step* step;
        const char* text;
        const char* says;
    } bad[] = {
        {nullptr, "by year", "inside a procedure step"},
        {&step, "by", "at least one variable"},
        {&step, "by 'a b'", "takes variable names"},
        {&step, "by a, b", "takes variable names"},
        {&step, "by 'a b'n", "the variable name \"a b\" breaks the naming rule"},
        {&step, "by year ''n", "a name literal needs a name"},
        {&step, "by 'a' n", "takes variable names"},
    };
    for (auto& b : bad) {
        // A null step stands for a statement made outside a procedure step. Each other case must
        // fail with its own message.
        mh::StatementContext c2{host(), program, b.step};
        err.clear();
        EXPECT_FALSE((*by)(c2, mh::Statement{b.text, 5, 5}, err)) << b.text;
        EXPECT_NE(err.find(b.says), std::string::npos) << err;
    }
}

// A name literal is a name: a standard one in any name mode, any other
// under namemode=ANY, its quotes doubled inside as written.
TEST_F(DataTest, ByStatementTakesNameLiterals) {
    const mh::HostStatementHandler* by = mh::find_host_statement("BY");
    ASSERT_NE(by, nullptr);
    mh::Program program;
    struct {
        const char* mode;
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"STANDARD", "by 'year'n \"Region\"N", {"year", "Region"}},
        {"ANY", "by 'my region'n year", {"my region", "year"}},
        {"ANY", "by 'O''Brien'n \"a \"\"b\"\"\"n", {"O'Brien", "a \"b\""}},
    };
    for (auto& c : cases) {
        // Each case sets its own name mode and uses a fresh step, which is ended before the next
        // case runs.
        host().service<mh::Options>().set("NAMEMODE", c.mode);
        mh::Step step;
        mh::StatementContext ctx{host(), program, &step};
        std::string err;
        ASSERT_TRUE((*by)(ctx, mh::Statement{c.text, 2, 2}, err)) << c.text << ": " << err;
        host().service<mh::StepInput>().step = &step;
        EXPECT_EQ(mh::by_variables(host()), c.names) << c.text;
        host().end_step();
        host().service<mh::StepInput>().step = nullptr;
    }
}

}  // namespace
