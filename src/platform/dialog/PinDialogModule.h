/* The PIN dialog lives in a module of its own, loaded when a PIN is first
 * needed: the window toolkit and its X libraries then cost nothing to a host
 * that never asks, and a host runs where they are not installed. A plain C
 * interface, so nothing of either side's C++ runtime crosses it. */
#ifndef TALVOR_PLATFORM_DIALOG_PIN_DIALOG_MODULE_H
#define TALVOR_PLATFORM_DIALOG_PIN_DIALOG_MODULE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TALVOR_PIN_DIALOG_MODULE "libtalvor-pin-dialog.so"
#define TALVOR_PIN_DIALOG_ENTRY "talvor_pin_dialog_ask"
/* The longest PIN the field takes. */
#define TALVOR_PIN_DIALOG_MAX 256

enum talvor_pin_dialog_result {
    TALVOR_PIN_DIALOG_ACCEPTED = 0,
    TALVOR_PIN_DIALOG_CANCELED = 1,   /* Cancel, Escape or the window closed */
    TALVOR_PIN_DIALOG_NO_DISPLAY = 2, /* no X display to show it on */
    TALVOR_PIN_DIALOG_FAILED = 3      /* the toolkit failed */
};

struct talvor_pin_dialog_request {
    const char* title;              /* UTF-8 */
    const char* prompt;             /* UTF-8 */
    int echo;                       /* nonzero: the typed text is shown */
    const unsigned char* logo_png;  /* the window's icon, or NULL */
    size_t logo_size;
};

/* Shows the dialog and waits until it is closed; one at a time per process.
 * On ACCEPTED the PIN is in pin[0 .. *length) (not terminated; capacity at
 * least TALVOR_PIN_DIALOG_MAX); the module keeps no copy of it. */
typedef int (*talvor_pin_dialog_ask_fn)(const struct talvor_pin_dialog_request* request, char* pin,
                                        size_t capacity, size_t* length);

#ifdef __cplusplus
}
#endif

#endif
