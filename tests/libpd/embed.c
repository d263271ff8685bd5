/* An app that embeds the host through libpd and plays a patch with the
 * library's classes, built two ways:
 *   quavelet-embed-plugin  finds the plug-in on its search path through
 *                          [declare -lib quavelet], as a patch does;
 *   quavelet-embed-static  links libquavelet.a in and calls quavelet_setup()
 *                          after libpd_init(), as an app that cannot load
 *                          plug-ins does (and the further entries for
 *                          -lib gen20, -lib gq~ and -lib escal~).
 * It takes the host's own command line for a batch run, so that the
 * real-host suite runs in it unchanged (QUAVELET_PD names it):
 *   -r RATE  -path DIR  -lib NAME  -open PATCH  -send "RECEIVER MESSAGE..."
 * (-nogui -batch -noaudio -noprefs -nostdpath -stderr: what it does anyway).
 * As the host's batch mode, it computes blocks as fast as it can until
 * the patch sends "pd quit"; what the host prints goes to stderr. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <z_libpd.h>

#ifdef QUAVELET_EMBED_STATIC
#include <quavelet.h>
#endif

static int quit;

/* Pd computes with subnormal floats flushed to zero; libpd leaves the
 * processor as it finds it, so an app sets the mode on the thread that
 * computes the audio. Without it a decaying tail passes through
 * subnormals: slow, and other samples than Pd's. */
static void flush_subnormals(void) {
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | 0x8040); /* flush to zero, denormals are zero */
#elif defined(__aarch64__)
    unsigned long fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    __asm__ volatile("msr fpcr, %0" : : "r"(fpcr | (1ul << 24))); /* FZ */
#elif defined(__arm__)
    unsigned fpscr;
    __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
    __asm__ volatile("vmsr fpscr, %0" : : "r"(fpscr | (1u << 24))); /* FZ */
#endif
}

static void print_to_stderr(const char *s) { fputs(s, stderr); }

/* libpd has no hook for "pd quit": a receiver of our own bound to "pd" sees
 * every message to it, that one included. */
static void message_to_pd(const char *recv, const char *msg, int argc, t_atom *argv) {
    (void)argc;
    (void)argv;
    if (strcmp(recv, "pd") == 0 && strcmp(msg, "quit") == 0) quit = 1;
}

/* Loads a plug-in library as a patch does: a patch of one [declare -lib],
 * opened from a folder of its own; the host looks the library up there and
 * then on its search path. */
static int load_plugin(const char *name) {
    char dir[] = "/tmp/quavelet-embed-XXXXXX";
    if (!mkdtemp(dir)) return 0;
    char path[sizeof dir + 16];
    snprintf(path, sizeof path, "%s/load.pd", dir);
    FILE *f = fopen(path, "w");
    if (!f) return 0;
    fprintf(f, "#N canvas 0 0 200 100 12;\n#X declare -lib %s;\n", name);
    fclose(f);
    void *patch = libpd_openfile("load.pd", dir);
    remove(path);
    rmdir(dir);
    return patch != NULL;
}

#ifdef QUAVELET_EMBED_STATIC
/* The linked-in entries, by the names of the libraries whose setups they are
 * (the host's rule: "gq~" is set up by gq_tilde_setup). */
static const struct {
    const char *library;
    void (*setup)(void);
} linked_in[] = {
    {"quavelet", quavelet_setup},
    {"gen20", gen20_setup},
    {"gq~", gq_tilde_setup},
    {"escal~", escal_tilde_setup},
};
#endif

static int load_library(const char *name) {
#ifdef QUAVELET_EMBED_STATIC
    for (size_t i = 0; i < sizeof linked_in / sizeof linked_in[0]; i++)
        if (strcmp(name, linked_in[i].library) == 0) {
            linked_in[i].setup();
            return 1;
        }
#endif
    return load_plugin(name);
}

static int open_patch(const char *path) {
    const char *slash = strrchr(path, '/');
    char dir[4096] = ".";
    if (slash) {
        const size_t n = (size_t)(slash - path);
        if (n >= sizeof dir) return 0;
        memcpy(dir, path, n);
        dir[n] = 0;
    }
    return libpd_openfile(slash ? slash + 1 : path, dir) != NULL;
}

/* "RECEIVER SELECTOR ARGS...", as the host reads it: floats where a word
 * reads as one, and a message that begins with a float is a list. */
static int is_float(const char *word, float *value) {
    char *end;
    *value = strtof(word, &end);
    return *end == 0 && end != word;
}

static int send_message(char *text) {
    char *words[64];
    int n = 0;
    for (char *w = strtok(text, " "); w && n < 64; w = strtok(NULL, " ")) words[n++] = w;
    if (n < 2) return 0;
    float v;
    const int list = is_float(words[1], &v);
    libpd_start_message(list ? n - 1 : n - 2);
    for (int i = list ? 1 : 2; i < n; i++) {
        if (is_float(words[i], &v))
            libpd_add_float(v);
        else
            libpd_add_symbol(words[i]);
    }
    return (list ? libpd_finish_list(words[0]) : libpd_finish_message(words[0], words[1])) == 0;
}

int main(int argc, char **argv) {
    int rate = 44100;
    flush_subnormals();  /* this one thread computes everything, from the first message on */
    libpd_init();
    /* libpd_init() sets its own hooks: ours after it */
    libpd_set_printhook(print_to_stderr);
    libpd_set_messagehook(message_to_pd);
    /* the options in the host's order: search path, rate, libraries, patches */
    for (int i = 1; i + 1 < argc; i++) {
        if (strcmp(argv[i], "-path") == 0) libpd_add_to_search_path(argv[++i]);
        else if (strcmp(argv[i], "-r") == 0) rate = atoi(argv[++i]);
    }
    if (libpd_init_audio(2, 2, rate) != 0) {
        fprintf(stderr, "quavelet-embed: no audio at %d Hz\n", rate);
        return 1;
    }
    libpd_bind("pd");
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "-lib") == 0 && !load_library(argv[++i]))
            fprintf(stderr, "quavelet-embed: %s: can't load library\n", argv[i]);
    for (int i = 1; i + 1 < argc; i++) {
        if (strcmp(argv[i], "-open") == 0 && !open_patch(argv[++i]))
            fprintf(stderr, "quavelet-embed: %s: can't open\n", argv[i]);
        else if (strcmp(argv[i], "-send") == 0 && !send_message(argv[++i]))
            fprintf(stderr, "quavelet-embed: %s: can't send\n", argv[i]);
    }
    float in[64 * 2] = {0}, out[64 * 2];
    while (!quit) libpd_process_float(1, in, out);
    return 0;
}
