// Messages reach methods, inlets and error lines in the in-process host as
// they do in the real one: the same messages print the same console lines.
#include <gtest/gtest.h>

#include "host/testhost.hpp"
#include "realhost/pdrun.hpp"

namespace {

struct Send {
    int inlet;
    testhost::Message message;
};

}  // namespace

TEST(RealHostDispatch, SameMessagesPrintTheSameLines) {
    const std::string cls = "plucked~";
    const std::vector<Send> sends = {
        {0, {"freq", {std::string("foo")}}},  // a symbol where a float goes
        {0, {"bang", {}}},
        {0, {"list", {1.0f, 2.0f}}},          // spread over the inlets
        {0, {"symbol", {std::string("x")}}},  // no method
        {0, {"nonesuch", {3.0f}}},
        {1, {"foo", {}}},                     // a float inlet refuses others
        {1, {"symbol", {std::string("x")}}},
        {1, {"float", {3.0f}}},
    };
    realhost::Patch p;
    const int obj = p.obj(cls);
    const int lb = p.obj("loadbang");
    // a trigger fires right to left: give it the sends in reverse
    std::string outs;
    for (size_t i = 0; i < sends.size(); i++) outs += " b";
    const int t = p.obj("t" + outs);
    p.connect(lb, 0, t, 0);
    for (size_t i = 0; i < sends.size(); i++) {
        const int box = p.msg(realhost::messageBoxText({sends[i].message}));
        p.connect(t, static_cast<int>(sends.size() - 1 - i), box, 0);
        p.connect(box, 0, obj, sends[i].inlet);
    }
    p.quitAfter(1);
    auto r = realhost::run(p, "dispatch");
    ASSERT_EQ(r.exitCode, 0);
    std::vector<std::string> real;
    for (auto& l : r.console)
        if (l.rfind("error: ", 0) == 0) real.push_back(l.substr(7));

    testhost::Host host;
    testhost::Object o(cls);
    host.clearConsole();
    for (auto& s : sends) o.send(s.message.selector, s.message.args, s.inlet);
    std::vector<std::string> ours;
    for (auto& l : host.console()) {
        EXPECT_TRUE(l.error) << l.text;
        ours.push_back(l.text);
    }
    EXPECT_EQ(ours, real);
    EXPECT_EQ(ours.size(), 5u);
}
