#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

// dcblock~ in the real host, sample for sample against the in-process host
// on the captured input.
TEST(RealHostDcblock, EqualsTheInProcessHost) {
    for (float rate : {44100.0f, 48000.0f}) {
        realhost::Patch p;
        const int osc = p.obj("osc~ 441");
        const int off = p.obj("+~ 0.25");
        const int dc = p.obj("dcblock~");
        p.connect(osc, 0, off, 0);
        p.connect(off, 0, dc, 0);
        const std::string wav = realhost::workDir("dcblock-out") + "/out.wav";
        const int n = 4096;
        p.capture({{off, 0}, {dc, 0}}, n, wav);
        auto r = realhost::run(p, "dcblock", rate);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_TRUE(realhost::notCreated(r.console).empty());
        auto ch = realhost::readWav(wav);
        ASSERT_EQ(ch.size(), 2u);
        ASSERT_EQ(ch[0].size(), static_cast<size_t>(n));

        testhost::Host host(rate, 64);
        testhost::Object d("dcblock~");
        d.setInput(0, ch[0]);
        EXPECT_EQ(d.run1(n / 64), ch[1]) << "rate " << rate;
    }
}
