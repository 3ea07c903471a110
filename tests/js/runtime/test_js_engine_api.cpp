// The engine's object, buffer and JSON interface as host modules use it: properties and their
// descriptors, prototypes, enumeration of properties and objects, ArrayBuffers over host
// memory, typed arrays over buffers, and JSON text.
#include "js/engine/quoll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "js/engine/js_script_helpers.h"

namespace {

// Drives the engine's C interface directly and checks both the value a call returns and what it
// leaves behind in objects, out parameters and host memory. Failures are compared by their text
// through ErrorText, which consumes the reference, so a refused call can be wrapped in place.
// Values created by name are released by hand at the end of each test. In the buffer test that
// matters to the result, because the storage callback is counted after a collection and a
// reference still held would keep the buffer alive.
class JsEngineApi : public JsEngineTest {
  protected:
    // The type is checked before the value, so an error reference or undefined fails both IsTrue
    // and IsFalse instead of passing as false. The reference is looked at and not released.
    static bool IsTrue(quoll_value_t v) {
        return quoll_value_is_boolean(v) && quoll_get_boolean_value(v);
    }
    static bool IsFalse(quoll_value_t v) {
        return quoll_value_is_boolean(v) && !quoll_get_boolean_value(v);
    }
    // No length is passed, so the text must end in a null byte. The caller owns the string and has
    // to release it.
    quoll_value_t Name(const char *text) { return quoll_create_string((const uint8_t *)text); }
    // The error reference's text, and the reference given back.
    static std::string ErrorText(quoll_value_t result) {
        // A result that is not an error is released as well, so the argument is consumed on both
        // paths. The text "no error" then makes the caller's comparison fail visibly.
        if (!quoll_value_is_error(result)) {
            quoll_release_value(result);
            return "no error";
        }
        // The text is copied into a std::string before the error reference is released.
        std::string text = js_text_of(quoll_get_value_from_error(result, false));
        quoll_release_value(result);
        return text;
    }
};

TEST_F(JsEngineApi, PropertiesDescriptorsAndPrototypes) {
    quoll_value_t obj = quoll_create_object();
    quoll_value_t name = Name("p");
    quoll_value_t text = Name("text");
    // On a string primitive the two calls differ: asking whether a property exists answers plain
    // false, while reading one is a TypeError.
    EXPECT_TRUE(IsFalse(quoll_has_property(text, name)));
    EXPECT_EQ(ErrorText(quoll_get_property(text, name)), "TypeError: wrong type of argument");

    quoll_property_descriptor_t desc;
    // The flags must start out cleared, since the engine goes by the is_..._defined fields to see
    // which parts of the descriptor are meant. Here a value and a getter are given together, and a
    // property cannot be both data and accessor, so it is refused.
    quoll_init_property_descriptor_fields(&desc);
    desc.is_value_defined = true;
    desc.value = quoll_create_number(5);
    desc.is_get_defined = true;
    desc.getter = quoll_create_null();
    EXPECT_EQ(ErrorText(quoll_define_own_property(obj, name, &desc)),
              "TypeError: wrong type of argument");
    // Without this second reset the value flag of the case above would still be set, and the
    // refusal would not show that a getter of 1, which is no function, is turned down by itself.
    quoll_init_property_descriptor_fields(&desc);
    desc.is_get_defined = true;
    desc.getter = quoll_create_number(1);
    EXPECT_EQ(ErrorText(quoll_define_own_property(obj, name, &desc)),
              "TypeError: wrong type of argument");

    // Two attributes are given, the value and enumerable. The refused calls above must not have
    // created "p", because the false defaults for the others apply when a property is new.
    quoll_init_property_descriptor_fields(&desc);
    desc.is_value_defined = true;
    desc.value = quoll_create_number(5);
    desc.is_enumerable_defined = desc.is_enumerable = true;
    quoll_value_t defined = quoll_define_own_property(obj, name, &desc);
    EXPECT_TRUE(IsTrue(defined));
    quoll_release_value(defined);
    EXPECT_TRUE(IsTrue(quoll_has_own_property(obj, name)));

    quoll_property_descriptor_t read;
    ASSERT_TRUE(quoll_get_own_property_descriptor(obj, name, &read));
    // Writable and configurable were never given, yet they read back as defined and false. A
    // property made by plain assignment would have them true.
    EXPECT_TRUE(read.is_value_defined && read.is_writable_defined && !read.is_writable);
    EXPECT_TRUE(read.is_configurable_defined && !read.is_configurable && read.is_enumerable);
    EXPECT_FALSE(read.is_get_defined);
    EXPECT_EQ(js_text_of(read.value), "5");
    // The filled descriptor holds references of its own, so its fields are freed after use. The
    // failed lookup below fills nothing that would need freeing.
    quoll_free_property_descriptor_fields(&read);
    quoll_value_t missing = Name("missing");
    EXPECT_FALSE(quoll_get_own_property_descriptor(obj, missing, &read));

    // The keys come as an array, whose text is its elements joined by commas; with one enumerable
    // own property that is just "p".
    quoll_value_t keys = quoll_get_object_keys(obj);
    EXPECT_EQ(js_text_of(keys), "p");
    quoll_release_value(keys);

    quoll_value_t proto = quoll_create_object();
    // Setting a property returns a value too, which has to be released even when nobody looks at
    // it. The name found absent above now exists on the prototype, so the next checks tell
    // inherited from own.
    quoll_release_value(quoll_set_property(proto, missing, text));
    EXPECT_TRUE(IsTrue(quoll_set_prototype(obj, proto)));
    EXPECT_TRUE(IsTrue(quoll_has_property(obj, missing)));
    EXPECT_TRUE(IsFalse(quoll_has_own_property(obj, missing)));
    // The same object compares equal as a handle, but the call hands out a further reference,
    // released here apart from proto's own at the end.
    quoll_value_t got = quoll_get_prototype(obj);
    EXPECT_EQ(got, proto);
    quoll_release_value(got);
    // The for-in list: own names, then the prototype's.
    std::string seen;
    // The callback is a plain function pointer, so the lambda cannot capture and the string
    // travels through the user pointer. A walk that runs to its end returns true.
    EXPECT_TRUE(quoll_foreach_object_property(
        obj,
        [](const quoll_value_t key, const quoll_value_t value, void *user) {
            *(std::string *)user += js_text_of(key) + "=" + js_text_of(value) + ";";
            return true;
        },
        &seen));
    EXPECT_EQ(seen, "p=5;missing=text;");
    // A string is not an object to walk, so the answer is false although the callback would have
    // let it go on.
    EXPECT_FALSE(quoll_foreach_object_property(
        text, [](const quoll_value_t, const quoll_value_t, void *) { return true; }, nullptr));
    EXPECT_TRUE(IsTrue(quoll_set_prototype(obj, quoll_create_null())));
    EXPECT_TRUE(quoll_value_is_null(quoll_get_prototype(obj)));

    quoll_value_t array = quoll_create_array(3);
    EXPECT_TRUE(quoll_delete_property_by_index(array, 1));
    EXPECT_FALSE(quoll_delete_property_by_index(text, 0));
    for (quoll_value_t v : {obj, name, text, missing, proto, array}) quoll_release_value(v);
}

TEST_F(JsEngineApi, ObjectWalksStopWhenAsked) {
    // The record's address is what counts: the walk by native info below finds objects that were
    // set with this very record.
    static const quoll_object_native_info_t kInfo = {nullptr};
    static int s_native = 7;
    quoll_value_t tagged = quoll_create_object();
    quoll_set_object_native_pointer(tagged, &s_native, &kInfo);
    // These walks report the opposite of the property walk above: false when the callback let them
    // reach the end, true when it stopped them. The object created above makes sure there is at
    // least one to stop at.
    EXPECT_FALSE(quoll_objects_foreach([](const quoll_value_t, void *) { return true; }, nullptr));
    EXPECT_TRUE(quoll_objects_foreach([](const quoll_value_t, void *) { return false; }, nullptr));
    struct Found {
        quoll_value_t object;
        void *native;
        int count;
    } found = {0, nullptr, 0};
    // One object carries kInfo, so the callback runs once, and since it returns true the walk ends
    // with false.
    EXPECT_FALSE(quoll_objects_foreach_by_native_info(
        &kInfo,
        [](const quoll_value_t object, void *native, void *user) {
            Found *f = (Found *)user;
            f->object = object;
            f->native = native;
            f->count++;
            return true;
        },
        &found));
    EXPECT_EQ(found.count, 1);
    // The handle was stored without taking a reference, which is enough for this comparison
    // because tagged is still held.
    EXPECT_EQ(found.object, tagged);
    EXPECT_EQ(found.native, &s_native);
    quoll_release_value(tagged);
}

// An object's native pointer comes back with the type record it was set with; the checked form
// answers only for that record.
TEST_F(JsEngineApi, NativePointersComeBackWithTheirTypeRecord) {
    // Both records have the same content, so their addresses alone tell them apart. The checked
    // form must therefore compare pointers, not fields.
    static const quoll_object_native_info_t kFirst = {nullptr};
    static const quoll_object_native_info_t kSecond = {nullptr};
    static int s_one = 1, s_two = 2;
    quoll_value_t object = quoll_create_object();
    void *native = nullptr;
    const quoll_object_native_info_t *info = &kFirst;
    EXPECT_FALSE(quoll_get_object_native_pointer(object, &native, &info));
    quoll_set_object_native_pointer(object, &s_one, &kFirst);
    ASSERT_TRUE(quoll_get_object_native_pointer(object, &native, &info));
    EXPECT_EQ(native, &s_one);
    EXPECT_EQ(info, &kFirst);
    // Set again: the one record now holds the new pointer and type record.
    quoll_set_object_native_pointer(object, &s_two, &kSecond);
    // Either out parameter may be null when the caller wants just the other one.
    ASSERT_TRUE(quoll_get_object_native_pointer(object, &native, nullptr));
    EXPECT_EQ(native, &s_two);
    ASSERT_TRUE(quoll_get_object_native_pointer(object, nullptr, &info));
    EXPECT_EQ(info, &kSecond);
    EXPECT_FALSE(quoll_get_object_native_pointer_checked(object, &native, &kFirst));
    // Cleared so that the next comparison shows the checked call wrote the pointer, not that it
    // was left over from before.
    native = nullptr;
    EXPECT_TRUE(quoll_get_object_native_pointer_checked(object, &native, &kSecond));
    EXPECT_EQ(native, &s_two);
    quoll_value_t number = quoll_create_number(3);
    // A number cannot carry a native pointer, so both forms answer false instead of raising an
    // error.
    EXPECT_FALSE(quoll_get_object_native_pointer(number, &native, &info));
    EXPECT_FALSE(quoll_get_object_native_pointer_checked(number, &native, &kSecond));
    // A null pointer detaches it.
    quoll_set_object_native_pointer(object, nullptr, nullptr);
    EXPECT_FALSE(quoll_get_object_native_pointer(object, &native, &info));
    quoll_release_value(number);
    quoll_release_value(object);
}

TEST_F(JsEngineApi, BuffersTypedArraysAndJson) {
    static uint8_t s_host[10];
    static int s_freed = 0;
    // Size zero is refused even though the storage pointer is good.
    EXPECT_EQ(ErrorText(quoll_create_arraybuffer_external(0, s_host, nullptr)),
              "RangeError: invalid buffer size or storage reference");
    // The free callback cannot capture either, hence the static counter it raises.
    quoll_value_t external =
        quoll_create_arraybuffer_external(10, s_host, [](void *) { s_freed++; });
    ASSERT_TRUE(quoll_value_is_arraybuffer(external));
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    // Writes are cut to what fits and return the count: from offset 8 of 10 bytes, 2 of the 5 go
    // in, and from offset 10 none. They land directly in the host array.
    EXPECT_EQ(quoll_arraybuffer_write(external, 8, five, 5), 2u);
    EXPECT_EQ(quoll_arraybuffer_write(external, 10, five, 5), 0u);
    EXPECT_EQ(s_host[8], 1);
    EXPECT_EQ(s_host[9], 2);
    uint8_t back[4] = {};
    // From offset 7 there are three bytes left, 7, 8 and 9, so back[1] is byte 8, written as 1
    // above.
    EXPECT_EQ(quoll_arraybuffer_read(external, 7, back, 4), 3u);
    EXPECT_EQ(back[1], 1);

    // The offset is in bytes and the length in elements: 3 elements of 2 bytes from byte 2 cover
    // bytes 2 to 7.
    quoll_value_t view =
        quoll_create_typedarray_for_arraybuffer_sz(QUOLL_TYPEDARRAY_UINT16, external, 2, 3);
    ASSERT_TRUE(quoll_value_is_typedarray(view));
    EXPECT_EQ(quoll_get_typedarray_length(view), 3u);
    quoll_value_t whole = quoll_create_typedarray_for_arraybuffer(QUOLL_TYPEDARRAY_UINT8, external);
    EXPECT_EQ(quoll_get_typedarray_length(whole), 10u);
    EXPECT_EQ(ErrorText(quoll_create_typedarray_for_arraybuffer(QUOLL_TYPEDARRAY_UINT8, view)),
              "TypeError: Argument is not an ArrayBuffer");
    EXPECT_EQ(
        ErrorText(quoll_create_typedarray_for_arraybuffer((quoll_typedarray_type_t)10, external)),
        "TypeError: incorrect type for TypedArray.");
    // Eight elements of 4 bytes need 32 bytes and the buffer has 10. Finding "RangeError" at
    // position 0 makes this a prefix test, so the rest of the message may change.
    EXPECT_EQ(ErrorText(quoll_create_typedarray_for_arraybuffer_sz(QUOLL_TYPEDARRAY_UINT32,
                                                                   external, 0, 8))
                  .rfind("RangeError", 0),
              0u);
    // Started at 9 so that it shows when the call writes them: first to 2 and 3 x 2 = 6, then back
    // to zero by the refused call further down.
    uint32_t offset = 9, bytes = 9;
    quoll_value_t viewed = quoll_get_typedarray_buffer(view, &offset, &bytes);
    EXPECT_TRUE(quoll_value_is_arraybuffer(viewed));
    EXPECT_EQ(offset, 2u);
    EXPECT_EQ(bytes, 6u);
    quoll_release_value(viewed);
    EXPECT_EQ(ErrorText(quoll_get_typedarray_buffer(external, &offset, &bytes)),
              "TypeError: Object is not a TypedArray.");
    EXPECT_EQ(offset + bytes, 0u);
    // A view keeps its buffer alive, so both views have to go as well before the collection can
    // free the storage.
    for (quoll_value_t v : {view, whole, external}) quoll_release_value(v);
    quoll_gc(0);
    EXPECT_EQ(s_freed, 1);

    const char json[] = "{\"a\":[1,\"\xF0\x9F\x98\x80\"]}";
    // The size leaves out the terminating null. The text holds a four-byte UTF-8 character, which
    // has to come back from stringify as the same four bytes.
    quoll_value_t parsed = quoll_json_parse((const uint8_t *)json, sizeof json - 1);
    ASSERT_FALSE(quoll_value_is_error(parsed));
    quoll_value_t text = quoll_json_stringify(parsed);
    EXPECT_EQ(js_text_of(text), json);
    for (quoll_value_t v : {parsed, text}) quoll_release_value(v);
    EXPECT_EQ(ErrorText(quoll_json_parse((const uint8_t *)"{", 1)),
              "SyntaxError: JSON string parse error.");
    // In a script JSON.stringify(undefined) gives undefined; this call reports an error instead,
    // so a host module has to expect one.
    EXPECT_EQ(ErrorText(quoll_json_stringify(quoll_create_undefined())),
              "SyntaxError: JSON stringify error.");
}

} // namespace
