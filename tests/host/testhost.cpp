// The in-process host: our own implementation of the host calls the library
// makes, following the host's published plug-in interface.
#define PD_CLASS_DEF  // we define class_addbang and friends ourselves
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>  // the host's float control
#endif
#include "testhost.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#ifdef TESTHOST_AS_PD_DLL
// Built as the host's pd.dll, the host finds the library's entry point in the
// library it loads (useLibrarySetup) instead of being linked with it.
static void (*librarySetup)() = nullptr;
void testhost::useLibrarySetup(void (*setup)()) { librarySetup = setup; }
#else
extern "C" void quavelet_setup();
static void (*const librarySetup)() = quavelet_setup;
#endif

// ---------------------------------------------------------------- host data

struct _class {
    t_symbol* name = nullptr;
    t_newmethod ctor = nullptr;
    t_method freeFn = nullptr;
    size_t size = 0;
    int flags = 0;
    std::vector<t_atomtype> creationArgs;
    struct Method {
        t_symbol* sel;
        t_method fn;
        std::vector<t_atomtype> args;
    };
    std::vector<Method> methods;
    t_method bang = nullptr, flt = nullptr, lst = nullptr, sym = nullptr, any = nullptr;
    int floatSignalIn = 0;  // >0: offset of the main inlet's constant; -1: "signal" method
    t_method dsp = nullptr;
    t_symbol* help = nullptr;
};

struct _inlet {
    enum Kind { ForwardFloat, Signal, PassiveFloat } kind;
    t_symbol* selector = nullptr;  // ForwardFloat: the selector sent on
    t_float signalValue = 0;       // Signal: constant while unconnected
    t_float* target = nullptr;     // PassiveFloat
};

struct _outlet {
    t_symbol* type = nullptr;  // &s_signal, &s_float, &s_list, ... or null
    std::vector<testhost::Message> sent;
};

struct _garray {
    std::vector<t_word> words;
};

// The signal descriptor as hosts from 0.54 on lay it out, whichever header
// this is built against: the host this rig stands in for has multichannel
// signals (unless told to be 0.53, see emulatedMinor). The fields the
// classes read through the header's t_signal lie at the same places.
struct HostSignal {
    union {
        int s_length;
        int s_n;
    };
    t_sample* s_vec;
    t_float s_sr;
    int s_nchans;
    int s_overlap;
    int s_refcount;
    int s_isborrowed;
    int s_isscalar;
    void* s_borrowedfrom;
    void* s_nextfree;
    void* s_nextused;
    int s_nalloc;
};
static_assert(offsetof(HostSignal, s_n) == offsetof(t_signal, s_n));
static_assert(offsetof(HostSignal, s_vec) == offsetof(t_signal, s_vec));
static_assert(offsetof(HostSignal, s_sr) == offsetof(t_signal, s_sr));
#if PD_MAJOR_VERSION > 0 || PD_MINOR_VERSION >= 54
static_assert(sizeof(HostSignal) == sizeof(t_signal));
static_assert(offsetof(HostSignal, s_nchans) == offsetof(t_signal, s_nchans));
#endif

constexpr int classMultichannel = 0x10;  // the host's CLASS_MULTICHANNEL

namespace {

using testhost::Atom;
using testhost::ConsoleLine;
using testhost::Message;

struct ObjectState {
    t_class* cls = nullptr;
    std::vector<std::unique_ptr<_inlet>> inlets;  // further inlets, in order
    std::vector<std::unique_ptr<_outlet>> outlets;
    // DSP
    std::vector<std::vector<std::vector<float>>> inputs;  // per signal inlet, per channel
    std::vector<size_t> inputPos;
    bool shared = false;
    bool dspStarted = false;
    bool refused = false;  // multichannel input to a class that takes none: left out of the chain
    std::vector<std::vector<t_sample>> vectors;  // signal inlets, then outlets
    std::vector<std::unique_ptr<HostSignal>> signals;  // signal inlets, then outlets
    std::vector<t_signal*> signalList;  // as the dsp method gets it
    std::vector<std::vector<t_int>> chain;  // each: fn, args...
};

struct State {
    // persistent
    std::unordered_map<std::string, std::unique_ptr<t_symbol>> symbols;
    std::vector<std::unique_ptr<_class>> classes;
    std::vector<ConsoleLine> loadConsole;
    bool libraryLoaded = false;
    size_t classesAtLoad = 0;  // how many the loader registered
    std::vector<std::string> extraSetups;

    // per test
    float sampleRate = 44100;
    int blockSize = 64;
    double logicalTime = 0;
    std::vector<ConsoleLine> console;
    std::string pendingLine;
    std::map<void*, size_t> blocks;
    long allocations = 0;
    long failFirst = -1, failCount = 0;
    std::vector<std::string> violations;
    std::map<t_symbol*, std::unique_ptr<_garray>> arrays;
    std::map<t_object*, ObjectState> objects;
    int inPerform = 0;
    t_object* constructing = nullptr;
    bool hostAlive = false;
};

// The host version this rig stands in for: 0.55 (multichannel signals), or
// 0.53 when QUAVELET_TESTHOST_PD is "0.53". The library asks once, at its
// first class, so it holds for the whole process.
int emulatedMinor() {
    static const int minor = [] {
        const char* v = std::getenv("QUAVELET_TESTHOST_PD");
        return v && !std::strcmp(v, "0.53") ? 53 : 55;
    }();
    return minor;
}
bool emulatesMultichannel() { return emulatedMinor() >= 54; }

State& st() {
    static State s;
    return s;
}

void hostCall(const char* what) {
    if (st().inPerform) st().violations.push_back(std::string("host call inside a perform routine: ") + what);
}

std::string vformat(const char* fmt, va_list ap) {
    char buf[4096];
    vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}

void addLine(std::string text, bool error) {
    auto& s = st();
    if (!s.pendingLine.empty()) {
        text = s.pendingLine + text;
        s.pendingLine.clear();
    }
    std::string raw = text;
    // the host's console shows a trailing line feed as part of the line
    while (!text.empty() && text.back() == '\n') text.pop_back();
    (s.libraryLoaded ? s.console : s.loadConsole).push_back({std::move(text), error, std::move(raw)});
}

ObjectState& stateOf(t_object* o) {
    auto it = st().objects.find(o);
    if (it == st().objects.end()) throw std::logic_error("unknown object");
    return it->second;
}

t_atom toAtom(const Atom& a) {
    t_atom at;
    if (auto f = std::get_if<float>(&a)) {
        SETFLOAT(&at, *f);
    } else {
        SETSYMBOL(&at, gensym(std::get<std::string>(a).c_str()));
    }
    return at;
}

Atom fromAtom(const t_atom& a) {
    if (a.a_type == A_FLOAT) return a.a_w.w_float;
    if (a.a_type == A_SYMBOL) return std::string(a.a_w.w_symbol->s_name);
    return std::string("?");
}

std::vector<t_atomtype> collectTypes(t_atomtype first, va_list ap) {
    std::vector<t_atomtype> v;
    for (t_atomtype t = first; t != A_NULL; t = static_cast<t_atomtype>(va_arg(ap, int))) v.push_back(t);
    return v;
}

// Calls a method the way the host does: up to six pointer-sized arguments
// (the object and any symbols) then five float arguments.
using Fn0 = void* (*)(t_floatarg, t_floatarg, t_floatarg, t_floatarg, t_floatarg);
using Fn1 = void* (*)(t_int, t_floatarg, t_floatarg, t_floatarg, t_floatarg, t_floatarg);
using Fn2 = void* (*)(t_int, t_int, t_floatarg, t_floatarg, t_floatarg, t_floatarg, t_floatarg);
using Fn3 = void* (*)(t_int, t_int, t_int, t_floatarg, t_floatarg, t_floatarg, t_floatarg, t_floatarg);
using Fn4 = void* (*)(t_int, t_int, t_int, t_int, t_floatarg, t_floatarg, t_floatarg, t_floatarg, t_floatarg);
using Fn5 = void* (*)(t_int, t_int, t_int, t_int, t_int, t_floatarg, t_floatarg, t_floatarg, t_floatarg,
                      t_floatarg);
using Fn6 = void* (*)(t_int, t_int, t_int, t_int, t_int, t_int, t_floatarg, t_floatarg, t_floatarg,
                      t_floatarg, t_floatarg);
using GimmeFn = void* (*)(void*, t_symbol*, int, t_atom*);
using GimmeNew = void* (*)(t_symbol*, int, t_atom*);

// Returns false (and reports) when the arguments do not fit the types.
bool callTyped(t_method fn, t_pd* self, t_symbol* sel, const std::vector<t_atomtype>& types, int argc,
               t_atom* argv, void** result, const char* who) {
    if (!types.empty() && types[0] == A_GIMME) {
        void* r = self ? reinterpret_cast<GimmeFn>(fn)(self, sel, argc, argv)
                       : reinterpret_cast<GimmeNew>(fn)(sel, argc, argv);
        if (result) *result = r;
        return true;
    }
    t_int ai[7];
    t_floatarg ad[6] = {0, 0, 0, 0, 0, 0};
    int np = 0, nf = 0;
    if (self) ai[np++] = reinterpret_cast<t_int>(self);
    for (t_atomtype t : types) {
        switch (t) {
            case A_FLOAT:
            case A_DEFFLOAT:
                if (argc > 0 && argv->a_type == A_FLOAT) {
                    ad[nf++] = argv->a_w.w_float;
                    argc--, argv++;
                } else if (argc == 0 && t == A_DEFFLOAT) {
                    ad[nf++] = 0;
                } else {
                    goto bad;
                }
                break;
            case A_SYMBOL:
            case A_DEFSYM:
                if (argc > 0 && argv->a_type == A_SYMBOL) {
                    ai[np++] = reinterpret_cast<t_int>(argv->a_w.w_symbol);
                    argc--, argv++;
                } else if (argc == 0 && t == A_DEFSYM) {
                    ai[np++] = reinterpret_cast<t_int>(&s_);
                } else {
                    goto bad;
                }
                break;
            default:
                goto bad;
        }
    }
    {
        void* r = nullptr;
        switch (np) {
            case 0: r = reinterpret_cast<Fn0>(fn)(ad[0], ad[1], ad[2], ad[3], ad[4]); break;
            case 1: r = reinterpret_cast<Fn1>(fn)(ai[0], ad[0], ad[1], ad[2], ad[3], ad[4]); break;
            case 2: r = reinterpret_cast<Fn2>(fn)(ai[0], ai[1], ad[0], ad[1], ad[2], ad[3], ad[4]); break;
            case 3: r = reinterpret_cast<Fn3>(fn)(ai[0], ai[1], ai[2], ad[0], ad[1], ad[2], ad[3], ad[4]); break;
            case 4:
                r = reinterpret_cast<Fn4>(fn)(ai[0], ai[1], ai[2], ai[3], ad[0], ad[1], ad[2], ad[3], ad[4]);
                break;
            case 5:
                r = reinterpret_cast<Fn5>(fn)(ai[0], ai[1], ai[2], ai[3], ai[4], ad[0], ad[1], ad[2], ad[3], ad[4]);
                break;
            default:
                r = reinterpret_cast<Fn6>(fn)(ai[0], ai[1], ai[2], ai[3], ai[4], ai[5], ad[0], ad[1], ad[2], ad[3],
                                              ad[4]);
                break;
        }
        if (result) *result = r;
        return true;
    }
bad:
    pd_error(nullptr, "bad arguments for message '%s' to object '%s'", sel->s_name, who);
    return false;
}

void noMethod(t_class* c, t_symbol* sel) { pd_error(nullptr, "%s: no method for '%s'", c->name->s_name, sel->s_name); }

void dispatch(t_object* o, t_symbol* sel, int argc, t_atom* argv);

// A list at the object's own inlet with no list method: the host spreads its
// elements over the inlets, the first element going in last.
void spreadList(t_object* o, int argc, t_atom* argv) {
    auto& os = stateOf(o);
    const int n = std::min<int>(argc, 1 + static_cast<int>(os.inlets.size()));
    for (int i = n - 1; i >= 1; i--) {
        t_atom* a = argv + i;
        _inlet* in = os.inlets[i - 1].get();
        if (a->a_type != A_FLOAT) {
            pd_error(nullptr, "inlet: expected 'float' but got 'symbol'");
            continue;
        }
        switch (in->kind) {
            case _inlet::ForwardFloat: dispatch(o, in->selector, 1, a); break;
            case _inlet::Signal: in->signalValue = a->a_w.w_float; break;
            case _inlet::PassiveFloat: *in->target = a->a_w.w_float; break;
        }
    }
    if (n >= 1) {
        if (argv[0].a_type == A_FLOAT)
            dispatch(o, &s_float, 1, argv);
        else
            dispatch(o, &s_symbol, 1, argv);
    }
}

void dispatch(t_object* o, t_symbol* sel, int argc, t_atom* argv) {
    t_class* c = o->ob_pd;
    const char* who = c->name->s_name;
    for (auto& m : c->methods) {
        if (m.sel == sel) {
            callTyped(m.fn, &o->ob_pd, sel, m.args, argc, argv, nullptr, who);
            return;
        }
    }
    if (sel == &s_float) {
        if (argc < 1 || argv[0].a_type != A_FLOAT) return noMethod(c, sel);
        const t_float f = argv[0].a_w.w_float;
        if (c->flt) return reinterpret_cast<void (*)(void*, t_floatarg)>(c->flt)(o, f);
        if (c->floatSignalIn > 0) {
            *reinterpret_cast<t_float*>(reinterpret_cast<char*>(o) + c->floatSignalIn) = f;
            return;
        }
        if (c->lst) return reinterpret_cast<void (*)(void*, t_symbol*, int, t_atom*)>(c->lst)(o, &s_float, 1, argv);
    } else if (sel == &s_bang) {
        if (c->bang) return reinterpret_cast<void (*)(void*)>(c->bang)(o);
        if (c->lst) return reinterpret_cast<void (*)(void*, t_symbol*, int, t_atom*)>(c->lst)(o, &s_bang, 0, argv);
    } else if (sel == &s_list) {
        if (c->lst) return reinterpret_cast<void (*)(void*, t_symbol*, int, t_atom*)>(c->lst)(o, &s_list, argc, argv);
        if (argc == 0 && c->bang) return reinterpret_cast<void (*)(void*)>(c->bang)(o);
        if (argc == 1 && argv[0].a_type == A_FLOAT) return dispatch(o, &s_float, 1, argv);
        if (!c->any && argc > 0) return spreadList(o, argc, argv);
    } else if (sel == &s_symbol) {
        if (c->sym && argc >= 1 && argv[0].a_type == A_SYMBOL)
            return reinterpret_cast<void (*)(void*, t_symbol*)>(c->sym)(o, argv[0].a_w.w_symbol);
        if (c->lst) return reinterpret_cast<void (*)(void*, t_symbol*, int, t_atom*)>(c->lst)(o, &s_symbol, argc, argv);
    }
    if (c->any) return reinterpret_cast<void (*)(void*, t_symbol*, int, t_atom*)>(c->any)(o, sel, argc, argv);
    noMethod(c, sel);
}

void sendToInlet(t_object* o, int inlet, t_symbol* sel, std::vector<t_atom> atoms) {
    if (inlet == 0) return dispatch(o, sel, static_cast<int>(atoms.size()), atoms.data());
    auto& os = stateOf(o);
    if (inlet < 0 || inlet > static_cast<int>(os.inlets.size())) throw std::out_of_range("no such inlet");
    _inlet* in = os.inlets[inlet - 1].get();
    const bool oneFloat = (sel == &s_float || sel == &s_list) && atoms.size() == 1 && atoms[0].a_type == A_FLOAT;
    switch (in->kind) {
        case _inlet::ForwardFloat:
            if (sel == &s_float || sel == &s_list) {
                if (atoms.empty() || atoms[0].a_type != A_FLOAT) break;
                return dispatch(o, in->selector, static_cast<int>(atoms.size()), atoms.data());
            }
            break;
        case _inlet::Signal:
            if (oneFloat) {
                in->signalValue = atoms[0].a_w.w_float;
                return;
            }
            break;
        case _inlet::PassiveFloat:
            if (oneFloat) {
                *in->target = atoms[0].a_w.w_float;
                return;
            }
            break;
    }
    pd_error(nullptr, "inlet: expected '%s' but got '%s'", in->kind == _inlet::Signal ? "signal" : "float",
             sel->s_name);
}

bool mainInletIsSignal(t_class* c) { return c->floatSignalIn != 0; }

}  // namespace

// ------------------------------------------------------------ host symbols

t_symbol s_pointer{"pointer", nullptr, nullptr}, s_float{"float", nullptr, nullptr},
    s_symbol{"symbol", nullptr, nullptr}, s_bang{"bang", nullptr, nullptr}, s_list{"list", nullptr, nullptr},
    s_anything{"anything", nullptr, nullptr}, s_signal{"signal", nullptr, nullptr}, s__N{"#N", nullptr, nullptr},
    s__X{"#X", nullptr, nullptr}, s_x{"x", nullptr, nullptr}, s_y{"y", nullptr, nullptr}, s_{"", nullptr, nullptr};

static _class garrayClassRecord;
t_class* garray_class = &garrayClassRecord;

extern "C" {

t_symbol* gensym(const char* s) {
    hostCall("gensym");
    for (t_symbol* b : {&s_pointer, &s_float, &s_symbol, &s_bang, &s_list, &s_anything, &s_signal, &s_})
        if (!std::strcmp(b->s_name, s)) return b;
    auto& tab = st().symbols;
    auto it = tab.find(s);
    if (it != tab.end()) return it->second.get();
    auto sym = std::make_unique<t_symbol>();
    auto name = std::make_unique<std::string>(s);
    static std::vector<std::unique_ptr<std::string>> names;
    sym->s_name = name->c_str();
    names.push_back(std::move(name));
    t_symbol* r = sym.get();
    tab.emplace(s, std::move(sym));
    return r;
}

void nullfn(void) {}

t_class* class_new(t_symbol* name, t_newmethod newmethod, t_method freemethod, size_t size, int flags,
                   t_atomtype arg1, ...) {
    va_list ap;
    va_start(ap, arg1);
    auto c = std::make_unique<_class>();
    c->name = name;
    c->ctor = newmethod;
    c->freeFn = freemethod;
    c->size = size;
    c->flags = flags;
    c->creationArgs = collectTypes(arg1, ap);
    va_end(ap);
    t_class* r = c.get();
    st().classes.push_back(std::move(c));
    return r;
}

void class_addmethod(t_class* c, t_method fn, t_symbol* sel, t_atomtype arg1, ...) {
    va_list ap;
    va_start(ap, arg1);
    auto types = collectTypes(arg1, ap);
    va_end(ap);
    if (sel == &s_signal) {
        c->floatSignalIn = -1;
        return;
    }
    if (sel == gensym("dsp")) {
        c->dsp = fn;
        return;
    }
    if (sel == &s_bang && types.empty()) return void(c->bang = fn);
    if (sel == &s_float && types.size() == 1 && types[0] == A_FLOAT) return void(c->flt = fn);
    if (sel == &s_list && types.size() == 1 && types[0] == A_GIMME) return void(c->lst = fn);
    if (sel == &s_anything && types.size() == 1 && types[0] == A_GIMME) return void(c->any = fn);
    c->methods.push_back({sel, fn, std::move(types)});
}

void class_addbang(t_class* c, t_method fn) { c->bang = fn; }
void class_doaddfloat(t_class* c, t_method fn) { c->flt = fn; }
void class_addsymbol(t_class* c, t_method fn) { c->sym = fn; }
void class_addlist(t_class* c, t_method fn) { c->lst = fn; }
void class_addanything(t_class* c, t_method fn) { c->any = fn; }
void class_sethelpsymbol(t_class* c, t_symbol* s) { c->help = s; }
void class_domainsignalin(t_class* c, int onset) { c->floatSignalIn = onset <= 0 ? -1 : onset; }
const char* class_getname(const t_class* c) { return c->name->s_name; }

void class_addcreator(t_newmethod, t_symbol*, t_atomtype, ...) {}

t_pd* pd_new(t_class* c) {
    hostCall("pd_new");
    void* mem = std::calloc(1, c->size);
    auto* o = static_cast<t_object*>(mem);
    o->ob_pd = c;
    st().objects[o].cls = c;
    return &o->ob_pd;
}

t_inlet* inlet_new(t_object* owner, t_pd*, t_symbol* s1, t_symbol* s2) {
    hostCall("inlet_new");
    auto in = std::make_unique<_inlet>();
    if (s1 == &s_signal) {
        in->kind = _inlet::Signal;
    } else {
        in->kind = _inlet::ForwardFloat;
        in->selector = s2;
    }
    t_inlet* r = in.get();
    stateOf(owner).inlets.push_back(std::move(in));
    return r;
}

t_inlet* signalinlet_new(t_object* owner, t_float f) {
    t_inlet* r = inlet_new(owner, &owner->ob_pd, &s_signal, &s_signal);
    r->signalValue = f;
    return r;
}

t_inlet* floatinlet_new(t_object* owner, t_float* fp) {
    hostCall("floatinlet_new");
    auto in = std::make_unique<_inlet>();
    in->kind = _inlet::PassiveFloat;
    in->target = fp;
    t_inlet* r = in.get();
    stateOf(owner).inlets.push_back(std::move(in));
    return r;
}

t_outlet* outlet_new(t_object* owner, t_symbol* s) {
    hostCall("outlet_new");
    auto out = std::make_unique<_outlet>();
    out->type = s;
    t_outlet* r = out.get();
    stateOf(owner).outlets.push_back(std::move(out));
    return r;
}

void outlet_bang(t_outlet* x) {
    hostCall("outlet_bang");
    x->sent.push_back({"bang", {}});
}
void outlet_float(t_outlet* x, t_float f) {
    hostCall("outlet_float");
    x->sent.push_back({"float", {f}});
}
void outlet_symbol(t_outlet* x, t_symbol* s) {
    hostCall("outlet_symbol");
    x->sent.push_back({"symbol", {std::string(s->s_name)}});
}
void outlet_list(t_outlet* x, t_symbol*, int argc, t_atom* argv) {
    hostCall("outlet_list");
    Message m{"list", {}};
    for (int i = 0; i < argc; i++) m.args.push_back(fromAtom(argv[i]));
    x->sent.push_back(std::move(m));
}
void outlet_anything(t_outlet* x, t_symbol* s, int argc, t_atom* argv) {
    hostCall("outlet_anything");
    Message m{s->s_name, {}};
    for (int i = 0; i < argc; i++) m.args.push_back(fromAtom(argv[i]));
    x->sent.push_back(std::move(m));
}

void dsp_add(t_perfroutine f, int n, ...) {
    hostCall("dsp_add");
    va_list ap;
    va_start(ap, n);
    std::vector<t_int> w{reinterpret_cast<t_int>(f)};
    for (int i = 0; i < n; i++) w.push_back(va_arg(ap, t_int));
    va_end(ap);
    if (!st().constructing) throw std::logic_error("dsp_add outside a dsp method");
    stateOf(st().constructing).chain.push_back(std::move(w));
}

void dsp_addv(t_perfroutine f, int n, t_int* vec) {
    hostCall("dsp_addv");
    std::vector<t_int> w{reinterpret_cast<t_int>(f)};
    w.insert(w.end(), vec, vec + n);
    if (!st().constructing) throw std::logic_error("dsp_addv outside a dsp method");
    stateOf(st().constructing).chain.push_back(std::move(w));
}

// Gives an outlet of a multichannel class its channels, as the host does:
// a new signal of `nchans` channels of the block's length. With shared
// vectors, outlet k lies on the storage of signal inlet k (made large
// enough for any output), as the host may reuse an input's storage.
void signal_setmultiout(t_signal** sig, int nchans) {
    hostCall("signal_setmultiout");
    auto& s = st();
    if (!s.constructing) throw std::logic_error("signal_setmultiout outside a dsp method");
    auto& os = stateOf(s.constructing);
    const auto index = static_cast<size_t>(sig - os.signalList.data());
    const size_t nin = os.inputs.size();
    if (index < nin || index >= os.signalList.size()) throw std::logic_error("signal_setmultiout on no outlet");
    if (nchans < 1) {
        s.violations.push_back("signal_setmultiout with " + std::to_string(nchans) + " channels");
        nchans = 1;
    }
    const size_t n = static_cast<size_t>(s.blockSize) * static_cast<size_t>(nchans);
    auto& vec = os.vectors[index];
    const size_t k = index - nin;
    const bool borrow = os.shared && k < nin && os.vectors[k].size() >= n;
    if (!borrow) vec.assign(n, 0.0f);
    auto sigOut = std::make_unique<HostSignal>();
    sigOut->s_n = s.blockSize;
    sigOut->s_sr = s.sampleRate;
    sigOut->s_nchans = nchans;
    sigOut->s_overlap = 1;
    sigOut->s_nalloc = static_cast<int>(n);
    sigOut->s_vec = borrow ? os.vectors[k].data() : vec.data();
    os.signals[index] = std::move(sigOut);
    *sig = reinterpret_cast<t_signal*>(os.signals[index].get());
}

#ifdef sys_getversion
#undef sys_getversion  // 0.55's header renames calls to it; this is the function itself
#endif
#if PD_MAJOR_VERSION > 0 || PD_MINOR_VERSION >= 54
unsigned int sys_getversion(int* major, int* minor, int* bugfix) {
#else
void sys_getversion(int* major, int* minor, int* bugfix) {
#endif
    hostCall("sys_getversion");
    *major = 0;
    *minor = emulatedMinor();
    *bugfix = emulatesMultichannel() ? 2 : 1;
#if PD_MAJOR_VERSION > 0 || PD_MINOR_VERSION >= 54
    return static_cast<unsigned>(*minor << 8 | *bugfix);
#endif
}

t_float sys_getsr(void) {
    hostCall("sys_getsr");
    return st().sampleRate;
}
int sys_getblksize(void) { return st().blockSize; }

double clock_getlogicaltime(void) {
    hostCall("clock_getlogicaltime");
    return st().logicalTime;
}

void post(const char* fmt, ...) {
    hostCall("post");
    va_list ap;
    va_start(ap, fmt);
    addLine(vformat(fmt, ap), false);
    va_end(ap);
}
void startpost(const char* fmt, ...) {
    hostCall("startpost");
    va_list ap;
    va_start(ap, fmt);
    st().pendingLine += vformat(fmt, ap);
    va_end(ap);
}
void poststring(const char* s) {
    st().pendingLine += " ";
    st().pendingLine += s;
}
void postfloat(t_floatarg f) {
    char buf[64];
    snprintf(buf, sizeof buf, " %g", f);
    st().pendingLine += buf;
}
void endpost(void) {
    std::string line = st().pendingLine;
    st().pendingLine.clear();
    addLine(line, false);
}
void pd_error(const void*, const char* fmt, ...) {
    hostCall("pd_error");
    va_list ap;
    va_start(ap, fmt);
    addLine(vformat(fmt, ap), true);
    va_end(ap);
}
void logpost(const void*, int level, const char* fmt, ...) {
    hostCall("logpost");
    va_list ap;
    va_start(ap, fmt);
    addLine(vformat(fmt, ap), level <= 1);
    va_end(ap);
}
void bug(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    addLine("bug: " + vformat(fmt, ap), true);
    va_end(ap);
}

void* getbytes(size_t nbytes) {
    hostCall("getbytes");
    auto& s = st();
    const long k = s.allocations++;
    if (s.failFirst >= 0 && k >= s.failFirst && (s.failCount < 0 || k < s.failFirst + s.failCount)) return nullptr;
    // beyond this the host's allocator would fail on a test machine anyway
    constexpr size_t largest = size_t{1} << 30;
    if (nbytes > largest) return nullptr;
    void* p = std::calloc(1, nbytes ? nbytes : 1);
    s.blocks[p] = nbytes;
    return p;
}

void freebytes(void* x, size_t nbytes) {
    hostCall("freebytes");
    auto& s = st();
    auto it = s.blocks.find(x);
    if (it == s.blocks.end()) {
        s.violations.push_back("freebytes of a pointer the allocator never gave");
        return;
    }
    if (it->second != nbytes)
        s.violations.push_back("freebytes with " + std::to_string(nbytes) + " bytes for a block of " +
                               std::to_string(it->second));
    std::free(x);
    s.blocks.erase(it);
}

void* resizebytes(void* x, size_t oldsize, size_t newsize) {
    void* n = getbytes(newsize);
    if (n && x) std::memcpy(n, x, std::min(oldsize, newsize));
    if (x) freebytes(x, oldsize);
    return n;
}

t_pd* pd_findbyclass(t_symbol* s, const t_class* c) {
    hostCall("pd_findbyclass");
    if (c != garray_class) return nullptr;
    auto it = st().arrays.find(s);
    return it == st().arrays.end() ? nullptr : reinterpret_cast<t_pd*>(it->second.get());
}

int garray_getfloatwords(t_garray* x, int* size, t_word** vec) {
    hostCall("garray_getfloatwords");
    *size = static_cast<int>(x->words.size());
    *vec = x->words.data();
    return 1;
}

void garray_redraw(t_garray*) {}
void garray_usedindsp(t_garray*) {}

}  // extern "C"

// ----------------------------------------------------------------- test API

namespace testhost {

#if defined(__x86_64__) || defined(__i386__)
std::uint64_t floatControl() { return _mm_getcsr(); }
void setFloatControl(std::uint64_t control) { _mm_setcsr(static_cast<unsigned>(control)); }
std::uint64_t flushingDenormals(std::uint64_t control) { return control | 0x8040; }  // flush to zero, denormals are zero
#elif defined(__aarch64__)
std::uint64_t floatControl() {
    std::uint64_t v;
    __asm__ volatile("mrs %0, fpcr" : "=r"(v));
    return v;
}
void setFloatControl(std::uint64_t control) { __asm__ volatile("msr fpcr, %0" : : "r"(control)); }
std::uint64_t flushingDenormals(std::uint64_t control) { return control | (1u << 24); }  // FZ
#elif defined(__arm__)
std::uint64_t floatControl() {
    std::uint32_t v;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(v));
    return v;
}
void setFloatControl(std::uint64_t control) {
    __asm__ volatile("vmsr fpscr, %0" : : "r"(static_cast<std::uint32_t>(control)));
}
std::uint64_t flushingDenormals(std::uint64_t control) { return control | (1u << 24); }  // FZ
#else
#error "the in-process host knows no flush-to-zero control for this processor"
#endif


const std::vector<ConsoleLine>& loadLibrary() {
    auto& s = st();
    if (!s.libraryLoaded) {
        librarySetup();
        s.libraryLoaded = true;
        s.classesAtLoad = s.classes.size();
    }
    return s.loadConsole;
}

void loadSetup(const char* name, void (*setup)()) {
    auto& v = st().extraSetups;
    if (std::find(v.begin(), v.end(), name) != v.end()) return;
    v.push_back(name);
    setup();
}

std::vector<ClassInfo> classes() {
    std::vector<ClassInfo> out;
    for (auto& c : st().classes) {
        ClassInfo ci{c->name->s_name, c->creationArgs, {}, c->dsp != nullptr, c->help ? c->help->s_name : "",
                     out.size() < st().classesAtLoad};
        for (auto& m : c->methods) ci.methods.push_back({m.sel->s_name, m.args});
        if (c->bang) ci.methods.push_back({"bang", {}});
        if (c->flt) ci.methods.push_back({"float", {A_FLOAT}});
        if (c->lst) ci.methods.push_back({"list", {A_GIMME}});
        if (c->sym) ci.methods.push_back({"symbol", {A_SYMBOL}});
        if (c->any) ci.methods.push_back({"anything", {A_GIMME}});
        out.push_back(std::move(ci));
    }
    return out;
}

Host::Host(float sampleRate, int blockSize) {
    loadLibrary();
    auto& s = st();
    if (s.hostAlive) throw std::logic_error("one Host at a time");
    s.hostAlive = true;
    s.sampleRate = sampleRate;
    s.blockSize = blockSize;
    s.logicalTime = 0;
    s.console.clear();
    s.blocks.clear();
    s.allocations = 0;
    s.failFirst = -1;
    s.violations.clear();
    s.arrays.clear();
}

Host::~Host() {
    auto& s = st();
    // Every test's host ends balanced and clean, whether or not the test asks.
    if (!s.objects.empty()) ADD_FAILURE() << s.objects.size() << " object(s) outlived the host";
    if (!s.blocks.empty()) {
        long long bytes = 0;
        for (auto& [p, n] : s.blocks) bytes += static_cast<long long>(n);
        ADD_FAILURE() << s.blocks.size() << " block(s) of memory, " << bytes << " bytes, never returned";
    }
    for (auto& v : s.violations) ADD_FAILURE() << v;
    for (auto& [p, n] : s.blocks) std::free(p);
    s.blocks.clear();
    s.arrays.clear();
    s.hostAlive = false;
}

void Host::setSampleRate(float sr) { st().sampleRate = sr; }
void Host::setBlockSize(int n) { st().blockSize = n; }
float Host::sampleRate() const { return st().sampleRate; }
int Host::blockSize() const { return st().blockSize; }
void Host::setLogicalTime(double t) { st().logicalTime = t; }
const std::vector<ConsoleLine>& Host::console() const { return st().console; }
std::vector<std::string> Host::consoleText() const {
    std::vector<std::string> v;
    for (auto& l : st().console) v.push_back(l.text);
    return v;
}
void Host::clearConsole() { st().console.clear(); }
long Host::liveBlocks() const { return static_cast<long>(st().blocks.size()); }
long long Host::liveBytes() const {
    long long n = 0;
    for (auto& [p, b] : st().blocks) n += static_cast<long long>(b);
    return n;
}
long Host::totalAllocations() const { return st().allocations; }
void Host::failAllocations(long first, long count) {
    st().failFirst = st().allocations + first;
    st().failCount = count;
}
const std::vector<std::string>& Host::violations() const { return st().violations; }

void Host::makeArray(const std::string& name, std::vector<float> values) {
    auto a = std::make_unique<_garray>();
    for (float v : values) {
        t_word w;
        w.w_float = v;
        a->words.push_back(w);
    }
    st().arrays[gensym(name.c_str())] = std::move(a);
    rebuildDsp();
}

// As the host does when an array is resized, deleted or defined while DSP
// runs: every object's dsp method runs again before its next block.
void Host::rebuildDsp() {
    for (auto& [o, state] : st().objects) state.dspStarted = false;
}

void Host::deleteArray(const std::string& name) {
    if (st().arrays.erase(gensym(name.c_str()))) rebuildDsp();
}

std::vector<float> Host::array(const std::string& name) const {
    auto it = st().arrays.find(gensym(name.c_str()));
    if (it == st().arrays.end()) return {};
    std::vector<float> v;
    for (auto& w : it->second->words) v.push_back(w.w_float);
    return v;
}

Object::Object(const std::string& className, std::vector<Atom> args) {
    loadLibrary();
    t_symbol* name = gensym(className.c_str());
    t_class* c = nullptr;
    for (auto& k : st().classes)
        if (k->name == name) c = k.get();
    if (!c) {
        pd_error(nullptr, "%s ... couldn't create", className.c_str());
        return;
    }
    std::vector<t_atom> atoms;
    for (auto& a : args) atoms.push_back(toAtom(a));
    void* r = nullptr;
    if (!callTyped(reinterpret_cast<t_method>(c->ctor), nullptr, name, c->creationArgs,
                   static_cast<int>(atoms.size()), atoms.data(), &r, className.c_str()) ||
        !r) {
        pd_error(nullptr, "%s ... couldn't create", className.c_str());
        return;
    }
    obj_ = static_cast<t_object*>(r);
}

Object::~Object() {
    if (!obj_) return;
    t_class* c = obj_->ob_pd;
    if (c->freeFn) reinterpret_cast<void (*)(void*)>(c->freeFn)(obj_);
    st().objects.erase(obj_);
    std::free(obj_);
}

void Object::send(const std::string& selector, std::vector<Atom> args, int inlet) {
    std::vector<t_atom> atoms;
    for (auto& a : args) atoms.push_back(toAtom(a));
    sendToInlet(obj_, inlet, gensym(selector.c_str()), std::move(atoms));
}
void Object::sendFloat(float f, int inlet) { send("float", {f}, inlet); }
void Object::bang(int inlet) { send("bang", {}, inlet); }
void Object::list(std::vector<Atom> args, int inlet) { send("list", std::move(args), inlet); }

int Object::inlets() const { return 1 + static_cast<int>(stateOf(obj_).inlets.size()); }
int Object::outlets() const { return static_cast<int>(stateOf(obj_).outlets.size()); }
bool Object::inletIsSignal(int inlet) const {
    if (inlet == 0) return mainInletIsSignal(obj_->ob_pd);
    return stateOf(obj_).inlets.at(inlet - 1)->kind == _inlet::Signal;
}
bool Object::outletIsSignal(int outlet) const { return stateOf(obj_).outlets.at(outlet)->type == &s_signal; }
int Object::signalInlets() const {
    int n = 0;
    for (int i = 0; i < inlets(); i++) n += inletIsSignal(i);
    return n;
}
int Object::signalOutlets() const {
    int n = 0;
    for (auto& o : stateOf(obj_).outlets) n += o->type == &s_signal;
    return n;
}
const std::vector<Message>& Object::sent(int outlet) const { return stateOf(obj_).outlets.at(outlet)->sent; }
std::vector<Message> Object::take(int outlet) {
    auto v = std::move(stateOf(obj_).outlets.at(outlet)->sent);
    stateOf(obj_).outlets.at(outlet)->sent.clear();
    return v;
}

void Object::setInput(int signalInlet, std::vector<float> samples) {
    std::vector<std::vector<float>> one;
    one.push_back(std::move(samples));
    setInputChannels(signalInlet, std::move(one));
}

void Object::setInputChannels(int signalInlet, std::vector<std::vector<float>> channels) {
    auto& os = stateOf(obj_);
    const int n = signalInlets();
    os.inputs.resize(n);
    os.inputPos.resize(n);
    if (channels.empty()) channels.emplace_back();
    // a new channel count is a new connection: the host rebuilds its chain
    if (os.inputs.at(signalInlet).size() != channels.size()) os.dspStarted = false;
    os.inputs.at(signalInlet) = std::move(channels);
    os.inputPos.at(signalInlet) = 0;
}

void Object::shareBuffers(bool shared) {
    stateOf(obj_).shared = shared;
    stateOf(obj_).dspStarted = false;
}

int Object::outputChannels(int signalOutlet) const {
    auto& os = stateOf(obj_);
    const size_t at = os.inputs.size() + static_cast<size_t>(signalOutlet);
    if (at >= os.signals.size() || !os.signals[at]) return 0;
    return emulatesMultichannel() ? os.signals[at]->s_nchans : 1;
}

bool Object::refused() const { return stateOf(obj_).refused; }

void Object::startDsp() {
    auto& s = st();
    auto& os = stateOf(obj_);
    t_class* c = obj_->ob_pd;
    os.chain.clear();
    os.dspStarted = true;
    os.refused = false;
    if (!c->dsp) return;
    const int nin = signalInlets(), nout = signalOutlets();
    const int n = s.blockSize;
    os.inputs.resize(nin);
    os.inputPos.resize(nin);
    // every inlet carries at least one channel (its constant while unfed)
    std::vector<int> inChannels(nin, 1);
    int widest = 1;
    for (int i = 0; i < nin; i++) {
        inChannels[i] = std::max<int>(1, static_cast<int>(os.inputs[i].size()));
        if (!emulatesMultichannel()) inChannels[i] = 1;  // 0.53 has no channels: only the first is fed
        widest = std::max(widest, inChannels[i]);
    }
    const bool multichannelClass = emulatesMultichannel() && (c->flags & classMultichannel);
    os.vectors.assign(nin + nout, {});
    os.signals.clear();
    os.signals.resize(nin + nout);
    os.signalList.assign(nin + nout, nullptr);
    auto makeSignal = [&](int i, int channels, size_t room) {
        os.vectors[i].assign(room, 0.0f);
        auto sig = std::make_unique<HostSignal>();
        sig->s_n = n;
        sig->s_sr = s.sampleRate;
        sig->s_nchans = channels;
        sig->s_overlap = 1;
        sig->s_nalloc = static_cast<int>(room);
        sig->s_vec = os.vectors[i].data();
        os.signalList[i] = reinterpret_cast<t_signal*>(sig.get());
        os.signals[i] = std::move(sig);
    };
    // with shared vectors an input's storage may become an output's, so it
    // has room for the widest output
    for (int i = 0; i < nin; i++)
        makeSignal(i, inChannels[i], static_cast<size_t>(n) * (os.shared ? widest * 2 : inChannels[i]));
    if (!multichannelClass) {
        if (widest > 1) {
            // the host's refusal: the object stays out of the chain, its outlets silent
            pd_error(obj_, "object %s can't take multichannel inputs", c->name->s_name);
            os.refused = true;
        }
        for (int k = 0; k < nout; k++) {
            const int i = nin + k;
            makeSignal(i, 1, static_cast<size_t>(n));
            if (os.shared && k < nin) os.signals[i]->s_vec = os.vectors[k].data();
        }
        if (os.refused) return;
    }
    s.constructing = obj_;
    reinterpret_cast<void (*)(void*, t_signal**)>(c->dsp)(obj_, os.signalList.data());
    s.constructing = nullptr;
    for (int k = 0; k < nout; k++)
        if (!os.signals[nin + k]) {
            s.violations.push_back("the dsp method gave signal outlet " + std::to_string(k) + " no channels");
            makeSignal(nin + k, 1, static_cast<size_t>(n));
        }
}

std::vector<std::vector<float>> Object::run(int blocks) {
    std::vector<std::vector<std::vector<float>>> out(signalOutlets());
    runBlocks(blocks, &out);
    std::vector<std::vector<float>> first;
    for (auto& o : out) first.push_back(o.empty() ? std::vector<float>{} : std::move(o[0]));
    return first;
}

std::vector<std::vector<std::vector<float>>> Object::runChannels(int blocks) {
    std::vector<std::vector<std::vector<float>>> out(signalOutlets());
    runBlocks(blocks, &out);
    return out;
}

void Object::tick(int blocks) { runBlocks(blocks, nullptr); }

void Object::runBlocks(int blocks, std::vector<std::vector<std::vector<float>>>* out) {
    auto& s = st();
    auto& os = stateOf(obj_);
    const int nin = signalInlets(), nout = signalOutlets();
    const int n = s.blockSize;
    // which constant each signal inlet carries while unfed
    std::vector<const t_float*> constants;
    for (int i = 0, k = 0; i < inlets(); i++) {
        if (!inletIsSignal(i)) continue;
        if (i == 0)
            constants.push_back(obj_->ob_pd->floatSignalIn > 0
                                    ? reinterpret_cast<t_float*>(reinterpret_cast<char*>(obj_) +
                                                                 obj_->ob_pd->floatSignalIn)
                                    : nullptr);
        else
            constants.push_back(&os.inlets[i - 1]->signalValue);
        k++;
    }
    const std::uint64_t savedControl = floatControl();
    size_t done = out && nout > 0 && !(*out)[0].empty() ? (*out)[0][0].size() : 0;
    for (int b = 0; b < blocks; b++) {
        if (!os.dspStarted) startDsp();
        for (int i = 0; i < nin; i++) {
            t_sample* vec = os.signals[i]->s_vec;
            const int channels = os.signals[i]->s_nchans;
            auto& src = os.inputs[i];
            const size_t pos = os.inputPos[i];
            const t_float constant = constants[i] ? *constants[i] : 0;
            for (int c = 0; c < channels; c++) {
                const std::vector<float>* from = static_cast<size_t>(c) < src.size() ? &src[c] : nullptr;
                for (int j = 0; j < n; j++) {
                    const size_t at = pos + static_cast<size_t>(j);
                    vec[c * n + j] = from && at < from->size() ? (*from)[at] : constant;
                }
            }
            os.inputPos[i] = pos + static_cast<size_t>(n);
        }
        for (int k = 0; k < nout; k++) {
            HostSignal& o = *os.signals[nin + k];
            const bool lent = os.shared && k < nin;
            if (!lent) std::fill(o.s_vec, o.s_vec + static_cast<size_t>(n) * static_cast<size_t>(o.s_nchans), 0.0f);
        }
        setFloatControl(flushingDenormals(savedControl));  // as the host runs DSP
        s.inPerform++;
        for (auto& w : os.chain) {
            auto fn = reinterpret_cast<t_perfroutine>(w[0]);
            t_int* end = fn(w.data());
            if (end != w.data() + w.size())
                s.violations.push_back("perform routine returned the wrong position in its argument list");
        }
        s.inPerform--;
        setFloatControl(savedControl);
        for (int k = 0; out && k < nout; k++) {
            const HostSignal& o = *os.signals[nin + k];
            auto& chans = (*out)[k];
            const int channels = os.refused ? 1 : o.s_nchans;
            // a channel that appears later was silent before, as [snake~ out] shows it
            while (chans.size() < static_cast<size_t>(channels)) chans.emplace_back(done, 0.0f);
            for (size_t c = 0; c < chans.size(); c++) {
                if (os.refused || c >= static_cast<size_t>(channels)) {
                    chans[c].insert(chans[c].end(), n, 0.0f);
                    continue;
                }
                const t_sample* v = o.s_vec + c * static_cast<size_t>(n);
                chans[c].insert(chans[c].end(), v, v + n);
            }
        }
        done += static_cast<size_t>(n);
        s.logicalTime += 32.0 * 441.0 * 1000.0 * n / s.sampleRate;  // the host's time units per block
    }
}

}  // namespace testhost
