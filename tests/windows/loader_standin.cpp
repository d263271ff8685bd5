// The loader stand-in: the in-process host built as the host's own pd.dll,
// loading quavelet.dll as the host does on Windows (LoadLibrary, then
// GetProcAddress of the library's name followed by _setup), so that the DLL's
// imports are bound to pd.dll's exports. The banner must be posted and every
// class must create and run a few blocks. pd.exe starts it (standin_main);
// its argument names the library file (by default .\quavelet.dll), as the
// host finds it under any of the names it tries (quavelet.m_amd64, ...).
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/registry.hpp"
#include "host/testhost.hpp"

using namespace testhost;

namespace {

HMODULE library;
std::string libraryFile = ".\\quavelet.dll";

TEST(WindowsLoader, LoadsTheDllAndFindsItsEntries) {
    library = LoadLibraryA(libraryFile.c_str());
    ASSERT_NE(library, nullptr) << "LoadLibrary of " << libraryFile << " failed: error " << GetLastError();
    auto setup = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "quavelet_setup")));
    ASSERT_NE(setup, nullptr);
    // the further entries the host does not call by itself: the classes the
    // loader leaves out, and escalator~ alone
    for (const auto& row : registry::rows)
        if (!row.registered) EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(library, row.setup)), nullptr) << row.setup;
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(library, "escal_tilde_setup")), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library, "Random_seed")), nullptr);
    useLibrarySetup(setup);
    const auto& banner = loadLibrary();
    ASSERT_EQ(banner.size(), 16u);
    EXPECT_EQ(banner[0].text.rfind("Quavelet: ", 0), 0u);
    EXPECT_EQ(banner[4].text, "Quavelet: version: 0.09");
    EXPECT_EQ(banner[15].text, "Quavelet: Random DSP:        dcblock~ gQ~ munger~ scrub~");
    for (auto& line : banner) EXPECT_FALSE(line.error) << line.text;
}

// Every class the loader registered: created with plain arguments, banged
// where it takes a bang, run for a few blocks; its signals stay finite and its
// memory goes back to the host.
TEST(WindowsLoader, EveryClassCreatesAndRuns) {
    ASSERT_NE(library, nullptr);
    int created = 0;
    for (const ClassInfo& c : classes()) {
        if (!c.registeredAtLoad) continue;
        SCOPED_TRACE(c.name);
        Host host;
        std::vector<Atom> args;
        for (t_atomtype t : c.creationArgs) {
            if (t == A_FLOAT || t == A_DEFFLOAT) args.push_back(0.0f);
            if (t == A_SYMBOL || t == A_DEFSYM) args.push_back(std::string("x"));
        }
        {
            Object o(c.name, args);
            ASSERT_TRUE(o.valid());
            created++;
            for (auto& m : c.methods)
                if (m.selector == "bang") o.bang();
            if (o.signalOutlets() > 0) {
                for (int i = 0; i < o.signalInlets(); i++) o.setInput(i, std::vector<float>(256, 0.25f));
                for (auto& out : o.run(4))
                    for (float v : out) ASSERT_TRUE(std::isfinite(v));
            }
        }
        EXPECT_EQ(host.liveBlocks(), 0);
    }
    EXPECT_EQ(created, 1 + registry::registeredCount());  // the placeholder and the classes
}

// The classes sound through the DLL as in the static rig: a plucked string
// sounds, and the DC blocker takes a constant away.
TEST(WindowsLoader, ClassesSound) {
    ASSERT_NE(library, nullptr);
    Host host;
    {
        Object pluck("plucked~");
        pluck.bang();
        float peak = 0;
        for (float v : pluck.run1(16)) peak = std::fmax(peak, std::fabs(v));
        EXPECT_GT(peak, 0.01f);
    }
    {
        Object dc("dcblock~");
        dc.setInput(0, std::vector<float>(64 * 400, 1.0f));
        auto out = dc.run1(400);
        EXPECT_EQ(out[0], 1.0f);
        EXPECT_LT(std::fabs(out.back()), 1e-3f);
    }
}

}  // namespace

extern "C" __declspec(dllexport) int standin_main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) libraryFile = argv[1];
    return RUN_ALL_TESTS();
}
