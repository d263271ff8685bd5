/* The library's entry points, for an app that embeds the host (libpd) and
 * links the library in (libquavelet.a, CMake: find_package(quavelet) and
 * the target quavelet::quavelet). Call quavelet_setup() once, after
 * libpd_init() and before opening a patch that uses the library's classes:
 * it registers them all and posts the load banner, as loading the plug-in
 * does. The other three register what the loader leaves out. */
#ifndef QUAVELET_H
#define QUAVELET_H

#ifdef __cplusplus
extern "C" {
#endif

void quavelet_setup(void);
void gen20_setup(void);        /* the table generator gen20 */
void gq_tilde_setup(void);     /* gq~, a second equalizer class */
void escal_tilde_setup(void);  /* escalator~ alone, without the loader */

#ifdef __cplusplus
}
#endif

#endif
