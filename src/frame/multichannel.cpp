// Finding the host's multichannel signals at run time (see multichannel.hpp).
#include "frame/multichannel.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace quavelet {

namespace {

// The head of the signal descriptor as hosts from 0.54 on lay it out; 0.53's
// has no channel count (its field at that place is another), so it is read
// only on a host that has multichannel signals.
struct MultichannelSignalHead {
    int length;
    t_sample* vec;
    t_float sr;
    int nchans;
};

#if PD_MAJOR_VERSION > 0 || PD_MINOR_VERSION >= 54
static_assert(offsetof(t_signal, s_vec) == offsetof(MultichannelSignalHead, vec));
static_assert(offsetof(t_signal, s_nchans) == offsetof(MultichannelSignalHead, nchans));
#endif

constexpr int multichannelFlag = 0x10;  // CLASS_MULTICHANNEL, the same in every host that has it
#ifdef CLASS_MULTICHANNEL
static_assert(CLASS_MULTICHANNEL == multichannelFlag);
#endif

using SetMultiOut = void (*)(t_signal**, int);

// The host's function of that name in the running process, or none.
SetMultiOut findSetMultiOut() {
#ifdef _WIN32
    HMODULE host = GetModuleHandleA("pd.dll");
    if (!host) host = GetModuleHandleA(nullptr);
    return host ? reinterpret_cast<SetMultiOut>(reinterpret_cast<void (*)()>(GetProcAddress(host, "signal_setmultiout")))
                : nullptr;
#else
    return reinterpret_cast<SetMultiOut>(dlsym(RTLD_DEFAULT, "signal_setmultiout"));
#endif
}

}  // namespace

HostChannels hostChannelsFor(int major, int minor, SetMultiOut setMultiOut) {
    HostChannels h;
    const bool recent = major > 0 || minor >= 54;
    if (recent && setMultiOut) {
        h.multichannel = true;
        h.setMultiOut = setMultiOut;
    }
    return h;
}

const HostChannels& hostChannels() {
    static const HostChannels found = [] {
        int major = 0, minor = 0, bugfix = 0;
        sys_getversion(&major, &minor, &bugfix);
        return hostChannelsFor(major, minor, findSetMultiOut());
    }();
    return found;
}

int multichannelClassFlag() { return hostChannels().multichannel ? multichannelFlag : 0; }

int channelCount(const t_signal* s) {
    if (!hostChannels().multichannel) return 1;
    const int n = reinterpret_cast<const MultichannelSignalHead*>(s)->nchans;
    return n < 1 ? 1 : n;
}

int combinedChannels(std::initializer_list<const t_signal*> inputs) {
    int channels = 1;
    for (const t_signal* s : inputs) {
        const int n = channelCount(s);
        if (n > channels) channels = n;
    }
    return channels;
}

void setOutputChannels(t_signal** outputs, int count, int channels) {
    const HostChannels& h = hostChannels();
    if (!h.multichannel) return;
    for (int k = 0; k < count; k++) h.setMultiOut(&outputs[k], channels < 1 ? 1 : channels);
}

void addSingleOutputPerform(t_perfroutine perform, void* x, t_signal** sp) {
    setOutputChannels(sp + 1, 1, 1);
    dsp_add(perform, 3, x, sp[1]->s_vec, static_cast<t_int>(sp[0]->s_n));
}

}  // namespace quavelet
