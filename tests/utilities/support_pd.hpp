// Real-host comparison for the signal-utility tests (used by the *_pd_test
// files only: they link the real-host runner).
#pragma once

#include <algorithm>
#include <sstream>

#include "realhost/pdrun.hpp"
#include "utilities/support.hpp"

namespace utilities_test {

// A class in the real host, fed by `sources` (one per signal inlet: an
// object text, or a chain of them joined by '|', e.g. "osc~ 441|*~ 4"), with
// `messages` sent to its first inlet at load;
// the sources and every outlet are captured, and the same object in the
// in-process host is run on the captured sources.
struct BothHosts {
    int exitCode = -1;
    std::vector<std::string> console;
    Signals real, ours;  // per outlet
};

namespace detail {
inline std::string atomText(const testhost::Atom& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    std::ostringstream os;
    os.precision(9);
    os << std::get<float>(a);
    return os.str();
}
// The objects of a source chain, connected in turn; returns the last.
inline int sourceChain(realhost::Patch& p, const std::string& chain) {
    int last = -1;
    size_t from = 0;
    while (from <= chain.size()) {
        const size_t bar = std::min(chain.find('|', from), chain.size());
        const int o = p.obj(chain.substr(from, bar - from));
        if (last >= 0) p.connect(last, 0, o, 0);
        last = o;
        from = bar + 1;
    }
    return last;
}
}  // namespace detail

inline BothHosts inBothHosts(const std::string& cls, const std::vector<testhost::Atom>& args,
                      const std::vector<std::string>& sources, const std::vector<testhost::Message>& messages,
                      int samples, const std::string& name, const std::vector<std::string>& rawLines = {},
                      bool loadLibrary = true) {
    BothHosts out;
    realhost::Patch p;
    for (auto& line : rawLines) p.raw(line);
    std::string text = cls;
    for (auto& a : args) text += " " + detail::atomText(a);
    const int o = p.obj(text);
    std::vector<std::pair<int, int>> captured;
    for (size_t k = 0; k < sources.size(); k++) {
        const int s = detail::sourceChain(p, sources[k]);
        p.connect(s, 0, o, static_cast<int>(k));
        captured.push_back({s, 0});
    }
    if (!messages.empty()) {
        const int lb = p.obj("loadbang");
        const int box = p.msg(realhost::messageBoxText(messages));
        p.connect(lb, 0, box, 0);
        p.connect(box, 0, o, 0);
    }
    testhost::loadLibrary();
    int outlets = 0;
    {
        testhost::Host probe;
        testhost::Object sample(cls, args);
        outlets = sample.signalOutlets();
    }
    for (int k = 0; k < outlets; k++) captured.push_back({o, k});
    const std::string wav = realhost::workDir(name + "-out") + "/out.wav";
    p.capture(captured, samples, wav);
    const auto r = realhost::run(p, name, 44100, loadLibrary);
    out.exitCode = r.exitCode;
    out.console = r.console;
    if (r.exitCode != 0) return out;
    auto ch = realhost::readWav(wav);
    if (ch.size() != sources.size() + static_cast<size_t>(outlets)) return out;
    out.real.assign(ch.begin() + static_cast<long>(sources.size()), ch.end());

    testhost::Host host(44100, 64);
    testhost::Object ours(cls, args);
    Random_seed(1);  // where the source of a freshly loaded library stands
    for (auto& m : messages) ours.send(m.selector, m.args);
    for (size_t k = 0; k < sources.size(); k++) ours.setInput(static_cast<int>(k), ch[k]);
    for (auto& v : ours.run(samples / 64)) out.ours.push_back(realhost::asCaptured(std::move(v)));
    return out;
}

}  // namespace utilities_test
