#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"
#include "units/units.hpp"

// plucked~ in the real host, sample for sample against the in-process host.
// The pluck's noise comes from the library's own random source, which in the
// real host starts where an unseeded source does (the state of seed 1),
// whatever else the host draws.
TEST(RealHostPlucked, EqualsTheInProcessHost) {
    realhost::Patch p;
    const int lb = p.obj("loadbang");
    const int msgs = p.msg("freq 330 \\, 0.8 \\, bang");
    const int pl = p.obj("plucked~");
    p.connect(lb, 0, msgs, 0);
    p.connect(msgs, 0, pl, 0);
    const std::string wav = realhost::workDir("plucked-out") + "/out.wav";
    const int n = 8192;
    p.capture({{pl, 0}}, n, wav);
    auto r = realhost::run(p, "plucked");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(realhost::notCreated(r.console).empty());
    EXPECT_TRUE(realhost::contains(r.console, "oh karplus strong, the..."));
    auto ch = realhost::readWav(wav);
    ASSERT_EQ(ch.size(), 1u);

    testhost::Host host(44100, 64);
    testhost::Object o("plucked~");
    Random_seed(1);
    o.send("freq", {330.0f});
    o.sendFloat(0.8f);
    o.bang();
    const auto mine = o.run1(n / 64);
    EXPECT_NE(mine[100], 0.0f);
    EXPECT_EQ(ch[0], realhost::asCaptured(mine));
}
