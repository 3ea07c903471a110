// The object layer: ECMAScript internal methods over every object kind.
#pragma once

#include "js/engine/ecma_globals.h"

// Prototype walks of [[Get]] and [[HasProperty]] examine at most this many objects; [[Put]]
// examines the object and at most this many prototypes.
constexpr uint32_t ECMA_PROPERTY_SEARCH_DEPTH = 128;

// Options of ecma_op_object_get_own_property.
enum : uint32_t {
    ECMA_PROPERTY_GET_VALUE = 1u,         // also deliver a virtual property's value (a copy)
    ECMA_PROPERTY_GET_EXT_REFERENCE = 2u, // also deliver the stored property record
};

// What an own-property lookup delivers besides the property byte.
struct ecma_property_ref_t {
    ecma_value_t *value_p;       // a stored property's value slot
    ecma_value_t virtual_value;  // a virtual property's value (with ECMA_PROPERTY_GET_VALUE)
    ecma_property_t *property_p; // the stored property (with ECMA_PROPERTY_GET_EXT_REFERENCE)
};

// The property byte (kind and attributes), 0 when absent, 64 when absent and the walk stops.
ecma_property_t ecma_op_object_get_own_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                ecma_property_ref_t *ref_p, uint32_t options);
bool ecma_op_object_has_own_property(ecma_object_t *obj, ecma_string_t *name_p);
bool ecma_op_object_has_property(ecma_object_t *obj, ecma_string_t *name_p);
ecma_value_t ecma_op_object_find_own(ecma_value_t base, ecma_object_t *obj, ecma_string_t *name_p);
ecma_value_t ecma_op_object_find_own_with_base(ecma_object_t *obj, ecma_string_t *name_p);
ecma_value_t ecma_op_object_find(ecma_object_t *obj, ecma_string_t *name_p);
ecma_value_t ecma_op_object_get(ecma_object_t *obj, ecma_string_t *name_p);
ecma_value_t ecma_op_object_get_by_magic_id(ecma_object_t *obj, lit_magic_string_id_t id);
// GetValue of a property reference whose base may be a primitive: a getter met on the way
// receives the base itself as its this.
ecma_value_t ecma_op_get_value_object_base(ecma_value_t base, ecma_string_t *name_p);
ecma_value_t ecma_op_object_put(ecma_object_t *obj, ecma_string_t *name_p, ecma_value_t value,
                                bool is_throw);
// [[Put]] that may keep the caller's value instead of a copy: *taken_p tells whether the
// object now owns it (the caller then must not release it). Objects are never taken.
ecma_value_t ecma_op_object_put_take(ecma_object_t *obj, ecma_string_t *name_p, ecma_value_t value,
                                     bool is_throw, bool *taken_p);
ecma_value_t ecma_op_object_delete(ecma_object_t *obj, ecma_string_t *name_p, bool is_throw);
ecma_value_t ecma_op_object_default_value(ecma_object_t *obj, uint32_t hint);
ecma_value_t ecma_op_object_define_own_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                const ecma_property_descriptor_t *desc_p,
                                                bool is_throw);
bool ecma_op_object_get_own_property_descriptor(ecma_object_t *obj, ecma_string_t *name_p,
                                                ecma_property_descriptor_t *desc_p);
ecma_value_t ecma_op_object_has_instance(ecma_object_t *obj, ecma_value_t value);
bool ecma_op_object_is_prototype_of(ecma_object_t *obj, ecma_object_t *candidate_p);
lit_magic_string_id_t ecma_object_get_class_name(ecma_object_t *obj);
bool ecma_object_class_is(ecma_object_t *obj, lit_magic_string_id_t class_id);
ecma_value_t ecma_reject(bool is_throw);
ecma_object_t *ecma_op_create_object_object_noarg(void);
ecma_object_t *ecma_op_create_object_object_noarg_and_set_prototype(ecma_object_t *proto_p);
ecma_value_t ecma_op_create_object_object_arg(ecma_value_t value);
ecma_value_t ecma_op_general_object_delete(ecma_object_t *obj, ecma_string_t *name_p,
                                           bool is_throw);
ecma_value_t ecma_op_general_object_default_value(ecma_object_t *obj, uint32_t hint);
ecma_value_t ecma_op_general_object_define_own_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                        const ecma_property_descriptor_t *desc_p,
                                                        bool is_throw);

// Options of ecma_op_object_get_property_names.
enum : uint32_t {
    ECMA_LIST_PROTOTYPE_CHAIN = 1u, // enumerable names of the object and its prototypes
    ECMA_LIST_ENUMERABLE = 2u,      // own enumerable names only
};
struct ecma_collection_header_t;
// The property names (string values) of an object in creation order; the caller frees the
// collection.
ecma_collection_header_t *ecma_op_object_get_property_names(ecma_object_t *obj, uint32_t opts);
// The names of such a collection as a new Array; the collection is given back.
ecma_value_t ecma_op_names_to_array(ecma_collection_header_t *names);

// Hints of [[DefaultValue]] and ToPrimitive.
enum : uint32_t {
    ECMA_PREFERRED_TYPE_NO = 0,
    ECMA_PREFERRED_TYPE_NUMBER = 1,
    ECMA_PREFERRED_TYPE_STRING = 2,
};
