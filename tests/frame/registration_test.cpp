// The registration helpers: the argument types the host sees come from each
// method's signature, and a field's offset is the compiler's own.
#include "frame/host.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/testhost.hpp"

using namespace testhost;

namespace {
const MethodInfo* findMethod(const std::vector<ClassInfo>& all, const std::string& cls, const std::string& sel) {
    for (const auto& c : all)
        if (c.name == cls)
            for (const auto& m : c.methods)
                if (m.selector == sel) return &m;
    return nullptr;
}
}  // namespace

// One method of each signature the classes use. A float argument is
// required (a message without one is refused), never optional.
TEST(Registration, MethodsTakeTheArgumentsTheirSignaturesGive) {
    loadLibrary();
    const auto all = classes();
    const std::vector<t_atomtype> none, one{A_FLOAT}, sym{A_SYMBOL}, gimme{A_GIMME};
    const struct {
        const char* cls;
        const char* sel;
        std::vector<t_atomtype> args;
    } cases[] = {
        {"plucked~", "float", one},      {"plucked~", "bang", none},        {"plucked~", "freq", one},  // a setter
        {"metashake~", "res_freq3", one},  // a setter of an array's entry
        {"metashake~", "power", gimme},  {"terrain~", "set", sym},          {"marimba~", "noteon", none},
        {"gQ~", "updatebank", {A_FLOAT, A_FLOAT, A_FLOAT, A_FLOAT}},       {"gen10", "list", gimme},
        {"gen25", "float", one},         {"absmax~", "value", one},
    };
    for (const auto& c : cases) {
        const MethodInfo* m = findMethod(all, c.cls, c.sel);
        ASSERT_NE(m, nullptr) << c.cls << " " << c.sel;
        EXPECT_EQ(m->args, c.args) << c.cls << " " << c.sel;
    }
}

TEST(Registration, FieldOffsetsAreTheCompilersOwn) {
    struct Record {
        t_object obj;
        t_float in;
        char flag;
        double d;
        float arr[3];
        void* p;
    };
    EXPECT_EQ(quavelet::detail::offsetOf<&Record::in>(), offsetof(Record, in));
    EXPECT_EQ(quavelet::detail::offsetOf<&Record::d>(), offsetof(Record, d));
    EXPECT_EQ(quavelet::detail::offsetOf<&Record::arr>(), offsetof(Record, arr));
    EXPECT_EQ(quavelet::detail::offsetOf<&Record::p>(), offsetof(Record, p));
}
