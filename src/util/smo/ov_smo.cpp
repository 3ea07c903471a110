// Structured objects: trees of typed nodes, built, walked and edited in memory.
#include "util/smo/ov_smo.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

static void *prv_smo_malloc(sOvSmoAllocator *, size_t size) {
    return malloc(size);
}
static void prv_smo_free(sOvSmoAllocator *, void *pointer) {
    free(pointer);
}
static sOvSmoAllocator s_default_allocator = {prv_smo_malloc, prv_smo_free};

sOvSmoAllocator *Ov_Smo_DefaultAllocator() {
    return &s_default_allocator;
}

static sOvSmoAllocator *prv_smo_allocator(sOvSmoAllocator *allocator) {
    return allocator ? allocator : &s_default_allocator;
}

static bool prv_smo_is_container(const sOvSmoNode *node) {
    return node->type == OV_SMO_TYPE_OBJECT || node->type == OV_SMO_TYPE_ARRAY;
}

// Frees one node's own memory (name and block); its links are the caller's business.
static void prv_smo_free_node(sOvSmoNode *node) {
    sOvSmoAllocator *allocator = node->allocator;
    if (node->name) allocator->free(allocator, node->name);
    allocator->free(allocator, node);
}

static void prv_smo_detach(sOvSmoNode *node) {
    sOvSmoNode *parent = node->parent;
    if (!parent) return;
    if (node->prev)
        node->prev->next = node->next;
    else
        parent->first_child = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        parent->last_child = node->prev;
    node->parent = node->next = node->prev = nullptr;
}

static char *prv_smo_copy_name(sOvSmoAllocator *allocator, const char *name, size_t length) {
    char *copy = (char *)allocator->allocate(allocator, length + 1);
    if (!copy) return nullptr;
    memcpy(copy, name, length);
    copy[length] = '\0';
    return copy;
}

sOvSmoNode *Ov_Smo_CreateNode(sOvSmoAllocator *allocator, int32_t type, size_t payload_size) {
    if (type < OV_SMO_TYPE_OBJECT || type > OV_SMO_TYPE_SYMBOL) return nullptr;
    allocator = prv_smo_allocator(allocator);
    if (payload_size > SIZE_MAX - sizeof(sOvSmoNode)) return nullptr;
    sOvSmoNode *node =
        (sOvSmoNode *)allocator->allocate(allocator, sizeof(sOvSmoNode) + payload_size);
    if (!node) return nullptr;
    memset(node, 0, sizeof *node);
    node->type = type;
    node->allocator = allocator;
    if (payload_size) node->value.data = node + 1;
    return node;
}

sOvSmoNode *Ov_Smo_CreateObject(sOvSmoAllocator *allocator) {
    return Ov_Smo_CreateNode(allocator, OV_SMO_TYPE_OBJECT, 0);
}

sOvSmoNode *Ov_Smo_CreateArray(sOvSmoAllocator *allocator) {
    return Ov_Smo_CreateNode(allocator, OV_SMO_TYPE_ARRAY, 0);
}

sOvSmoNode *Ov_Smo_CreateString(sOvSmoAllocator *allocator, const char *text, size_t length) {
    if (!text && length) return nullptr;
    if (text && length == 0) length = strlen(text);
    if (length > UINT32_MAX) return nullptr;
    sOvSmoNode *node = Ov_Smo_CreateNode(allocator, OV_SMO_TYPE_STRING, length + 1);
    if (!node) return nullptr;
    if (length) memcpy(node->value.data, text, length);
    ((char *)node->value.data)[length] = '\0';
    node->byte_count = (uint32_t)length;
    return node;
}

sOvSmoNode *Ov_Smo_CreateBytes(sOvSmoAllocator *allocator, const void *data, size_t length) {
    if ((!data && length) || length > UINT32_MAX) return nullptr;
    sOvSmoNode *node = Ov_Smo_CreateNode(allocator, OV_SMO_TYPE_BYTES, length);
    if (!node) return nullptr;
    if (length) memcpy(node->value.data, data, length);
    node->byte_count = (uint32_t)length;
    return node;
}

sOvSmoNode *Ov_Smo_CreateInteger(sOvSmoAllocator *allocator, int64_t value) {
    sOvSmoNode *node = Ov_Smo_CreateNode(allocator, OV_SMO_TYPE_INTEGER, 0);
    if (node) node->value.integer = value;
    return node;
}

sOvSmoNode *Ov_Smo_CreateFloat(sOvSmoAllocator *allocator, double value) {
    sOvSmoNode *node = Ov_Smo_CreateNode(allocator, OV_SMO_TYPE_FLOAT, 0);
    if (node) node->value.real = value;
    return node;
}

sOvSmoNode *Ov_Smo_CreateSymbol(sOvSmoAllocator *allocator, uint32_t symbol) {
    if (symbol > OV_SMO_SYMBOL_UNDEFINED) return nullptr;
    sOvSmoNode *node = Ov_Smo_CreateNode(allocator, OV_SMO_TYPE_SYMBOL, 0);
    if (node) node->value.symbol = symbol;
    return node;
}

int32_t Ov_Smo_AddChild(sOvSmoNode *parent, const char *name, size_t name_length,
                        sOvSmoNode *child) {
    if (!parent || !child || !prv_smo_is_container(parent)) return OV_SMO_INVALID_OPERATION;
    if (child->parent || child->name || child == parent) return OV_SMO_INVALID_OPERATION;
    bool object = parent->type == OV_SMO_TYPE_OBJECT;
    if (object != (name != nullptr)) return OV_SMO_INVALID_OPERATION;
    if (object) {
        if (name_length == 0) name_length = strlen(name);
        child->name = prv_smo_copy_name(child->allocator, name, name_length);
        if (!child->name) return OV_SMO_OUT_OF_MEMORY;
    }
    child->parent = parent;
    child->prev = parent->last_child;
    child->next = nullptr;
    if (parent->last_child)
        parent->last_child->next = child;
    else
        parent->first_child = child;
    parent->last_child = child;
    return OV_SMO_SUCCESS;
}

int32_t Ov_Smo_Destroy(sOvSmoNode *node) {
    if (!node) return OV_SMO_SUCCESS;
    prv_smo_detach(node);
    // Post-order without recursion: go down to a leaf, free it, go on with its next sibling or
    // come back to its parent, which has one child less.
    sOvSmoNode *current = node;
    while (true) {
        while (current->first_child) current = current->first_child;
        if (current == node) {
            prv_smo_free_node(current);
            return OV_SMO_SUCCESS;
        }
        sOvSmoNode *parent = current->parent;
        sOvSmoNode *next = current->next;
        parent->first_child = next;
        if (next)
            next->prev = nullptr;
        else
            parent->last_child = nullptr;
        prv_smo_free_node(current);
        current = next ? next : parent;
    }
}

uint32_t Ov_Smo_GetChildCount(const sOvSmoNode *node) {
    uint32_t count = 0;
    for (const sOvSmoNode *child = node ? node->first_child : nullptr; child; child = child->next)
        count++;
    return count;
}

sOvSmoNode *Ov_Smo_GetFirstChild(const sOvSmoNode *node) {
    return node ? node->first_child : nullptr;
}
sOvSmoNode *Ov_Smo_GetNext(const sOvSmoNode *node) {
    return node ? node->next : nullptr;
}
sOvSmoNode *Ov_Smo_GetParent(const sOvSmoNode *node) {
    return node ? node->parent : nullptr;
}

static sOvSmoNode *prv_smo_child_named(const sOvSmoNode *node, const char *name, size_t length) {
    for (sOvSmoNode *child = node->first_child; child; child = child->next) {
        if (child->name && strlen(child->name) == length && memcmp(child->name, name, length) == 0)
            return child;
    }
    return nullptr;
}

sOvSmoNode *Ov_Smo_GetChildByName(const sOvSmoNode *node, const char *name) {
    if (!node || !name) return nullptr;
    return prv_smo_child_named(node, name, strlen(name));
}

sOvSmoNode *Ov_Smo_GetByPath(const sOvSmoNode *node, const char *path) {
    if (!node || !path) return nullptr;
    const sOvSmoNode *current = node;
    const char *p = path;
    while (*p) {
        if (!current->first_child) return nullptr;
        if (*p == '[') {
            const char *digit = p + 1;
            uint64_t n = 0;
            while (*digit >= '0' && *digit <= '9' && n <= UINT32_MAX)
                n = n * 10 + (uint64_t)(*digit++ - '0');
            if (digit == p + 1 || *digit != ']') return nullptr;
            p = digit + 1;
            const sOvSmoNode *child = current->first_child;
            for (uint64_t i = 0; child && i < n; i++) child = child->next;
            current = child;
        } else {
            const char *end = p;
            while (*end && *end != '.' && *end != '[') end++;
            if (end == p) return nullptr; // an empty segment
            current = prv_smo_child_named(current, p, (size_t)(end - p));
            p = end;
        }
        if (!current) return nullptr;
        if (*p == '.') {
            p++;
            if (*p == '\0' || *p == '.') return nullptr;
        }
    }
    return (sOvSmoNode *)current;
}

int32_t Ov_Smo_GetType(const sOvSmoNode *node) {
    return node ? node->type : -1;
}
const char *Ov_Smo_GetName(const sOvSmoNode *node) {
    return node ? node->name : nullptr;
}

const char *Ov_Smo_GetString(const sOvSmoNode *node) {
    return node && node->type == OV_SMO_TYPE_STRING ? (const char *)node->value.data : nullptr;
}

const void *Ov_Smo_GetBytes(const sOvSmoNode *node, uint32_t *out_length) {
    bool bytes = node && node->type == OV_SMO_TYPE_BYTES;
    if (out_length) *out_length = bytes ? node->byte_count : 0;
    return bytes ? node->value.data : nullptr;
}

int64_t Ov_Smo_GetInteger(const sOvSmoNode *node) {
    if (!node) return 0;
    if (node->type == OV_SMO_TYPE_INTEGER) return node->value.integer;
    if (node->type == OV_SMO_TYPE_FLOAT) {
        double real = node->value.real;
        if (!(real == real)) return 0; // NaN
        if (real >= 9223372036854775807.0) return INT64_MAX;
        if (real <= -9223372036854775808.0) return INT64_MIN;
        return (int64_t)real;
    }
    return 0;
}

double Ov_Smo_GetFloat(const sOvSmoNode *node) {
    if (!node) return 0;
    if (node->type == OV_SMO_TYPE_FLOAT) return node->value.real;
    if (node->type == OV_SMO_TYPE_INTEGER) return (double)node->value.integer;
    return 0;
}

uint32_t Ov_Smo_GetSymbol(const sOvSmoNode *node) {
    return node && node->type == OV_SMO_TYPE_SYMBOL ? node->value.symbol : OV_SMO_SYMBOL_NULL;
}

sOvSmoNode *Ov_Smo_SetInteger(sOvSmoNode *node, int64_t value) {
    if (node && node->type == OV_SMO_TYPE_INTEGER) node->value.integer = value;
    return node;
}

sOvSmoNode *Ov_Smo_SetFloat(sOvSmoNode *node, double value) {
    if (node && node->type == OV_SMO_TYPE_FLOAT) node->value.real = value;
    return node;
}

sOvSmoNode *Ov_Smo_SetSymbol(sOvSmoNode *node, uint32_t symbol) {
    if (node && node->type == OV_SMO_TYPE_SYMBOL && symbol <= OV_SMO_SYMBOL_UNDEFINED)
        node->value.symbol = symbol;
    return node;
}

// Puts replacement where node stands (name, parent, siblings, children) and frees node.
static sOvSmoNode *prv_smo_replace(sOvSmoNode *node, sOvSmoNode *replacement) {
    if (node->name) {
        replacement->name =
            prv_smo_copy_name(replacement->allocator, node->name, strlen(node->name));
        if (!replacement->name) {
            prv_smo_free_node(replacement);
            return nullptr;
        }
    }
    replacement->parent = node->parent;
    replacement->prev = node->prev;
    replacement->next = node->next;
    if (node->prev)
        node->prev->next = replacement;
    else if (node->parent)
        node->parent->first_child = replacement;
    if (node->next)
        node->next->prev = replacement;
    else if (node->parent)
        node->parent->last_child = replacement;
    replacement->first_child = node->first_child;
    replacement->last_child = node->last_child;
    for (sOvSmoNode *child = replacement->first_child; child; child = child->next)
        child->parent = replacement;
    prv_smo_free_node(node);
    return replacement;
}

sOvSmoNode *Ov_Smo_SetString(sOvSmoNode *node, const char *text, size_t length) {
    if (!node || node->type != OV_SMO_TYPE_STRING) return node;
    if (!text && length) return nullptr;
    if (text && length == 0) length = strlen(text);
    if (length <= node->byte_count) {
        if (length) memcpy(node->value.data, text, length);
        ((char *)node->value.data)[length] = '\0';
        node->byte_count = (uint32_t)length;
        return node;
    }
    sOvSmoNode *replacement = Ov_Smo_CreateString(node->allocator, text, length);
    return replacement ? prv_smo_replace(node, replacement) : nullptr;
}

sOvSmoNode *Ov_Smo_SetBytes(sOvSmoNode *node, const void *data, size_t length) {
    if (!node || node->type != OV_SMO_TYPE_BYTES) return node;
    if (!data && length) return nullptr;
    if (length <= node->byte_count) {
        if (length) memcpy(node->value.data, data, length);
        node->byte_count = (uint32_t)length;
        if (length == 0) node->value.data = nullptr;
        return node;
    }
    sOvSmoNode *replacement = Ov_Smo_CreateBytes(node->allocator, data, length);
    return replacement ? prv_smo_replace(node, replacement) : nullptr;
}

// Building from a format.

struct sSmoBuild {
    sOvSmoAllocator *allocator;
    sOvSmoNode *root;
    sOvSmoNode *open; // the innermost open container
    const char *name; // the pending member name of an open object
    size_t name_length;
    bool done; // the root is complete
};

// Attaches a new node where the format stands; false on failure (the node is freed).
static bool prv_smo_build_place(sSmoBuild *build, sOvSmoNode *node) {
    if (!node) return false;
    if (!build->open) {
        if (build->root) {
            Ov_Smo_Destroy(node); // a second top-level item
            return false;
        }
        build->root = node;
    } else {
        const char *name = build->open->type == OV_SMO_TYPE_OBJECT ? build->name : nullptr;
        int32_t rc = Ov_Smo_AddChild(build->open, name, name ? build->name_length : 0, node);
        if (rc != OV_SMO_SUCCESS) {
            Ov_Smo_Destroy(node);
            return false;
        }
        build->name = nullptr;
    }
    if (prv_smo_is_container(node))
        build->open = node;
    else if (!build->open)
        build->done = true;
    return true;
}

static bool prv_smo_build_close(sSmoBuild *build, int32_t type) {
    if (!build->open || build->open->type != type) return false;
    if (build->open->type == OV_SMO_TYPE_OBJECT && build->name) return false; // name, no value
    build->open = build->open->parent;
    if (!build->open) build->done = true;
    return true;
}

static bool prv_smo_build_run(sSmoBuild *build, const char *format, va_list args) {
    for (const char *f = format; *f; f++) {
        if (build->done) {
            // Only characters that mean nothing may follow the root.
            if (strchr("{[]}sifIbTFNU", *f)) return false;
            continue;
        }
        bool wants_name = build->open && build->open->type == OV_SMO_TYPE_OBJECT && !build->name;
        if (wants_name && *f != '}') {
            const char *equals = strchr(f, '=');
            if (!equals) return false;
            if (equals == f) {
                build->name = va_arg(args, const char *);
                if (!build->name) return false;
                build->name_length = strlen(build->name);
            } else {
                build->name = f;
                build->name_length = (size_t)(equals - f);
            }
            f = equals;
            continue;
        }
        sOvSmoAllocator *a = build->allocator;
        bool ok = true;
        switch (*f) {
        case '{':
            ok = prv_smo_build_place(build, Ov_Smo_CreateObject(a));
            break;
        case '[':
            ok = prv_smo_build_place(build, Ov_Smo_CreateArray(a));
            break;
        case '}':
            ok = prv_smo_build_close(build, OV_SMO_TYPE_OBJECT);
            break;
        case ']':
            ok = prv_smo_build_close(build, OV_SMO_TYPE_ARRAY);
            break;
        case 's': {
            const char *text = va_arg(args, const char *);
            ok = text && prv_smo_build_place(build, Ov_Smo_CreateString(a, text, strlen(text)));
            break;
        }
        case 'i':
            ok = prv_smo_build_place(build, Ov_Smo_CreateInteger(a, va_arg(args, int)));
            break;
        case 'I':
            ok = prv_smo_build_place(build, Ov_Smo_CreateInteger(a, va_arg(args, int64_t)));
            break;
        case 'f':
            ok = prv_smo_build_place(build, Ov_Smo_CreateFloat(a, va_arg(args, double)));
            break;
        case 'b': {
            const void *data = va_arg(args, const void *);
            int length = va_arg(args, int);
            ok = length >= 0 &&
                 prv_smo_build_place(build, Ov_Smo_CreateBytes(a, data, (size_t)length));
            break;
        }
        case 'T':
            ok = prv_smo_build_place(build, Ov_Smo_CreateSymbol(a, OV_SMO_SYMBOL_TRUE));
            break;
        case 'F':
            ok = prv_smo_build_place(build, Ov_Smo_CreateSymbol(a, OV_SMO_SYMBOL_FALSE));
            break;
        case 'N':
            ok = prv_smo_build_place(build, Ov_Smo_CreateSymbol(a, OV_SMO_SYMBOL_NULL));
            break;
        case 'U':
            ok = prv_smo_build_place(build, Ov_Smo_CreateSymbol(a, OV_SMO_SYMBOL_UNDEFINED));
            break;
        default:
            break; // anything else between items means nothing
        }
        if (!ok) return false;
    }
    return build->done;
}

sOvSmoNode *Ov_Smo_Build(sOvSmoAllocator *allocator, const char *format, ...) {
    if (!format) return nullptr;
    sSmoBuild build = {prv_smo_allocator(allocator), nullptr, nullptr, nullptr, 0, false};
    va_list args;
    va_start(args, format);
    bool ok = prv_smo_build_run(&build, format, args);
    va_end(args);
    if (!ok) {
        Ov_Smo_Destroy(build.root);
        return nullptr;
    }
    return build.root;
}
