// The public interface's arrays and construction, as the app runtime's modules use them.
#include "js_test_port.h"

#include <cstring>

namespace {

// Drives arrays and constructors through the public C interface, and uses small scripts to check
// what the C calls built. Eval hands its result to the caller, who must release it, while Number
// releases it itself. SetGlobal makes a C value visible to those scripts.
class JsApiCollections : public JsEngineTest {
  protected:
    quoll_value_t Eval(const char *source) {
        quoll_value_t v = quoll_eval((const uint8_t *)source, strlen(source), 0);
        // An EXPECT only records the failure, so an error value is still returned and released
        // like any other.
        EXPECT_FALSE(quoll_value_is_error(v)) << source;
        return v;
    }
    double Number(const char *source) {
        quoll_value_t v = Eval(source);
        double n = quoll_get_number_value(v);
        quoll_release_value(v);
        return n;
    }
    void SetGlobal(const char *name, quoll_value_t value) {
        quoll_value_t global = quoll_get_global_object();
        quoll_value_t key = quoll_create_string((const uint8_t *)name);
        // Setting a property returns a value of its own, which is released apart from the key and
        // the object.
        quoll_release_value(quoll_set_property(global, key, value));
        quoll_release_value(key);
        quoll_release_value(global);
    }
};

TEST_F(JsApiCollections, ArraysGrowByIndexAndReportTheirLength) {
    quoll_value_t array = quoll_create_array(0);
    for (uint32_t i = 0; i < 3; i++) {
        quoll_value_t n = quoll_create_number(i * 10);
        // The current length serves as the index, so each store appends and the array holds 0, 10
        // and 20.
        quoll_release_value(quoll_set_property_by_index(array, quoll_get_array_length(array), n));
        quoll_release_value(n);
    }
    EXPECT_EQ(quoll_get_array_length(array), 3u);
    quoll_value_t second = quoll_get_property_by_index(array, 1);
    EXPECT_EQ(quoll_get_number_value(second), 10);
    SetGlobal("a", array);
    // The joined text is "01020", hence 5 characters.
    EXPECT_EQ(Number("Array.isArray(a) ? a.join('').length : -1"), 5);
    quoll_value_t object = quoll_create_object();
    EXPECT_EQ(quoll_get_array_length(object), 0u);
    for (quoll_value_t v : {array, second, object}) quoll_release_value(v);
}

TEST_F(JsApiCollections, ConstructRunsTheConstructorAndRefusesOtherValues) {
    quoll_value_t point = Eval("(function P(x) { this.x = x * 2; })");
    quoll_value_t three = quoll_create_number(3);
    quoll_value_t made = quoll_construct_object(point, &three, 1);
    SetGlobal("made", made);
    SetGlobal("P", point);
    EXPECT_EQ(Number("made instanceof P ? made.x : -1"), 6);
    quoll_value_t refused = quoll_construct_object(three, nullptr, 0);
    EXPECT_TRUE(quoll_value_is_error(refused));
    for (quoll_value_t v : {point, three, made, refused}) quoll_release_value(v);
}

} // namespace
