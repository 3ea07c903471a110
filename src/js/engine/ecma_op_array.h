// Array objects: creation, the virtual "length" and the array [[DefineOwnProperty]].
#pragma once

#include "js/engine/ecma_globals.h"

// Flags of ecma_op_array_object_set_length.
enum : uint32_t {
    // Handed to ecma_reject, so it decides how a refusal is reported; conversion and range errors
    // are raised whether it is set or not.
    ECMA_ARRAY_SET_LENGTH_FLAG_IS_THROW = 1u << 0,
    // The descriptor cannot apply to length; the new value is still converted and checked first.
    ECMA_ARRAY_SET_LENGTH_FLAG_REJECT = 1u << 1,
    // Tells an absent writable field from an explicit false; without it the next flag has no
    // effect.
    ECMA_ARRAY_SET_LENGTH_FLAG_WRITABLE_DEFINED = 1u << 2,
    ECMA_ARRAY_SET_LENGTH_FLAG_WRITABLE = 1u << 3,
};

ecma_value_t ecma_op_create_array_object(const ecma_value_t *args, uint32_t count,
                                         bool is_treat_single_arg_as_length);
ecma_value_t ecma_op_create_array_object_from_list(const ecma_value_t *args, uint32_t count);
ecma_value_t ecma_op_array_object_set_length(ecma_object_t *obj, ecma_value_t new_value,
                                             uint32_t flags);
ecma_value_t ecma_op_array_object_define_own_property(ecma_object_t *obj, ecma_string_t *name_p,
                                                      const ecma_property_descriptor_t *desc_p,
                                                      bool is_throw);
