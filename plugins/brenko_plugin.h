/* The plugin interface of the Brenko runtime: plain C, versioned.
 *
 * A plugin is a shared library (an ELF object of the runtime's machine) that
 * exports
 *
 *     const BrenkoPlugin* brenko_plugin_create(const BrenkoHost* host, int abi_version);
 *
 * The runtime loads it with dlopen(RTLD_NOW | RTLD_LOCAL), calls the entry
 * once with BRENKO_PLUGIN_ABI and keeps the table it returns until program
 * end. A plugin that cannot serve that version returns NULL (it is then not
 * loaded); a table whose abi_version differs is refused as well.
 *
 * Texts cross the boundary as UTF-8 with a length, never NUL-terminated by
 * contract. Texts the plugin hands back go through host->set_text into a
 * BrenkoOut the runtime owns. Out texts the runtime writes into service
 * parameters stay valid until the plugin function the runtime called
 * returns (outside such a call: until the next service call).
 *
 * Everything runs on the runtime's one user-interface thread, in-process: a
 * plugin that crashes takes the runtime with it. C++ exceptions that leave a
 * plugin function are caught at the boundary and reported as a plugin error,
 * but a plugin should not let them escape.
 */
#ifndef BRENKO_PLUGIN_H
#define BRENKO_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BRENKO_PLUGIN_ABI 1
#define BRENKO_PLUGIN_ENTRY "brenko_plugin_create"

/* A text: UTF-8 bytes and their count. */
typedef struct BrenkoText {
    const char* data;
    size_t length;
} BrenkoText;

/* Where a plugin writes a text it returns (host->set_text). */
typedef struct BrenkoOut BrenkoOut;

/* The types of service parameters. */
enum BrenkoType {
    BRENKO_TEXT = 1,   /* text, length */
    BRENKO_BOOL = 2,   /* integer: 0 false, anything else true; written as 1 or 0 */
    BRENKO_INT16 = 3,  /* integer, -32768..32767 */
    BRENKO_INT32 = 4,  /* integer */
    BRENKO_DOUBLE = 5  /* number */
};

/* One service parameter. The caller sets type and the member of that type;
 * the runtime refuses a parameter of another type than the service expects,
 * and writes results into the same members. */
typedef struct BrenkoValue {
    int32_t type;
    int32_t integer;
    double number;
    const char* text;
    size_t length;
} BrenkoValue;

typedef struct BrenkoHost {
    uint32_t abi_version; /* BRENKO_PLUGIN_ABI */
    uint32_t size;        /* sizeof(BrenkoHost) */
    void* context;        /* the runtime's; pass the host back unchanged */

    /* Stores a text as the result of a plugin function. */
    void (*set_text)(BrenkoOut* out, const char* data, size_t length);

    /* A runtime service by name (any case): GetNextOption GetSingleOption
     * SingleOptionPresent SplitVarName SplitLine1 SplitLineO CallErrorIR
     * Interrupt SucheLabel GetColor Rechne FindFile DoSubst ActivateWindow
     * GetLastEvent SetVar. Returns 1 when served; 0 for an unknown name or
     * wrong parameters, which the runtime reports as a plugin error. */
    int (*service)(const struct BrenkoHost* host, const char* name, size_t name_length, BrenkoValue* params,
                   int count);

    /* Hosted controls on a view window (an empty window name: the current
     * one). add_control makes the control the plugin declares for prog_id
     * (create_control below) under the element name item_id and returns
     * its QWidget*, or NULL; an item already there is returned as it is;
     * no_create only looks it up. */
    void* (*add_control)(const struct BrenkoHost* host, BrenkoText window, BrenkoText prog_id, BrenkoText item_id,
                         int no_create);
    void* (*get_control)(const struct BrenkoHost* host, BrenkoText window, BrenkoText item_id);
    int (*remove_control)(const struct BrenkoHost* host, BrenkoText window, BrenkoText item_id);
    /* An event of a hosted control (the QWidget* add_control returned),
     * dispatched as the control's script event. */
    void (*control_event)(const struct BrenkoHost* host, void* control, BrenkoText event_name);
} BrenkoHost;

/* The plugin's table. Required: cmd_number, execute. Every other member may
 * be NULL. self is handed back to each call. */
typedef struct BrenkoPlugin {
    uint32_t abi_version; /* BRENKO_PLUGIN_ABI */
    uint32_t size;        /* sizeof(BrenkoPlugin) */
    void* self;

    /* The command number the plugin serves (57 and above). */
    int16_t (*cmd_number)(void* self);
    /* At every run start; the result is not used. */
    int (*init)(void* self);
    /* At program end. */
    void (*do_stop)(void* self);
    /* Before each of its commands and when the current view window changes:
     * the window's name in; a name written to form_out makes that window
     * current (nothing written: it stays). */
    void (*set_current_form)(void* self, BrenkoText form, BrenkoOut* form_out);
    /* A script line with the plugin's command number, its argument
     * substituted; para_out may receive a changed argument. */
    int16_t (*execute)(void* self, BrenkoText para, BrenkoOut* para_out);
    /* A placeholder name the runtime does not know (upper case) and its
     * argument as written: the value written to result, nothing when the
     * plugin does not know the name either. */
    void (*do_subst)(void* self, BrenkoText name, BrenkoText para, int no_ui, BrenkoOut* result);
    /* An assignment no built-in name took: non-zero when handled. */
    int16_t (*set_special_var)(void* self, BrenkoText name, BrenkoText value);

    /* Hosted controls: the ProgIDs the plugin makes controls for (a NULL
     * terminated list of UTF-8 texts, or NULL), and the maker: a new
     * QWidget* with parent (a QWidget*) for one of them, or NULL. */
    const char* const* prog_ids;
    void* (*create_control)(void* self, BrenkoText prog_id, void* parent);

    /* Members for the script editor; the runtime does not call them. */
    float (*version)(void* self);
    int (*valid_in_ide)(void* self);
    int (*com_paras)(void* self, BrenkoOut* keyword, BrenkoOut* def_para, BrenkoOut* para_def, BrenkoOut* opt_def,
                     BrenkoOut* comment);
    void (*var_category)(void* self, BrenkoOut* result);

    /* The table is no longer used (after do_stop, at program end). */
    void (*release)(void* self);
} BrenkoPlugin;

typedef const BrenkoPlugin* (*BrenkoPluginCreate)(const BrenkoHost* host, int abi_version);

#ifdef __cplusplus
}
#endif

#endif /* BRENKO_PLUGIN_H */
