// Type conversion and comparison: ToPrimitive, ToNumber, ToString, ToObject, equality.
#pragma once

#include "js/engine/ecma_globals.h"

ecma_value_t ecma_op_to_primitive(ecma_value_t value, uint32_t preferred_type);
bool ecma_op_to_boolean(ecma_value_t value);
ecma_value_t ecma_op_to_number(ecma_value_t value);
// Writes the double of ToNumber and returns the empty value, or the error marker.
ecma_value_t ecma_get_number(ecma_value_t value, double *number_p);
// A string value with its own reference, or the error marker.
ecma_value_t ecma_op_to_string(ecma_value_t value);
ecma_value_t ecma_op_to_object(ecma_value_t value);
ecma_value_t ecma_op_check_object_coercible(ecma_value_t value);
bool ecma_op_same_value(ecma_value_t x, ecma_value_t y);
ecma_object_t *ecma_op_create_boolean_object(ecma_value_t value);
ecma_value_t ecma_op_create_number_object(ecma_value_t value);
ecma_value_t ecma_op_create_string_object(const ecma_value_t *args, uint32_t count);
ecma_object_t *ecma_op_from_property_descriptor(const ecma_property_descriptor_t *desc_p);
ecma_value_t ecma_op_to_property_descriptor(ecma_value_t value, ecma_property_descriptor_t *desc_p);
ecma_value_t ecma_op_abstract_equality_compare(ecma_value_t x, ecma_value_t y);
bool ecma_op_strict_equality_compare(ecma_value_t x, ecma_value_t y);
ecma_value_t ecma_op_abstract_relational_compare(ecma_value_t x, ecma_value_t y, bool left_first);
double ecma_op_number_remainder(double left, double right);
