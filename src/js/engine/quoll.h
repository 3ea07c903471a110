// Public interface of the quoll JavaScript engine: contexts, values, heap and magic strings.
#pragma once

#include <cstddef>
#include <cstdint>

// The 32-bit tagged value word. The low three bits are the type tag; see ecma_value.h for the
// encoding. Every value the engine returns belongs to the caller and is given back with
// quoll_release_value.
typedef uint32_t quoll_value_t;

// Kinds reported by quoll_value_get_type.
typedef enum {
    QUOLL_TYPE_NONE = 0,
    QUOLL_TYPE_UNDEFINED = 1,
    QUOLL_TYPE_NULL = 2,
    QUOLL_TYPE_BOOLEAN = 3,
    QUOLL_TYPE_NUMBER = 4,
    QUOLL_TYPE_STRING = 5,
    QUOLL_TYPE_OBJECT = 6,
    QUOLL_TYPE_FUNCTION = 7,
    QUOLL_TYPE_ERROR = 8,
} quoll_type_t;

// Standard error kinds, as created by quoll_create_error and reported by quoll_get_error_type.
typedef enum {
    QUOLL_ERROR_NONE = 0,
    QUOLL_ERROR_COMMON = 1,
    QUOLL_ERROR_EVAL = 2,
    QUOLL_ERROR_RANGE = 3,
    QUOLL_ERROR_REFERENCE = 4,
    QUOLL_ERROR_SYNTAX = 5,
    QUOLL_ERROR_TYPE = 6,
    QUOLL_ERROR_URI = 7,
} quoll_error_t;

// Codes handed to quoll_fatal and on to the host's quoll_port_fatal.
typedef enum {
    ERR_OUT_OF_MEMORY = 10,
    ERR_SYSCALL = 11,
    ERR_REF_COUNT_LIMIT = 12,
    ERR_DISABLED_BYTE_CODE = 13,
    ERR_FAILED_INTERNAL_ASSERTION = 120,
} quoll_fatal_code_t;

// Flags of quoll_init.
enum : uint32_t {
    QUOLL_INIT_MEM_STATS = 0x4u, // a statistics report at heap finalisation (none printed)
    QUOLL_INIT_MEM_GC_BEFORE_LIMIT = 0x20u, // collect before an allocation reaches the limit
    QUOLL_INIT_LINE_INFO_PER_LINE = 0x40u,  // read by the parser
};

// Severity handed to the low-memory callback.
typedef enum {
    QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW = 0,
    QMEM_FREE_UNUSED_MEMORY_SEVERITY_HIGH = 1,
} qmem_free_unused_memory_severity_t;

typedef void (*qmem_free_unused_memory_callback_t)(qmem_free_unused_memory_severity_t severity);

// The allocator statistics kept in the context; every field is a byte or event count.
typedef struct {
    size_t size;
    size_t allocated_bytes;
    size_t peak_allocated_bytes;
    size_t waste_bytes;
    size_t peak_waste_bytes;
    size_t byte_code_bytes;
    size_t peak_byte_code_bytes;
    size_t string_bytes;
    size_t peak_string_bytes;
    size_t object_bytes;
    size_t peak_object_bytes;
    size_t property_bytes;
    size_t peak_property_bytes;
    size_t skip_count;
    size_t nonskip_count;
    size_t alloc_count;
    size_t free_count;
    size_t alloc_iter_count;
    size_t free_iter_count;
} qmem_heap_stats_t;

// What quoll_get_memory_stats reports to the host.
typedef struct {
    size_t version;
    size_t size;
    size_t allocated_bytes;
    size_t peak_allocated_bytes;
    size_t reserved[4];
} quoll_heap_stats_t;

// Per-context data of a host module: one static record per kind of data.
typedef struct {
    void (*init_cb)(void *data);
    void (*deinit_cb)(void *data);
    void (*finalize_cb)(void *data);
    size_t bytes_needed;
} quoll_context_data_manager_t;

// Native function handler: (function object, this, arguments, count) -> value or error reference.
typedef quoll_value_t (*quoll_external_handler_t)(const quoll_value_t function_obj,
                                                  const quoll_value_t this_val,
                                                  const quoll_value_t args_p[],
                                                  const uint32_t args_count);

struct quoll_context_t;
typedef struct quoll_context_t quoll_context_t;

typedef void *(*quoll_context_alloc_t)(size_t size, void *user_data);

// ---- Port hooks: implemented by the host, called by the engine. ----
// The context every engine call works on; asked on every context access. It must stay the same
// for the whole of each engine call (callbacks into the host included), so the compiler may
// ask once where a function accesses the context many times.
__attribute__((const)) quoll_context_t *quoll_port_get_current_context(void);
// A fatal condition (quoll_fatal_code_t); never returns (the host unwinds to its recovery point).
[[noreturn]] void quoll_port_fatal(uint32_t code);
// Milliseconds since the epoch.
double quoll_port_get_current_time(void);
// Local time minus UTC in milliseconds.
double quoll_port_get_local_time_zone_adjustment(double unix_ms, bool is_utc);
// A job was added to an empty job queue.
void quoll_port_job_queue_not_empty(void);

// ---- Context and lifecycle ----
quoll_context_t *quoll_create_context(uint32_t heap_size, quoll_context_alloc_t alloc,
                                      void *user_data);
void quoll_init(uint32_t flags);
// Adds flags of quoll_init to those of the current context, once it runs.
void quoll_add_init_flags(uint32_t flags);
void quoll_cleanup(void);
void *quoll_get_context_data(const quoll_context_data_manager_t *manager_p);
void quoll_gc(uint32_t mode);
bool quoll_get_memory_stats(quoll_heap_stats_t *out_stats_p);
bool quoll_is_feature_enabled(uint32_t feature);
quoll_value_t quoll_run_all_enqueued_jobs(void);
// Runs the oldest queued job only: its result (an error value when it threw), undefined when the
// queue is empty.
quoll_value_t quoll_run_one_enqueued_job(void);
bool quoll_has_enqueued_jobs(void);
[[noreturn]] void quoll_fatal(uint32_t code);
// Callable from any thread: the script running now, and every later run until the next
// quoll_init, aborts at its next backward jump or call with an abort no script can catch.
void quoll_request_stop(void);

// ---- Heap ----
void *quoll_heap_alloc(size_t size);
void quoll_heap_free(void *mem_p, size_t size);
qmem_free_unused_memory_callback_t
qmem_register_free_unused_memory_callback(qmem_free_unused_memory_callback_t callback);
void qmem_unregister_free_unused_memory_callback(qmem_free_unused_memory_callback_t callback);

// ---- Magic strings and text validation ----
void quoll_register_magic_strings(const uint8_t *const *strings_p, uint32_t count,
                                  const uint32_t *sizes_p);
// The engine's own names are the ids below quoll_get_builtin_magic_string_count(); the names
// registered above are ids of their own, below the count registered.
uint32_t quoll_get_builtin_magic_string_count(void);
// The string value of the engine's own name with that id.
quoll_value_t quoll_create_builtin_magic_string(uint32_t id);
// The string value of the registered name with that id (a new reference).
quoll_value_t quoll_create_external_magic_string(uint32_t id);
// The id of the engine's own name that the value is held as; the builtin count when it is none.
uint32_t quoll_get_builtin_magic_string_id(const quoll_value_t value);
// The id of the registered name of these UTF-8 bytes; the registered count when none is.
uint32_t quoll_find_external_magic_string(const uint8_t *bytes_p, uint32_t size);
bool quoll_is_valid_utf8_string(const uint8_t *bytes_p, size_t size);
bool quoll_is_valid_cesu8_string(const uint8_t *bytes_p, size_t size);

// ---- Values ----
quoll_value_t quoll_acquire_value(quoll_value_t value);
void quoll_release_value(quoll_value_t value);

bool quoll_value_is_undefined(const quoll_value_t value);
bool quoll_value_is_null(const quoll_value_t value);
bool quoll_value_is_boolean(const quoll_value_t value);
bool quoll_value_is_number(const quoll_value_t value);
bool quoll_value_is_string(const quoll_value_t value);
bool quoll_value_is_object(const quoll_value_t value);
bool quoll_value_is_error(const quoll_value_t value);
bool quoll_value_is_abort(const quoll_value_t value);
bool quoll_value_is_array(const quoll_value_t value);
bool quoll_value_is_function(const quoll_value_t value);
bool quoll_value_is_constructor(const quoll_value_t value);
quoll_type_t quoll_value_get_type(const quoll_value_t value);

bool quoll_get_boolean_value(const quoll_value_t value);
double quoll_get_number_value(const quoll_value_t value);

bool quoll_value_to_boolean(const quoll_value_t value);
quoll_value_t quoll_value_to_number(const quoll_value_t value);
quoll_value_t quoll_value_to_object(const quoll_value_t value);
quoll_value_t quoll_value_to_primitive(const quoll_value_t value);
quoll_value_t quoll_value_to_string(const quoll_value_t value);

quoll_value_t quoll_create_undefined(void);
quoll_value_t quoll_create_null(void);
quoll_value_t quoll_create_boolean(bool value);
quoll_value_t quoll_create_number(double value);
quoll_value_t quoll_create_number_infinity(bool sign);
quoll_value_t quoll_create_number_nan(void);
quoll_value_t quoll_create_string(const uint8_t *str_p);
quoll_value_t quoll_create_string_sz(const uint8_t *str_p, size_t str_size);
quoll_value_t quoll_create_string_from_utf8(const uint8_t *str_p);
quoll_value_t quoll_create_string_sz_from_utf8(const uint8_t *str_p, size_t str_size);

uint32_t quoll_get_string_size(const quoll_value_t value);
uint32_t quoll_get_utf8_string_size(const quoll_value_t value);
uint32_t quoll_get_string_length(const quoll_value_t value);
uint32_t quoll_get_utf8_string_length(const quoll_value_t value);
uint32_t quoll_string_to_char_buffer(const quoll_value_t value, uint8_t *buffer_p,
                                     uint32_t buffer_size);
uint32_t quoll_string_to_utf8_char_buffer(const quoll_value_t value, uint8_t *buffer_p,
                                          uint32_t buffer_size);
uint32_t quoll_substring_to_char_buffer(const quoll_value_t value, uint32_t start_pos,
                                        uint32_t end_pos, uint8_t *buffer_p, uint32_t buffer_size);
uint32_t quoll_substring_to_utf8_char_buffer(const quoll_value_t value, uint32_t start_pos,
                                             uint32_t end_pos, uint8_t *buffer_p,
                                             uint32_t buffer_size);

quoll_value_t quoll_create_error(quoll_error_t error_type, const uint8_t *message_p);
quoll_value_t quoll_create_error_sz(quoll_error_t error_type, const uint8_t *message_p,
                                    size_t message_size);
quoll_value_t quoll_create_error_from_value(quoll_value_t value, bool take);
quoll_value_t quoll_create_abort_from_value(quoll_value_t value, bool take);
quoll_value_t quoll_get_value_from_error(quoll_value_t value, bool release);
quoll_error_t quoll_get_error_type(quoll_value_t value);

// ---- Scripts ----
// Parses a script into a function of the global environment (the resource name is not used).
quoll_value_t quoll_parse(const uint8_t *resource_name_p, size_t resource_name_length,
                          const uint8_t *source_p, size_t source_size, uint32_t parse_opts);
// Parses a function body with a comma-separated parameter list (null: none).
quoll_value_t quoll_parse_function(const uint8_t *resource_name_p, size_t resource_name_length,
                                   const uint8_t *arg_list_p, size_t arg_list_size,
                                   const uint8_t *source_p, size_t source_size,
                                   uint32_t parse_opts);
// Runs a parsed script as global code: its completion value or an error reference.
quoll_value_t quoll_run(const quoll_value_t func_val);
// Indirect eval of the text.
quoll_value_t quoll_eval(const uint8_t *source_p, size_t source_size, uint32_t parse_opts);
// Init, parse, run and clean up; true when neither parse nor run gave an error.
bool quoll_run_simple(const uint8_t *script_source_p, size_t script_source_size, uint32_t flags);
quoll_value_t quoll_get_backtrace(uint32_t max_depth);

// ---- Objects and functions ----
quoll_value_t quoll_get_global_object(void);
quoll_value_t quoll_create_object(void);
quoll_value_t quoll_create_external_function(quoll_external_handler_t handler);
quoll_value_t quoll_get_property(const quoll_value_t obj_val, const quoll_value_t prop_name_val);
// true, or an error reference.
quoll_value_t quoll_set_property(const quoll_value_t obj_val, const quoll_value_t prop_name_val,
                                 const quoll_value_t value_to_set);
quoll_value_t quoll_call_function(const quoll_value_t func_obj_val, const quoll_value_t this_val,
                                  const quoll_value_t args_p[], uint32_t args_count);

// ---- Byte-code snapshots ----
// Compiles a script into a snapshot in the buffer: the number value of its byte length, or an
// error reference. Flags: bit 0 static, bit 1 strict mode.
quoll_value_t quoll_generate_snapshot(const uint8_t *resource_name_p, size_t resource_name_length,
                                      const uint8_t *source_p, size_t source_size, uint32_t flags,
                                      uint32_t *buffer_p, size_t buffer_size);
// Runs function func_index of a snapshot as global code: its completion value or an error
// reference. Every offset and length of the snapshot is checked before it is used.
quoll_value_t quoll_exec_snapshot(const uint32_t *snapshot_p, size_t snapshot_size,
                                  size_t func_index, uint32_t exec_flags);
// The function of a snapshot, made in the global environment without running it.
quoll_value_t quoll_load_function_snapshot(const uint32_t *snapshot_p, size_t snapshot_size,
                                           size_t func_index, uint32_t exec_flags);
// As quoll_generate_snapshot for a function body whose parameter list is the given text.
quoll_value_t quoll_generate_function_snapshot(const uint8_t *resource_name_p,
                                               size_t resource_name_length, const uint8_t *source_p,
                                               size_t source_size, const uint8_t *args_p,
                                               size_t args_size, uint32_t flags, uint32_t *buffer_p,
                                               size_t buffer_size);
// Joins two or more snapshots into one whose functions are those of the inputs in order: the
// merged size, or 0 with *error_p set to what failed.
size_t quoll_merge_snapshots(const uint32_t **inputs_p, size_t *input_sizes_p,
                             size_t number_of_snapshots, uint32_t *out_buffer_p,
                             size_t out_buffer_size, const char **error_p);
// Writes the script's own string literals (no built-in names) sorted by size and text, one
// "size text" line each, or as C arrays of identifiers: the bytes written, 0 when none or when
// they did not fit.
size_t quoll_get_literals_from_snapshot(const uint32_t *snapshot_p, size_t snapshot_size,
                                        uint8_t *out_p, size_t out_size, bool is_c_format);

// ---- Frame introspection ----
// A frame's resource name (cut to 127 bytes) and source position (line 0 without line data).
typedef struct {
    char name[128];
    uint32_t line;
    uint32_t column;
} quoll_frame_location_t;
// Names the script a parsed function came from; functions it creates while running inherit it.
bool quoll_set_resource_name(const quoll_value_t func_val, const uint8_t *name_p, size_t size);
// The number of script frames running now.
uint32_t quoll_get_frame_count(void);
// The frame at depth (0 the innermost); false past the outermost.
bool quoll_get_frame_location(uint32_t depth, quoll_frame_location_t *out_p);
// The frame index steps out from the innermost: its resource name as a string value the caller
// releases, its line and column. False for a negative index, past the outermost frame, or when
// its code has no line information; any output may be null.
bool quoll_get_frame_location(int32_t index, quoll_value_t *name_p, uint32_t *line_p,
                              uint32_t *column_p);
// The frames an error object (or the value of an error reference) recorded when it was made.
uint32_t quoll_get_error_backtrace(const quoll_value_t error_val, quoll_frame_location_t *frames_p,
                                   uint32_t max_frames);
// Deletes an own property: true or false as the delete operator answers, or an error reference.
quoll_value_t quoll_delete_property(const quoll_value_t obj_val, const quoll_value_t prop_name_val);
// The same by index, never throwing: false for non-objects and refused deletes.
bool quoll_delete_property_by_index(const quoll_value_t obj_val, uint32_t index);
// Boolean values: the property along the prototype chain, or an own one; false for wrong kinds.
quoll_value_t quoll_has_property(const quoll_value_t obj_val, const quoll_value_t prop_name_val);
quoll_value_t quoll_has_own_property(const quoll_value_t obj_val,
                                     const quoll_value_t prop_name_val);

// A property descriptor as the host builds or reads one: each part with its "defined" flag.
typedef struct {
    bool is_value_defined;
    bool is_get_defined;
    bool is_set_defined;
    bool is_writable_defined;
    bool is_writable;
    bool is_enumerable_defined;
    bool is_enumerable;
    bool is_configurable_defined;
    bool is_configurable;
    quoll_value_t value;
    quoll_value_t getter;
    quoll_value_t setter;
} quoll_property_descriptor_t;
// Nothing defined, the three values undefined.
void quoll_init_property_descriptor_fields(quoll_property_descriptor_t *prop_desc_p);
// [[DefineOwnProperty]] with the defined parts (borrowed): true, or an error reference.
quoll_value_t quoll_define_own_property(const quoll_value_t obj_val,
                                        const quoll_value_t prop_name_val,
                                        const quoll_property_descriptor_t *prop_desc_p);
// An own property's descriptor, its values owned by the caller; false when there is none.
bool quoll_get_own_property_descriptor(const quoll_value_t obj_val,
                                       const quoll_value_t prop_name_val,
                                       quoll_property_descriptor_t *prop_desc_p);
void quoll_free_property_descriptor_fields(const quoll_property_descriptor_t *prop_desc_p);
// Object.keys of an object.
quoll_value_t quoll_get_object_keys(const quoll_value_t obj_val);
// The prototype (null when none); setting stores the link as it is.
quoll_value_t quoll_get_prototype(const quoll_value_t obj_val);
quoll_value_t quoll_set_prototype(const quoll_value_t obj_val, const quoll_value_t proto_obj_val);
// Calls the callback with each enumerable name of the object and its prototypes and the value
// read for it, until it answers false: false for a non-object or when a read throws.
typedef bool (*quoll_object_property_foreach_t)(const quoll_value_t property_name,
                                                const quoll_value_t property_value,
                                                void *user_data_p);
bool quoll_foreach_object_property(const quoll_value_t obj_val,
                                   quoll_object_property_foreach_t foreach_p, void *user_data_p);
// JSON.parse of UTF-8 text (SyntaxError "JSON string parse error." when not JSON) and
// JSON.stringify (SyntaxError "JSON stringify error." for an undefined result).
quoll_value_t quoll_json_parse(const uint8_t *string_p, size_t string_size);
quoll_value_t quoll_json_stringify(const quoll_value_t input_value);

// ---- Promises, ArrayBuffers, typed arrays and native pointers, for host modules ----
// A new pending Promise.
quoll_value_t quoll_create_promise(void);
// Calls the promise's own resolve (or reject) function with the value: the call's result, or
// TypeError "wrong type of argument" when the first argument is not a Promise.
quoll_value_t quoll_resolve_or_reject_promise(const quoll_value_t promise,
                                              const quoll_value_t value, bool resolve);
bool quoll_value_is_promise(const quoll_value_t value);

bool quoll_value_is_arraybuffer(const quoll_value_t value);
// A new zero-filled ArrayBuffer.
quoll_value_t quoll_create_arraybuffer(uint32_t byte_length);
// The bytes and byte length of an ArrayBuffer; none and 0 for other values.
uint8_t *quoll_get_arraybuffer_pointer(const quoll_value_t value);
uint32_t quoll_get_arraybuffer_byte_length(const quoll_value_t value);

// Typed-array kinds of the public interface.
typedef enum {
    QUOLL_TYPEDARRAY_INVALID = 0,
    QUOLL_TYPEDARRAY_UINT8 = 1,
    QUOLL_TYPEDARRAY_UINT8CLAMPED = 2,
    QUOLL_TYPEDARRAY_INT8 = 3,
    QUOLL_TYPEDARRAY_UINT16 = 4,
    QUOLL_TYPEDARRAY_INT16 = 5,
    QUOLL_TYPEDARRAY_UINT32 = 6,
    QUOLL_TYPEDARRAY_INT32 = 7,
    QUOLL_TYPEDARRAY_FLOAT32 = 8,
    QUOLL_TYPEDARRAY_FLOAT64 = 9,
} quoll_typedarray_type_t;
bool quoll_value_is_typedarray(const quoll_value_t value);
// A new zero-filled typed array over a new ArrayBuffer, or an error reference (TypeError
// "incorrect type for TypedArray." for a bad kind).
quoll_value_t quoll_create_typedarray(quoll_typedarray_type_t type, uint32_t length);
// The kind (INVALID for other values) and the element count of a typed array.
quoll_typedarray_type_t quoll_get_typedarray_type(const quoll_value_t value);
uint32_t quoll_get_typedarray_length(const quoll_value_t value);
// The typed array's ArrayBuffer (new reference) with the view's byte offset and byte length;
// undefined (and zeros) for other values.
quoll_value_t quoll_get_typedarray_buffer(const quoll_value_t value, uint32_t *byte_offset_p,
                                          uint32_t *byte_length_p);

// Native records attached to objects. The release hook runs when the engine frees an object
// that still carries its pointer (also at the context's clean-up).
typedef struct {
    void (*free_cb)(void *native_p);
} quoll_object_native_info_t;
// Attaches the pointer with its type record (replacing any attached one without releasing it);
// a null pointer detaches.
void quoll_set_object_native_pointer(const quoll_value_t object, void *native_p,
                                     const quoll_object_native_info_t *info_p);
// True when the object carries a pointer; the pointer and its type record are written to the
// outputs that are not null.
bool quoll_get_object_native_pointer(const quoll_value_t object, void **out_native_p,
                                     const quoll_object_native_info_t **out_info_p);
// The checked form: true with the pointer only when it carries exactly that type record.
bool quoll_get_object_native_pointer_checked(const quoll_value_t object, void **out_native_p,
                                             const quoll_object_native_info_t *info_p);
// Every live object (lexical environments skipped), or those carrying a native pointer of the
// given type record, until the callback answers false: true when it stopped the walk.
typedef bool (*quoll_objects_foreach_t)(const quoll_value_t object, void *user_data_p);
typedef bool (*quoll_objects_foreach_by_native_info_t)(const quoll_value_t object,
                                                       void *object_data_p, void *user_data_p);
bool quoll_objects_foreach(quoll_objects_foreach_t foreach_p, void *user_data_p);
bool quoll_objects_foreach_by_native_info(const quoll_object_native_info_t *native_info_p,
                                          quoll_objects_foreach_by_native_info_t foreach_p,
                                          void *user_data_p);
// An ArrayBuffer over host bytes, handed to free_cb when it dies; RangeError "invalid buffer
// size or storage reference" for size 0 or no bytes.
quoll_value_t quoll_create_arraybuffer_external(uint32_t size, uint8_t *buffer_p,
                                                void (*free_cb)(void *buffer_p));
// Copy up to length bytes at an offset into or out of an ArrayBuffer: the count copied, 0 for
// other values or an offset at or past its end.
uint32_t quoll_arraybuffer_write(const quoll_value_t value, uint32_t offset, const uint8_t *buf_p,
                                 uint32_t buf_size);
uint32_t quoll_arraybuffer_read(const quoll_value_t value, uint32_t offset, uint8_t *buf_p,
                                uint32_t buf_size);
// A typed array of the kind over an ArrayBuffer (from a byte offset, for an element count, or
// all of it).
quoll_value_t quoll_create_typedarray_for_arraybuffer_sz(quoll_typedarray_type_t type,
                                                         const quoll_value_t arraybuffer,
                                                         uint32_t byte_offset, uint32_t length);
quoll_value_t quoll_create_typedarray_for_arraybuffer(quoll_typedarray_type_t type,
                                                      const quoll_value_t arraybuffer);

// ---- Arrays and construction ----
quoll_value_t quoll_create_array(uint32_t length);
// The length of an array (0 for other values).
uint32_t quoll_get_array_length(const quoll_value_t value);
quoll_value_t quoll_get_property_by_index(const quoll_value_t obj_val, uint32_t index);
// true, or an error reference.
quoll_value_t quoll_set_property_by_index(const quoll_value_t obj_val, uint32_t index,
                                          const quoll_value_t value_to_set);
// new F(...args): the new object or an error reference.
quoll_value_t quoll_construct_object(const quoll_value_t func_obj_val, const quoll_value_t args_p[],
                                     uint32_t args_count);

// ---- Heap graph ----
// Node kinds: 0 hidden (scopes, plain objects, property pairs, literal storage), 1 array,
// 2 string, 3 built-in or class object, 4 code, 5 source map (line table), 6 closure, 7 native
// function. A node's name is its text (strings) or its class name (class objects), undefined
// otherwise; script functions give the string node of their source name and the line and
// column they start at. Nodes outside the engine heap (magic strings) have size 0.
typedef void (*quoll_heap_node_cb_t)(uint32_t id, uint32_t kind, uint32_t size, quoll_value_t name,
                                     quoll_value_t source, uint32_t source_name_id, uint32_t line,
                                     uint32_t column, void *user_p);
// Edge kinds: 0 hidden, 1 lexenv, 2 prototype, 3 bind, 4 this, 5 bindargs, 6 element,
// 7 property, 8 property name, 9 propertyget, 10 propertyset, 11-13 promise result, fulfil and
// reject reactions, 14 Map key or value, 15 scope. The name (a string, or undefined) and its
// node id.
typedef void (*quoll_heap_edge_cb_t)(uint32_t from, uint32_t to, uint32_t kind, quoll_value_t name,
                                     uint32_t name_id, void *user_p);
// Reports every live object, its compiled code and the strings it refers to as nodes, and the
// references between them as edges. A node is reported again before every edge that reaches
// it, so an edge always follows a report of its end. The values handed to the callbacks are
// borrowed for the call.
void quoll_walk_heap_graph(quoll_heap_node_cb_t on_node, quoll_heap_edge_cb_t on_edge,
                           void *user_p);
