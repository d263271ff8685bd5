/*
 * Checks what loading the library leaves behind: the console lines it prints, and the classes it
 * registers and their order. The tests that read these results call loadLibrary first, then look
 * at the lines it returns or at the list from classes(). That list is shared by the whole process
 * and can grow after the load, so tests about the load itself filter on registeredAtLoad. The
 * placeholder test works differently: it creates an object in a Host and reads the errors its
 * messages leave on the console.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "host/exported.hpp"
#include "host/registry.hpp"
#include "host/testhost.hpp"

using namespace testhost;

namespace {
// The banner as users see it, but for the compiled line (checked by form).
const char* const expectedBanner[] = {
    nullptr, nullptr, nullptr, nullptr,  // credit lines: prefix only
    "Quavelet: version: 0.09",
    nullptr,  // compiled
    nullptr,  // home
    "Quavelet: Physical Modeling: plucked~ mandolin~ flute~ bowed~ bowedbar~ ",
    "Quavelet:                    clarinet~ brass~",
    "Quavelet: Modal Synthesis:   agogo~ marimba~ vibraphone~",
    "Quavelet: PhISM:             bamboo~ cabasa~ guiro~ metashake~ sekere~",
    "Quavelet:                    shaker~ sleigh~ tamb~ wuter~",
    "Quavelet: Curvekit:          gen5 gen7 gen9 gen10 gen17 gen24 gen25",
    "Quavelet: Sprocklets:        absmax~ absmin~ escalator~ flip~ jitter~ ",
    "Quavelet:                    klutz~ random~ chase~ terrain~ waffle~ weave~",
    "Quavelet: Random DSP:        dcblock~ gQ~ munger~ scrub~",
};
}  // namespace

// The banner lines are the last 16 lines of the load, after whatever the
// class setups printed.
TEST(Loader, PostsTheSixteenBannerLinesLast) {
    const auto& lines = loadLibrary();
    // Must stop the test here: with fewer than 16 lines the unsigned subtraction below would wrap
    // round to a huge index.
    ASSERT_GE(lines.size(), 16u);
    const size_t first = lines.size() - 16;
    for (size_t i = 0; i < 16; i++) {
        const std::string& text = lines[first + i].text;
        EXPECT_FALSE(lines[first + i].error);
        EXPECT_EQ(text.rfind("Quavelet:", 0), 0u) << text;
        // A null entry leaves the line to the prefix check above; the compiled and home lines get
        // their own checks after the loop.
        if (expectedBanner[i]) {
            EXPECT_EQ(text, expectedBanner[i]);
        }
    }
    // The day is two characters wide, padded with a space as __DATE__ writes it: " 5" and "15"
    // match, "05" does not.
    EXPECT_TRUE(std::regex_match(lines[first + 5].text,
                                 std::regex(R"(Quavelet: compiled: [A-Z][a-z]{2} [ 1-3][0-9] \d{4}, \d\d:\d\d:\d\d)")))
        << lines[first + 5].text;
    EXPECT_EQ(lines[first + 6].text.rfind("Quavelet: home: ", 0), 0u);
}

TEST(Loader, RegistersThePlaceholderFirstAndNotGen20) {
    loadLibrary();
    auto cls = classes();
    ASSERT_FALSE(cls.empty());
    EXPECT_EQ(cls[0].name, "Quavelet");
    // With no methods and no creation arguments, the class has nothing that could answer a
    // message.
    EXPECT_TRUE(cls[0].methods.empty());
    EXPECT_TRUE(cls[0].creationArgs.empty());
    // other tests may have called gen20_setup since, in this process
    for (auto& c : cls) {
        if (!c.registeredAtLoad) continue;
        EXPECT_NE(c.name, "gen20");
    }
}

TEST(Loader, ClassesRegisterInBannerOrder) {
    // The registration order is the banner's, with blotar~ fourth.
    const std::vector<std::string> order = {
        "plucked~", "mandolin~", "flute~", "blotar~", "bowed~", "bowedbar~", "clarinet~", "brass~",
        "agogo~", "marimba~", "vibraphone~", "bamboo~", "cabasa~", "guiro~", "metashake~", "sekere~",
        "shaker~", "sleigh~", "tamb~", "wuter~", "gen5", "gen7", "gen9", "gen10", "gen17", "gen24",
        "gen25", "absmax~", "absmin~", "escalator~", "flip~", "jitter~", "klutz~", "random~", "chase~",
        "terrain~", "waffle~", "weave~", "dcblock~", "gQ~", "munger~", "scrub~"};
    loadLibrary();
    // Holds each known class's index in order, at its first appearance only; names outside the
    // list are skipped. Registering plucked~, flute~, blotar~ gives 0, 2, 3, which passes despite
    // the gap; blotar~ before flute~ would give 3, 2 and fail.
    std::vector<long> positions;
    for (auto& c : classes()) {
        auto it = std::find(order.begin(), order.end(), c.name);
        if (it != order.end() && std::find(positions.begin(), positions.end(), it - order.begin()) == positions.end())
            positions.push_back(it - order.begin());
    }
    // An empty list counts as sorted, so without this check the next one would pass when no name
    // matched.
    EXPECT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST(Loader, PlaceholderIsInert) {
    Host host;
    Object q("Quavelet");
    ASSERT_TRUE(q.valid());
    EXPECT_EQ(q.inlets(), 1);
    EXPECT_EQ(q.outlets(), 0);
    // Each of the three messages must leave exactly one error, which makes index 2 below the reply
    // to "freq".
    q.sendFloat(1);
    q.bang();
    q.send("freq", {440.0f});
    ASSERT_EQ(host.console().size(), 3u);
    for (auto& l : host.console()) EXPECT_TRUE(l.error) << l.text;
    EXPECT_EQ(host.console()[2].text, "Quavelet: no method for 'freq'");
}

// The class registry and the classes: each row's name is the class its setup
// registers, in the rows' order, and the loader registers those of the
// QUAVELET_CLASS rows and no other class.
TEST(Registry, EachRowNamesTheClassItsSetupRegisters) {
    loadLibrary();
    std::vector<std::string> registered, rows;
    for (auto& c : classes())
        if (c.registeredAtLoad && c.name != "Quavelet") registered.push_back(c.name);
    for (const auto& row : registry::rows)
        if (row.registered) rows.push_back(row.name);
    // The two membership loops come before the full comparison so that a mismatch is reported by
    // name, with the row to change.
    for (const auto& name : registered)
        EXPECT_TRUE(std::find(rows.begin(), rows.end(), name) != rows.end())
            << "the loader registers " << name << ", but no QUAVELET_CLASS row of src/frame/classes.def names it: "
            << "put \"" << name << "\" as the name of its row";
    for (const auto& row : registry::rows) {
        if (!row.registered) continue;
        EXPECT_TRUE(std::find(registered.begin(), registered.end(), row.name) != registered.end())
            << "src/frame/classes.def's row of " << row.setup << " names \"" << row.name
            << "\", a class the setup does not register: put the name it registers";
    }
    // Equality also catches what the loops let through: a different order, or a name that occurs
    // twice on one side.
    EXPECT_EQ(registered, rows) << "the loader registers the rows' classes in the rows' order";
    // Comes after the comparison of load-time classes; the rows not registered at load are looked
    // up only from here on.
    registry::loadExported();
    for (const auto& row : registry::rows) {
        if (row.registered) continue;
        // One local copy, so that begin and end belong to the same container.
        const auto all = classes();
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const ClassInfo& c) { return c.name == row.name; }))
            << row.setup << " does not register \"" << row.name << "\", its row's name in src/frame/classes.def";
    }
}
