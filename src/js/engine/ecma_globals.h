// Core records of the engine: the context, the value word, objects, strings and properties.
#pragma once

#include "js/engine/quoll.h"

#include <cstddef>
#include <cstdint>

// The functions a script's run spends nearly all its time in: the compiler places them side by
// side, so that together they take as few instruction-cache lines as their code needs.
#define QUOLL_HOT __attribute__((hot))

typedef uint32_t ecma_value_t;
typedef uint16_t qmem_cpointer_t;

// Number of built-in objects; the id 60 means "not a built-in".
constexpr uint32_t ECMA_BUILTIN_ID__COUNT = 60;
// Slots of the compiled regular-expression cache.
constexpr uint32_t RE_CACHE_SIZE = 8;
// The allocation-end map has one byte per 8-byte unit of the largest heap (256 KB) plus one for
// a block that ends exactly at the heap end.
constexpr uint32_t QMEM_HEAP_MAX_SIZE = 262144;
constexpr uint32_t QMEM_ALLOC_END_MAP_SIZE = QMEM_HEAP_MAX_SIZE / 8 + 1;

struct ecma_object_t;
struct ecma_job_t;

// A free region of the heap, and the free-list head at the heap start.
struct qmem_heap_free_t {
    uint32_t next_offset;
    uint32_t size;
};

// Header of one node of the per-context data list; the host's data follows it.
// Index of the free regions, so that neither an allocation nor a free walks the list: one bit
// per 8-byte area unit where a region starts, grouped by 64 units; one bit per group that holds
// a start; and a tree over the groups whose leaves hold the size of the largest region starting
// in the group and whose inner nodes hold the largest of their two children. The leftmost group
// able to take a block holds the lowest-addressed region that fits, which keeps first fit.
constexpr uint32_t QMEM_FREE_INDEX_GROUP_UNITS = 64;
constexpr uint32_t QMEM_FREE_INDEX_GROUPS = QMEM_HEAP_MAX_SIZE / 8 / QMEM_FREE_INDEX_GROUP_UNITS;
struct qmem_free_index_t {
    uint64_t starts[QMEM_FREE_INDEX_GROUPS];
    uint64_t groups_used[QMEM_FREE_INDEX_GROUPS / 64];
    uint32_t largest[2 * QMEM_FREE_INDEX_GROUPS];
};

struct quoll_context_data_header_t {
    quoll_context_data_header_t *next_p;
    const quoll_context_data_manager_t *manager_p;
};

// Slots of the cache of recent named-property lookups (a power of two): enough for the
// objects of a list or tree walked over and over, with an entry for each level of a deep
// prototype chain that a method name passes on the way to its definition. The slots go in
// sets of two, either of which may hold a lookup of the set: many small objects whose
// absent method names each take an entry then seldom push each other out.
constexpr uint32_t ECMA_LOOKUP_CACHE_LOG = 12;
constexpr uint32_t ECMA_LOOKUP_CACHE_SIZE = 1u << ECMA_LOOKUP_CACHE_LOG;
constexpr uint32_t ECMA_LOOKUP_CACHE_WAYS = 2;

// One remembered lookup of an object's own stored property: the object, the name asked and the
// property found (its pair, and in bit 1 of the name word its slot), or no pair when the object
// has none of that name. Names are direct strings' words, or heap names' offsets from the heap
// start, whose bit 1 is clear alike; objects and pairs are compressed pointers, so an entry
// takes 8 bytes. A set is chosen from the object and the name's hash, so every name of the
// same text maps to the same set. Creating a property forgets its object's entries in its set,
// freeing one forgets its entry, and a sweep forgets the absent entries (an object at a freed
// address is a new one). An absent entry holds only a name that no free can reuse while the
// context lives.
struct ecma_lookup_cache_entry_t {
    qmem_cpointer_t obj_cp;  // 0: an empty slot
    qmem_cpointer_t pair_cp; // 0: the object has no stored property of the name
    uint32_t name;
};
static_assert(sizeof(ecma_lookup_cache_entry_t) == 8);
constexpr uint32_t ECMA_LOOKUP_CACHE_SLOT_BIT = 2;

// The global variables the interpreter found last, by name: the name as the lookup cache words
// it, and the byte offset from the heap start of the global object's stored property of that
// name (0: an empty slot). Scripts read the same few globals over and over, and the lookup
// cache that serves every object's properties loses them among the many objects a loop
// touches. Freeing any property of the global object forgets them all.
constexpr uint32_t VM_GLOBAL_CACHE_LOG = 6;
constexpr uint32_t VM_GLOBAL_CACHE_SIZE = 1u << VM_GLOBAL_CACHE_LOG;
struct vm_global_cache_entry_t {
    uint32_t name;
    uint32_t prop_offset;
};

// Slots of the name filters of objects being filled (a power of two).
constexpr uint32_t ECMA_FRESH_FILTER_LOG = 6;
constexpr uint32_t ECMA_FRESH_FILTER_SIZE = 1u << ECMA_FRESH_FILTER_LOG;

// The names of an object that has held its slot here since it got its first property, and how
// many it has made: one bit per name, chosen from the name the way the lookup cache keys it
// (heap names by their hash). Every name the object has sets its bit, so a clear bit proves a
// name absent, and a store of a new property on an object that a constructor is filling skips
// looking for it. An object's first property takes the slot over.
struct ecma_fresh_filter_t {
    const ecma_object_t *obj_p;
    uint32_t names;
    uint32_t made;
};

// All state of one engine instance. The heap lies in the same block, behind this record.
struct quoll_context_t {
    uint8_t *heap_p;
    uint32_t heap_size;
    ecma_object_t *builtin_objects[ECMA_BUILTIN_ID__COUNT];
    void *re_cache[RE_CACHE_SIZE];
    ecma_object_t *ecma_gc_objects_p;
    qmem_heap_free_t *qmem_free_skip_p;
    void *qmem_pool_8_p;
    // Blocks whose free is put off while a collection sweeps, linked through area offsets
    // (end marker when none), and the nesting of such sweeps.
    uint32_t qmem_deferred_free_offset;
    uint32_t qmem_defer_free_depth;
    qmem_free_unused_memory_callback_t free_unused_memory_cb;
    const uint8_t *const *lit_magic_string_ex_array;
    const uint32_t *lit_magic_string_ex_sizes;
    void *string_list_first_p;
    void *number_list_first_p;
    ecma_object_t *global_env_p;
    void *vm_top_context_p;
    quoll_context_data_header_t *context_data_p;
    size_t ecma_gc_objects_number;
    size_t ecma_gc_new_objects;
    size_t qmem_heap_allocated_size;
    size_t qmem_heap_limit;
    ecma_value_t error_value;
    uint32_t lit_magic_string_ex_count;
    uint32_t init_flags;
    uint32_t status_flags;
    uint8_t ecma_prop_hashmap_alloc_state;
    uint8_t re_cache_idx;
    ecma_job_t *job_queue_head_p;
    ecma_job_t *job_queue_tail_p;
    // Nesting of interpreter runs and native calls, and the native stack address at the
    // outermost one: both bound how deep scripts may recurse through native code.
    uint32_t vm_call_depth;
    uintptr_t vm_stack_base;
    // The function object whose code the next interpreter run starts (a named function
    // expression binds its own name to it).
    ecma_object_t *vm_callee_p;
    // The arguments of the call the interpreter is making, on its value stack: the run of the
    // callee that receives exactly these takes them into its registers instead of copying them,
    // and leaves the slots undefined for the caller to drop. Null when no call hands them over.
    ecma_value_t *vm_handed_args_p;
    // Backward jumps and calls the interpreter may still make before it aborts the run; 0 is
    // no limit. A host that must bound a script's running time sets it.
    uint32_t vm_exec_budget;
    qmem_heap_stats_t qmem_heap_stats;
    ecma_lookup_cache_entry_t ecma_lookup_cache[ECMA_LOOKUP_CACHE_SIZE];
    vm_global_cache_entry_t vm_global_cache[VM_GLOBAL_CACHE_SIZE];
    ecma_fresh_filter_t ecma_fresh_filters[ECMA_FRESH_FILTER_SIZE];
    // Whether any absent entry was stored since the last sweep.
    bool ecma_lookup_cache_has_absent;
    qmem_free_index_t qmem_free_index;
    uint8_t qmem_alloc_end_map[QMEM_ALLOC_END_MAP_SIZE];
};

// Status flags of the context.
enum : uint32_t {
    ECMA_STATUS_API_AVAILABLE = 0x1u,
    ECMA_STATUS_DIRECT_EVAL = 0x2u,
    ECMA_STATUS_HIGH_SEV_GC = 0x4u,
    ECMA_STATUS_EXCEPTION = 0x8u,
};

// The context every engine function works on, asked from the host on every access.
#define QUOLL_CONTEXT(field) (quoll_port_get_current_context()->field)

// ---- Objects ----

// Object header: type and flags (bits 0-5) with the reference count (bits 6-15, step 64), the
// collector's list link, the property list (or bound object) and the prototype (or outer
// environment), each a compressed pointer.
struct ecma_object_t {
    uint16_t type_flags_refs;
    qmem_cpointer_t gc_next_cp;
    qmem_cpointer_t u1_cp;
    qmem_cpointer_t u2_cp;
};

// Object kinds (bits 0-3 of the header).
typedef enum {
    ECMA_OBJECT_TYPE_GENERAL = 0,
    ECMA_OBJECT_TYPE_CLASS = 1,
    ECMA_OBJECT_TYPE_FUNCTION = 2,
    ECMA_OBJECT_TYPE_EXTERNAL_FUNCTION = 3,
    ECMA_OBJECT_TYPE_ARRAY = 4,
    ECMA_OBJECT_TYPE_BOUND_FUNCTION = 5,
    ECMA_OBJECT_TYPE_PSEUDO_ARRAY = 6,
    ECMA_OBJECT_TYPE_ARROW_FUNCTION = 7,
    ECMA_LEXICAL_ENVIRONMENT_DECLARATIVE = 13,
    ECMA_LEXICAL_ENVIRONMENT_THIS_OBJECT_BOUND = 14,
    ECMA_LEXICAL_ENVIRONMENT_SUPER_OBJECT_BOUND = 15,
} ecma_object_type_t;

constexpr uint16_t ECMA_OBJECT_TYPE_MASK = 0x0f;
constexpr uint16_t ECMA_OBJECT_FLAG_BUILT_IN_OR_LEXICAL_ENV = 0x10;
constexpr uint16_t ECMA_OBJECT_FLAG_EXTENSIBLE = 0x20;
constexpr uint16_t ECMA_OBJECT_REF_ONE = 64;
// The count field holds at most 1023 references.
constexpr uint16_t ECMA_OBJECT_MAX_REF = 1023u * ECMA_OBJECT_REF_ONE;
// A header whose low five bits are above this value is a lexical environment.
constexpr uint16_t ECMA_LEXICAL_ENVIRONMENT_TYPE_START = 28;

// Built-in extension, after the header (and after the class or array fields for those kinds).
struct ecma_built_in_props_t {
    uint8_t id;
    uint8_t length_and_bitset_size; // bits 0-4 routine length; bit 5 a second word of bits
    uint16_t routine_id;
    uint32_t instantiated_bitset[1];
};
constexpr uint8_t ECMA_BUILT_IN_BITSET_SHIFT = 5;

// Class objects: a class id (magic-string id of the class name) and one value slot.
struct ecma_class_object_t {
    ecma_object_t header;
    uint16_t class_id;
    uint16_t extra_info;
    ecma_value_t value;
};

// Arrays: the virtual length and the attribute byte of "length".
struct ecma_array_object_t {
    ecma_object_t header;
    uint32_t length;
    uint8_t length_prop;
    uint8_t unused[3];
};

// External (native) functions: the host handler.
struct ecma_external_function_t {
    ecma_object_t header;
    quoll_external_handler_t handler;
};

struct ecma_compiled_code_t;

// Script functions: the scope they close over and their compiled code (one reference held).
struct ecma_script_function_t {
    ecma_object_t header;
    qmem_cpointer_t scope_cp;
    uint16_t unused[3];
    const ecma_compiled_code_t *code_p;
};

// Arrow functions: the captured this (a copy), then as script functions.
struct ecma_arrow_function_t {
    ecma_object_t header;
    ecma_value_t this_binding;
    qmem_cpointer_t scope_cp;
    uint16_t unused;
    const ecma_compiled_code_t *code_p;
};

// Bound functions: the target, the bound this, and the bound argument values after the record.
struct ecma_bound_function_t {
    ecma_object_t header;
    qmem_cpointer_t target_cp;
    uint16_t args_count;
    ecma_value_t bound_this;
};

// Mapped arguments objects (pseudo-array sub-kind 0): the function environment whose bindings
// the mapped indices read and write, and the parameter name per index (a string with one
// reference, or empty once unmapped) after the record.
struct ecma_mapped_arguments_t {
    ecma_object_t header;
    uint8_t pseudo_array_type; // 0
    uint8_t unused;
    uint16_t mapped_count;
    qmem_cpointer_t lex_env_cp;
    uint16_t unused2;
};
constexpr uint8_t ECMA_PSEUDO_ARRAY_ARGUMENTS = 0;

// ---- Properties ----

// Property pair: two slots sharing one 16-byte record.
struct ecma_property_pair_t {
    uint8_t types[2];
    qmem_cpointer_t next_property_cp;
    ecma_value_t values[2];
    uint16_t names_cp[2];
};

// Header of a property list element; the first byte is 0 for the hashmap.
struct ecma_property_header_t {
    uint8_t types[2];
    qmem_cpointer_t next_property_cp;
};

typedef uint8_t ecma_property_t;

// Property types (bits 0-1 of the type byte) and attribute bits.
enum : uint8_t {
    ECMA_PROPERTY_TYPE_SPECIAL = 0,
    ECMA_PROPERTY_TYPE_NAMEDDATA = 1,
    ECMA_PROPERTY_TYPE_NAMEDACCESSOR = 2,
    ECMA_PROPERTY_TYPE_VIRTUAL = 3,
    ECMA_PROPERTY_TYPE_MASK = 3,
    ECMA_PROPERTY_FLAG_CONFIGURABLE = 4,
    ECMA_PROPERTY_FLAG_ENUMERABLE = 8,
    ECMA_PROPERTY_FLAG_WRITABLE = 16,
    ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE = 28,
    ECMA_PROPERTY_CONFIGURABLE_WRITABLE = 20,
    ECMA_PROPERTY_NAME_TYPE_SHIFT = 6,
    // A free slot: no property type, name type 1 (a direct magic id) and the internal name 268.
    ECMA_PROPERTY_TYPE_DELETED = 0x40,
    // Own-property lookup answer: absent, and the prototype walk must stop.
    ECMA_PROPERTY_TYPE_NOT_FOUND_AND_STOP = 64,
};

// Hidden-property names: internal magic ids that no text can equal.
enum : uint16_t {
    LIT_INTERNAL_MAGIC_STRING_PROMISE_RESOLVE = 256,
    LIT_INTERNAL_MAGIC_STRING_PROMISE_REJECT = 257,
    LIT_INTERNAL_MAGIC_STRING_CLASS_THIS_BINDING = 260,
    LIT_INTERNAL_MAGIC_STRING_ERROR_BACKTRACE = 267,
    LIT_INTERNAL_MAGIC_STRING_DELETED = 268,
    LIT_INTERNAL_MAGIC_STRING_NATIVE_POINTER = 269,
    LIT_MAGIC_STRING__COUNT = 254,
    LIT_NON_INTERNAL_MAGIC_STRING__COUNT = 254,
    LIT_MAGIC_STRING__NONE = 271,
};

// Property descriptor (flags and the three fields).
enum : uint16_t {
    ECMA_PROP_IS_VALUE_DEFINED = 1u << 0,
    ECMA_PROP_IS_GET_DEFINED = 1u << 1,
    ECMA_PROP_IS_SET_DEFINED = 1u << 2,
    ECMA_PROP_IS_WRITABLE_DEFINED = 1u << 3,
    ECMA_PROP_IS_WRITABLE = 1u << 4,
    ECMA_PROP_IS_ENUMERABLE_DEFINED = 1u << 5,
    ECMA_PROP_IS_ENUMERABLE = 1u << 6,
    ECMA_PROP_IS_CONFIGURABLE_DEFINED = 1u << 7,
    ECMA_PROP_IS_CONFIGURABLE = 1u << 8,
};

struct ecma_property_descriptor_t {
    uint16_t flags;
    ecma_value_t value;
    ecma_object_t *get_p;
    ecma_object_t *set_p;
};

// ---- Strings ----

// Engine string: either a direct string (the word itself, bit 0 set) or a heap record.
struct ecma_string_t {
    uint16_t refs_and_container; // bits 0-2 container, bits 3-15 reference count (step 8)
    uint16_t hash;
    union {
        struct {
            uint16_t size;
            uint16_t length;
        } short_str;
        uint32_t value; // number, external index or literal number value word
    } u;
};

struct ecma_long_string_t {
    ecma_string_t header; // u.value holds the size
    uint32_t length;
};

typedef enum {
    ECMA_STRING_CONTAINER_HEAP_UTF8_STRING = 0,
    ECMA_STRING_CONTAINER_HEAP_LONG_UTF8_STRING = 1,
    ECMA_STRING_CONTAINER_UINT32_IN_DESC = 2,
    ECMA_STRING_CONTAINER_MAGIC_STRING_EX = 3,
    ECMA_STRING_LITERAL_NUMBER = 4,
} ecma_string_container_t;

constexpr uint16_t ECMA_STRING_CONTAINER_MASK = 7;
constexpr uint16_t ECMA_STRING_REF_ONE = 8;
constexpr uint16_t ECMA_STRING_MAX_REF = 65528;

// Direct string kinds (bits 3-4 of the word).
typedef enum {
    ECMA_DIRECT_STRING_PTR = 0,
    ECMA_DIRECT_STRING_MAGIC = 1,
    ECMA_DIRECT_STRING_UINT = 2,
    ECMA_DIRECT_STRING_MAGIC_EX = 3,
} ecma_direct_string_type_t;

constexpr uint32_t ECMA_DIRECT_STRING_MAX_IMM = 65535;
constexpr uint32_t ECMA_STRING_NOT_ARRAY_INDEX = 0xffffffffu;

typedef uint16_t lit_utf8_size_t16;
typedef uint32_t lit_utf8_size_t;
typedef uint8_t lit_utf8_byte_t;
typedef uint16_t ecma_char_t;
typedef uint32_t lit_code_point_t;
typedef uint16_t lit_magic_string_id_t;
typedef double ecma_number_t;
