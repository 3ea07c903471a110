// Object property operations: get, put, delete and define along prototype chains, accessors,
// arrays, String objects and the property list with its hashmap.
#include "js_test_objects.h"

#include "js/engine/ecma_op_array.h"
#include "js/engine/ecma_property_hashmap.h"

#include <cstdio>
#include <vector>

namespace {

// Native functions that record how they were called.
std::vector<std::string> g_log;
// The last receiver and first argument passed to the native functions below. They are recorded
// without taking a reference, so they are fit for comparison while the test still holds the
// object, not for later use.
ecma_value_t g_last_this;
ecma_value_t g_last_arg;

// Returns a fixed 42 so that a read through the accessor is told from a stored value; the log
// entry shows when it ran.
quoll_value_t prv_getter(const quoll_value_t, const quoll_value_t this_val, const quoll_value_t *,
                         const uint32_t) {
    g_log.push_back("get");
    g_last_this = this_val;
    return quoll_create_number(42);
}

quoll_value_t prv_setter(const quoll_value_t, const quoll_value_t this_val,
                         const quoll_value_t *args, const uint32_t count) {
    g_log.push_back("set");
    g_last_this = this_val;
    g_last_arg = count > 0 ? args[0] : ECMA_VALUE_EMPTY;
    return quoll_create_undefined();
}

// Returns an error value instead of raising one itself. The handler signature is the same for
// getters and setters, so one function serves as both in the accessor test.
quoll_value_t prv_throwing(const quoll_value_t, const quoll_value_t, const quoll_value_t *,
                           const uint32_t) {
    g_log.push_back("throw");
    return quoll_create_error(QUOLL_ERROR_RANGE, (const uint8_t *)"from the host");
}

// Builds a data descriptor. For the three attributes a negative number leaves the field out, 0
// defines it as false and a positive number as true; ECMA_VALUE_EMPTY leaves out the value. The
// difference matters because on an existing property an absent field asks for no change:
// prv_data(ECMA_VALUE_EMPTY, 0, -1, -1) just makes it read-only.
ecma_property_descriptor_t prv_data(ecma_value_t value, int writable, int enumerable,
                                    int configurable) {
    ecma_property_descriptor_t d = ecma_make_empty_property_descriptor();
    if (value != ECMA_VALUE_EMPTY) {
        d.flags |= ECMA_PROP_IS_VALUE_DEFINED;
        d.value = value;
    }
    if (writable >= 0)
        d.flags |= ECMA_PROP_IS_WRITABLE_DEFINED | (writable ? ECMA_PROP_IS_WRITABLE : 0);
    if (enumerable >= 0)
        d.flags |= ECMA_PROP_IS_ENUMERABLE_DEFINED | (enumerable ? ECMA_PROP_IS_ENUMERABLE : 0);
    if (configurable >= 0)
        d.flags |=
            ECMA_PROP_IS_CONFIGURABLE_DEFINED | (configurable ? ECMA_PROP_IS_CONFIGURABLE : 0);
    return d;
}

// Adds a getter and a setter function, made anew for each test, so that a test can check their
// reference counts from a known start.
class JsObjectOpsTest : public JsObjectTest {
  protected:
    void SetUp() override {
        JsObjectTest::SetUp();
        // The log is global, so entries of an earlier test would otherwise show up in a comparison
        // of the full log.
        g_log.clear();
        getter_ = ecma_op_create_external_function_object(prv_getter);
        setter_ = ecma_op_create_external_function_object(prv_setter);
    }
    ecma_object_t *getter_ = nullptr;
    ecma_object_t *setter_ = nullptr;
};

TEST_F(JsObjectOpsTest, PrototypeWalksStopAfter128Objects) {
    std::vector<ecma_object_t *> chain(200);
    chain[199] = NewObject();
    // Built from the end because each object needs its prototype at creation; chain[0] ends up 199
    // steps away from chain[199].
    for (int i = 198; i >= 0; i--) chain[i] = NewObject(chain[i + 1]);
    ecma_string_t *name = Name("deep");
    ecma_create_named_data_property(chain[199], name,
                                    ECMA_PROPERTY_CONFIGURABLE_ENUMERABLE_WRITABLE, nullptr);
    EXPECT_EQ(ecma_op_object_get(chain[0], name), ECMA_VALUE_UNDEFINED);
    EXPECT_FALSE(ecma_op_object_has_property(chain[0], name));
    // A plain get gives undefined for a missing property and for one that holds undefined;
    // ECMA_VALUE_NOT_FOUND tells them apart.
    EXPECT_EQ(ecma_op_object_find(chain[0], name), ECMA_VALUE_NOT_FOUND);
    // From chain[72] the property's object is the 128th: still found.
    ecma_value_t *slot = ecma_get_named_data_property(chain[199], name);
    *slot = ecma_make_integer_value(5);
    EXPECT_EQ(ecma_op_object_get(chain[72], name), ecma_make_integer_value(5));
    EXPECT_TRUE(ecma_op_object_has_property(chain[72], name));
    // One step further makes chain[199] the 129th object, past the limit: 199 - 71 + 1 = 129.
    EXPECT_FALSE(ecma_op_object_has_property(chain[71], name));
    // The unbounded walk of isPrototypeOf reaches the end.
    EXPECT_TRUE(ecma_op_object_is_prototype_of(chain[199], chain[0]));
    for (ecma_object_t *o : chain) ecma_deref_object(o);
}

TEST_F(JsObjectOpsTest, PutFollowsInheritedProperties) {
    ecma_object_t *proto = NewObject();
    ecma_object_t *obj = NewObject(proto);
    ecma_property_descriptor_t readonly = prv_data(ecma_make_integer_value(1), 0, 1, 1);
    EXPECT_EQ(ecma_op_object_define_own_property(proto, Name("fixed"), &readonly, true),
              ECMA_VALUE_TRUE);
    // An inherited read-only property refuses the write: false, or a TypeError when strict.
    EXPECT_EQ(Put(obj, "fixed", ecma_make_integer_value(2), false), ECMA_VALUE_FALSE);
    EXPECT_EQ(Put(obj, "fixed", ecma_make_integer_value(2), true), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Invalid argument type.");
    EXPECT_FALSE(ecma_op_object_has_own_property(obj, Name("fixed")));

    // An inherited writable property lets the write create an own property.
    Put(proto, "open", ecma_make_integer_value(1));
    EXPECT_EQ(Put(obj, "open", ecma_make_integer_value(9)), ECMA_VALUE_TRUE);
    EXPECT_EQ(Get(obj, "open"), ecma_make_integer_value(9));
    EXPECT_EQ(Get(proto, "open"), ecma_make_integer_value(1));

    // An inherited setter runs with the receiver as this.
    ecma_create_named_accessor_property(proto, Name("acc"), getter_, setter_,
                                        ECMA_PROPERTY_FLAG_CONFIGURABLE, nullptr);
    EXPECT_EQ(Put(obj, "acc", ecma_make_integer_value(7)), ECMA_VALUE_TRUE);
    EXPECT_EQ(g_last_this, ecma_make_object_value(obj));
    EXPECT_EQ(g_last_arg, ecma_make_integer_value(7));
    EXPECT_EQ(Get(obj, "acc"), ecma_make_integer_value(42));
    EXPECT_EQ(g_last_this, ecma_make_object_value(obj))
        << "the getter sees the object the access started from";
    // One call each, in this order: the put must not read through the getter first, nor the get
    // touch the setter.
    EXPECT_EQ(g_log, (std::vector<std::string>{"set", "get"}));
    EXPECT_FALSE(ecma_op_object_has_own_property(obj, Name("acc")));

    // An accessor without setter refuses; a non-extensible object refuses new properties.
    ecma_create_named_accessor_property(proto, Name("ro"), getter_, nullptr, 0, nullptr);
    EXPECT_EQ(Put(obj, "ro", ecma_make_integer_value(1), false), ECMA_VALUE_FALSE);
    ecma_set_object_extensible(obj, false);
    EXPECT_EQ(Put(obj, "brand_new", ecma_make_integer_value(1), false), ECMA_VALUE_FALSE);
    EXPECT_EQ(Put(obj, "open", ecma_make_integer_value(10), false), ECMA_VALUE_TRUE)
        << "own properties stay writable";
    ecma_deref_object(obj);
    ecma_deref_object(proto);
}

TEST_F(JsObjectOpsTest, HostErrorsFromAccessorsBecomePendingExceptions) {
    ecma_object_t *obj = NewObject();
    ecma_object_t *thrower = ecma_op_create_external_function_object(prv_throwing);
    ecma_create_named_accessor_property(obj, Name("bad"), thrower, thrower, 0, nullptr);
    EXPECT_EQ(Get(obj, "bad"), ECMA_VALUE_ERROR);
    // ECMA_VALUE_ERROR is just a marker; the error itself waits in the context, as this flag
    // shows, until it is taken.
    EXPECT_NE(ctx_->status_flags & ECMA_STATUS_EXCEPTION, 0u);
    EXPECT_EQ(TakeErrorMessage(), "from the host");
    EXPECT_EQ(Put(obj, "bad", ECMA_VALUE_TRUE), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "from the host");
    ecma_deref_object(thrower);
    ecma_deref_object(obj);
}

TEST_F(JsObjectOpsTest, DeleteHonoursConfigurable) {
    ecma_object_t *obj = NewObject();
    Put(obj, "gone", ECMA_VALUE_TRUE);
    // Writable and enumerable but not configurable: deletion looks at configurable alone.
    ecma_property_descriptor_t fixed = prv_data(ECMA_VALUE_TRUE, 1, 1, 0);
    ecma_op_object_define_own_property(obj, Name("stays"), &fixed, true);
    EXPECT_EQ(ecma_op_object_delete(obj, Name("gone"), true), ECMA_VALUE_TRUE);
    EXPECT_FALSE(ecma_op_object_has_own_property(obj, Name("gone")));
    EXPECT_EQ(ecma_op_object_delete(obj, Name("absent"), true), ECMA_VALUE_TRUE);
    // The last argument picks how a refusal is reported: false gives ECMA_VALUE_FALSE, true raises
    // the error. The property survives both.
    EXPECT_EQ(ecma_op_object_delete(obj, Name("stays"), false), ECMA_VALUE_FALSE);
    EXPECT_EQ(ecma_op_object_delete(obj, Name("stays"), true), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Expected a configurable property.");
    EXPECT_TRUE(ecma_op_object_has_own_property(obj, Name("stays")));
    ecma_deref_object(obj);
}

TEST_F(JsObjectOpsTest, DefineOwnPropertyTransitions) {
    ecma_object_t *obj = NewObject();
    ecma_value_t one = ecma_make_integer_value(1), two = ecma_make_integer_value(2);
    ecma_property_descriptor_t locked = prv_data(one, 0, 0, 0);
    ASSERT_EQ(ecma_op_object_define_own_property(obj, Name("locked"), &locked, true),
              ECMA_VALUE_TRUE);
    ecma_property_descriptor_t loose = prv_data(one, 1, 1, 1);
    ASSERT_EQ(ecma_op_object_define_own_property(obj, Name("loose"), &loose, true),
              ECMA_VALUE_TRUE);

    // An accessor descriptor with just a getter. It borrows getter_ without taking a reference, so
    // it is not freed at the end.
    ecma_property_descriptor_t accessor = ecma_make_empty_property_descriptor();
    accessor.flags = ECMA_PROP_IS_GET_DEFINED;
    accessor.get_p = getter_;
    ecma_value_t nan = ecma_make_nan_value();
    // The rows run in order on one object and build on each other: loose turns into an accessor,
    // then back to data, and the second nan row needs the property made by the first. An accepted
    // row for locked must change nothing, as that property is neither writable nor configurable.
    struct Case {
        const char *name;
        ecma_property_descriptor_t desc;
        bool accepted;
    } cases[] = {
        {"locked", prv_data(one, -1, -1, -1), true},  // same value: no change
        {"locked", prv_data(two, -1, -1, -1), false}, // new value of a read-only property
        {"locked", prv_data(ECMA_VALUE_EMPTY, 1, -1, -1), false},
        {"locked", prv_data(ECMA_VALUE_EMPTY, 0, 0, 0), true},
        {"locked", prv_data(ECMA_VALUE_EMPTY, -1, 1, -1), false},
        {"locked", prv_data(ECMA_VALUE_EMPTY, -1, -1, 1), false},
        {"locked", accessor, false},
        {"loose", accessor, true},                 // data to accessor on a configurable one
        {"loose", prv_data(two, 1, -1, -1), true}, // and back
        {"nan", prv_data(nan, 0, 0, 0), true},
        {"nan", prv_data(nan, -1, -1, -1), true}, // SameValue(NaN, NaN)
    };
    for (const Case &c : cases) {
        // Failures are asked for as false, so a refused row leaves no pending error for the next
        // one.
        ecma_value_t r = ecma_op_object_define_own_property(obj, Name(c.name), &c.desc, false);
        EXPECT_EQ(r, c.accepted ? ECMA_VALUE_TRUE : ECMA_VALUE_FALSE)
            << c.name << " flags " << c.desc.flags;
    }
    EXPECT_EQ(Get(obj, "locked"), one);
    ecma_value_t loose_now = Get(obj, "loose");
    EXPECT_EQ(loose_now, two);
    // Filled by the call below with references of its own, hence the ecma_free_property_descriptor
    // after the checks.
    ecma_property_descriptor_t got;
    ASSERT_TRUE(ecma_op_object_get_own_property_descriptor(obj, Name("loose"), &got));
    // The accessor round trip kept configurable and enumerable, and took writable from the last
    // step.
    EXPECT_EQ(got.flags &
                  (ECMA_PROP_IS_WRITABLE | ECMA_PROP_IS_ENUMERABLE | ECMA_PROP_IS_CONFIGURABLE),
              ECMA_PROP_IS_WRITABLE | ECMA_PROP_IS_ENUMERABLE | ECMA_PROP_IS_CONFIGURABLE);
    ecma_free_property_descriptor(&got);
    ecma_free_value(nan);
    // fresh is fully permissive, so non-extensibility is the one reason left for the error.
    ecma_set_object_extensible(obj, false);
    ecma_property_descriptor_t fresh = prv_data(one, 1, 1, 1);
    EXPECT_EQ(ecma_op_object_define_own_property(obj, Name("fresh"), &fresh, true),
              ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Invalid argument type.");
    ecma_deref_object(obj);
}

TEST_F(JsObjectOpsTest, OwnPropertyDescriptorsOfAccessorsAndData) {
    ecma_object_t *obj = NewObject();
    ecma_create_named_accessor_property(obj, Name("a"), getter_, nullptr,
                                        ECMA_PROPERTY_FLAG_ENUMERABLE, nullptr);
    ecma_property_descriptor_t d;
    ASSERT_TRUE(ecma_op_object_get_own_property_descriptor(obj, Name("a"), &d));
    // The accessor reports both functions as defined, with a null pointer for the absent setter.
    // CONFIGURABLE_DEFINED without ECMA_PROP_IS_CONFIGURABLE means known to be false, not
    // unspecified; value and writable do not appear.
    EXPECT_EQ(d.flags, ECMA_PROP_IS_GET_DEFINED | ECMA_PROP_IS_SET_DEFINED |
                           ECMA_PROP_IS_ENUMERABLE_DEFINED | ECMA_PROP_IS_ENUMERABLE |
                           ECMA_PROP_IS_CONFIGURABLE_DEFINED);
    EXPECT_EQ(d.get_p, getter_);
    EXPECT_EQ(d.set_p, nullptr);
    EXPECT_EQ(ecma_object_get_ref_count(getter_), 2u) << "the descriptor holds a reference";
    ecma_free_property_descriptor(&d);
    // The one left is the fixture's: the accessor property, still on obj, does not count as a
    // reference.
    EXPECT_EQ(ecma_object_get_ref_count(getter_), 1u);
    EXPECT_FALSE(ecma_op_object_get_own_property_descriptor(obj, Name("b"), &d));
    ecma_deref_object(obj);
}

TEST_F(JsObjectOpsTest, ArrayLengthRules) {
    ecma_value_t items[2] = {ecma_make_integer_value(1), ecma_make_integer_value(2)};
    ecma_value_t arr_v = ecma_op_create_array_object(items, 2, false);
    ecma_object_t *arr = ecma_get_object_from_value(arr_v);
    // Writing at index 5 raises length to 5 + 1 = 6; indices 2 to 4 stay absent and read as
    // undefined.
    EXPECT_EQ(Put(arr, "5", ECMA_VALUE_TRUE), ECMA_VALUE_TRUE);
    EXPECT_EQ(Get(arr, "length"), ecma_make_integer_value(6));
    EXPECT_EQ(Get(arr, "3"), ECMA_VALUE_UNDEFINED);

    // Shrinking stops just above a non-configurable element, and strict code hears about it.
    ecma_property_descriptor_t pinned = prv_data(ECMA_VALUE_TRUE, 1, 1, 0);
    ASSERT_EQ(ecma_op_object_define_own_property(arr, Name("3"), &pinned, true), ECMA_VALUE_TRUE);
    // Elements go from the top down: 5 is deleted, 3 refuses, so length ends at 3 + 1 = 4 instead
    // of 2, even though the write reports an error.
    EXPECT_EQ(Put(arr, "length", ecma_make_integer_value(2), true), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Invalid argument type.");
    EXPECT_EQ(Get(arr, "length"), ecma_make_integer_value(4));
    EXPECT_FALSE(ecma_op_object_has_own_property(arr, Name("5")));
    EXPECT_TRUE(ecma_op_object_has_own_property(arr, Name("1")));

    // Invalid lengths are RangeErrors whatever else the descriptor asks.
    EXPECT_EQ(Put(arr, "length", ecma_make_integer_value(-1), true), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Invalid array length.");
    // The value 2 is a valid length, but length cannot become enumerable, so the definition is
    // refused with false and raises no RangeError.
    ecma_property_descriptor_t enumerable_length = prv_data(ecma_make_integer_value(2), -1, 1, -1);
    EXPECT_EQ(ecma_op_object_define_own_property(arr, Name("length"), &enumerable_length, false),
              ECMA_VALUE_FALSE);
    EXPECT_EQ(Get(arr, "length"), ecma_make_integer_value(4))
        << "rejected after the value was validated";

    // A read-only length refuses growth by index writes and by definitions.
    ecma_property_descriptor_t freeze = prv_data(ECMA_VALUE_EMPTY, 0, -1, -1);
    ASSERT_EQ(ecma_op_object_define_own_property(arr, Name("length"), &freeze, true),
              ECMA_VALUE_TRUE);
    // Index 4 equals the length, so the write would need length 5. Index 0 below needs no growth
    // and is allowed.
    EXPECT_EQ(Put(arr, "4", ECMA_VALUE_TRUE, false), ECMA_VALUE_FALSE);
    EXPECT_EQ(Put(arr, "4", ECMA_VALUE_TRUE, true), ECMA_VALUE_ERROR);
    TakeErrorMessage();
    ecma_property_descriptor_t grow = prv_data(ECMA_VALUE_TRUE, 1, 1, 1);
    EXPECT_EQ(ecma_op_object_define_own_property(arr, Name("9"), &grow, false), ECMA_VALUE_FALSE);
    EXPECT_EQ(Put(arr, "0", ecma_make_integer_value(8)), ECMA_VALUE_TRUE)
        << "existing elements stay writable";
    EXPECT_EQ(Get(arr, "length"), ecma_make_integer_value(4));
    ecma_free_value(arr_v);
}

TEST_F(JsObjectOpsTest, ArrayCreation) {
    ecma_value_t three = ecma_make_integer_value(3);
    // With true as the last argument a single number is the length, not an element: length is 3
    // and index 0 does not exist.
    ecma_value_t a = ecma_op_create_array_object(&three, 1, true);
    EXPECT_EQ(Get(ecma_get_object_from_value(a), "length"), three);
    EXPECT_FALSE(ecma_op_object_has_own_property(ecma_get_object_from_value(a), Name("0")));
    ecma_free_value(a);
    // A lone number that is not a whole, non-negative length is an error rather than an element.
    ecma_value_t bad[] = {ecma_make_integer_value(-1), ecma_make_float_value(1.5)};
    for (ecma_value_t v : bad) {
        EXPECT_EQ(ecma_op_create_array_object(&v, 1, true), ECMA_VALUE_ERROR);
        EXPECT_EQ(TakeErrorMessage(), "Invalid array length.");
        ecma_free_value(v);
    }
    // A lone value that is not a number becomes an element, so length is 1.
    ecma_value_t text = ecma_make_magic_string_value(LIT_MAGIC_STRING_length);
    a = ecma_op_create_array_object(&text, 1, true);
    EXPECT_EQ(Get(ecma_get_object_from_value(a), "length"), ecma_make_integer_value(1));
    ecma_free_value(a);
    // A hole takes up index 1 without creating a property there, so ECMA_VALUE_FALSE still lands
    // at index 2.
    ecma_value_t holes[] = {ECMA_VALUE_TRUE, ECMA_VALUE_ARRAY_HOLE, ECMA_VALUE_FALSE};
    a = ecma_op_create_array_object(holes, 3, false);
    EXPECT_FALSE(ecma_op_object_has_own_property(ecma_get_object_from_value(a), Name("1")));
    EXPECT_EQ(Get(ecma_get_object_from_value(a), "2"), ECMA_VALUE_FALSE);
    ecma_free_value(a);
}

TEST_F(JsObjectOpsTest, StringObjectsAnswerLengthAndIndicesVirtually) {
    // The text takes 6 bytes but has 5 characters, as the second one is two bytes long. Length and
    // indices count characters, so index 1 gives both bytes.
    ecma_value_t text = ecma_make_string_value(Name("h\xc3\xa9llo"));
    ecma_value_t obj_v = ecma_op_create_string_object(&text, 1);
    ecma_object_t *obj = ecma_get_object_from_value(obj_v);
    EXPECT_EQ(Get(obj, "length"), ecma_make_integer_value(5));
    ecma_value_t c = Get(obj, "1");
    EXPECT_EQ(Text(c), "\xc3\xa9");
    ecma_free_value(c);
    EXPECT_EQ(Get(obj, "5"), ECMA_VALUE_UNDEFINED);
    // The text's indices and length are refused like read-only properties, and delete treats index
    // 0 as non-configurable.
    EXPECT_EQ(Put(obj, "0", ECMA_VALUE_TRUE, false), ECMA_VALUE_FALSE);
    EXPECT_EQ(Put(obj, "length", ECMA_VALUE_TRUE, false), ECMA_VALUE_FALSE);
    EXPECT_EQ(ecma_op_object_delete(obj, Name("0"), false), ECMA_VALUE_FALSE);
    EXPECT_EQ(Put(obj, "7", ECMA_VALUE_TRUE, false), ECMA_VALUE_TRUE)
        << "beyond the text it is an ordinary object";
    EXPECT_EQ(ecma_object_get_class_name(obj), LIT_MAGIC_STRING_String);
    ecma_free_value(obj_v);
    ecma_free_value(text);
}

TEST_F(JsObjectOpsTest, PropertyPairsAreReusedAndFreed) {
    ecma_object_t *obj = NewObject();
    Put(obj, "first", ECMA_VALUE_TRUE);  // a new pair, slot 1
    Put(obj, "second", ECMA_VALUE_TRUE); // slot 0 of the same pair
    ecma_property_pair_t *pair = (ecma_property_pair_t *)ecma_get_property_list(obj);
    // No next pair: both properties share this one. The cast of the list head to a pair is valid
    // because so short a list has no hashmap in front.
    ASSERT_EQ(pair->next_property_cp, 0);
    ecma_op_object_delete(obj, Name("second"), true);
    EXPECT_EQ((ecma_property_pair_t *)ecma_get_property_list(obj), pair)
        << "one live slot keeps the pair";
    EXPECT_EQ(pair->types[0], ECMA_PROPERTY_TYPE_DELETED);
    Put(obj, "third", ECMA_VALUE_TRUE);
    EXPECT_EQ((ecma_property_pair_t *)ecma_get_property_list(obj), pair)
        << "the free slot 0 is reused";
    // Taken with both slots in use. Deleting the two properties frees the pair, so the total drops
    // by 16 bytes and the list is empty.
    size_t before = ctx_->qmem_heap_stats.property_bytes;
    ecma_op_object_delete(obj, Name("first"), true);
    ecma_op_object_delete(obj, Name("third"), true);
    EXPECT_EQ(ecma_get_property_list(obj), nullptr);
    EXPECT_EQ(before - ctx_->qmem_heap_stats.property_bytes, 16u);
    ecma_deref_object(obj);
}

TEST_F(JsObjectOpsTest, HashmapIsBuiltAfterLongWalks) {
    // capacity follows the live count n = created - deleted: the rows fit the smallest power of
    // two not below n + n / 2, in whole numbers. 21 live properties need 31 and get 32, 22 need 33
    // and get 64; 85 need 127 and get 128, 86 need 129 and get 256. With 30 created there is no
    // hashmap, whereas 32 created with 16 deleted has one, so the decision rests on pairs and not
    // on live properties.
    struct Case {
        int created;
        int deleted;       // from slot 0 of the pairs, so the pair count stays
        uint32_t capacity; // 0: no hashmap
    } cases[] = {{30, 0, 0},  {32, 16, 32}, {32, 11, 32}, {32, 10, 64},
                 {43, 0, 64}, {44, 0, 128}, {85, 0, 128}, {86, 0, 256}};
    for (const Case &c : cases) {
        // Lists are built while hashmaps are held back, so the index is made once, from the
        // final count.
        ctx_->ecma_prop_hashmap_alloc_state = 1;
        ecma_object_t *obj = NewObject();
        char name[16];
        for (int i = 0; i < c.created; i++) {
            snprintf(name, sizeof(name), "k%d", i);
            Put(obj, name, ecma_make_integer_value(i));
        }
        // Pairs fill slot 1 first: the odd names lie in slot 0.
        for (int i = 0; i < c.deleted; i++) {
            snprintf(name, sizeof(name), "k%d", 2 * i + 1);
            ASSERT_EQ(ecma_op_object_delete(obj, Name(name), true), ECMA_VALUE_TRUE);
        }
        ctx_->ecma_prop_hashmap_alloc_state = 0;
        // The name is absent, so the lookup walks the whole list, and that walk builds the hashmap
        // now that it is allowed.
        EXPECT_EQ(ecma_find_named_property(obj, Name("missing")), nullptr);
        // Read after the lookup, since a new hashmap becomes the head of the list.
        ecma_property_header_t *list = ecma_get_property_list(obj);
        ASSERT_EQ(ecma_property_list_has_hashmap(list), c.capacity != 0)
            << c.created << "/" << c.deleted;
        if (c.capacity != 0) {
            EXPECT_EQ(((ecma_property_hashmap_t *)list)->max_property_count, c.capacity)
                << c.created << "/" << c.deleted;
            for (int i = 0; i < c.created; i++) {
                snprintf(name, sizeof(name), "k%d", i);
                // Mirrors the deletion loop: with 11 deleted, k21 is gone, 21 / 2 being 10, and
                // k23 is present.
                bool deleted = i % 2 == 1 && i / 2 < c.deleted;
                ASSERT_EQ(Get(obj, name),
                          deleted ? ECMA_VALUE_UNDEFINED : ecma_make_integer_value(i))
                    << name;
            }
        }
        ecma_deref_object(obj);
    }
}

TEST_F(JsObjectOpsTest, HashmapFollowsInsertsAndDeletes) {
    ecma_object_t *obj = NewObject();
    char name[16];
    for (int i = 0; i < 40; i++) {
        snprintf(name, sizeof(name), "k%d", i);
        Put(obj, name, ecma_make_integer_value(i));
    }
    // A miss walks the list to its end, so the hashmap exists before the changes below, whatever
    // the insertions did.
    ecma_find_named_property(obj, Name("missing"));
    ASSERT_TRUE(ecma_property_list_has_hashmap(ecma_get_property_list(obj)));
    // Interleave deletions and insertions; every lookup must agree with the truth.
    for (int i = 0; i < 40; i += 2) {
        snprintf(name, sizeof(name), "k%d", i);
        ASSERT_EQ(ecma_op_object_delete(obj, Name(name), true), ECMA_VALUE_TRUE);
        snprintf(name, sizeof(name), "n%d", i);
        // The insertion may take the slot just freed, so an index entry left over from the deleted
        // name would show up as a wrong lookup.
        Put(obj, name, ecma_make_integer_value(1000 + i));
    }
    for (int i = 0; i < 40; i++) {
        snprintf(name, sizeof(name), "k%d", i);
        EXPECT_EQ(ecma_op_object_has_own_property(obj, Name(name)), i % 2 == 1) << name;
        snprintf(name, sizeof(name), "n%d", i);
        EXPECT_EQ(Get(obj, name),
                  i % 2 == 0 ? ecma_make_integer_value(1000 + i) : ECMA_VALUE_UNDEFINED)
            << name;
    }
    ecma_deref_object(obj);
}

TEST_F(JsObjectOpsTest, ClassNames) {
    ecma_value_t num = ecma_op_to_object(ecma_make_integer_value(1));
    ecma_value_t arr = ecma_op_create_array_object(nullptr, 0, false);
    ecma_object_t *plain = NewObject();
    EXPECT_EQ(ecma_object_get_class_name(ecma_get_object_from_value(num)), LIT_MAGIC_STRING_Number);
    EXPECT_EQ(ecma_object_get_class_name(ecma_get_object_from_value(arr)), LIT_MAGIC_STRING_Array);
    EXPECT_EQ(ecma_object_get_class_name(getter_), LIT_MAGIC_STRING_Function);
    EXPECT_EQ(ecma_object_get_class_name(plain), LIT_MAGIC_STRING_Object);
    // Raising creates the error object and leaves it in ctx_->error_value; the return value is
    // just the marker. The object is examined before ecma_free_pending_error releases it.
    ecma_value_t err = ecma_raise_type_error("x");
    EXPECT_EQ(err, ECMA_VALUE_ERROR);
    EXPECT_EQ(ecma_object_get_class_name(ecma_get_object_from_value(ctx_->error_value)),
              LIT_MAGIC_STRING_Error);
    ecma_object_t *proto = ecma_get_object_prototype(ecma_get_object_from_value(ctx_->error_value));
    EXPECT_EQ(ecma_object_get_class_name(proto), LIT_MAGIC_STRING_Error) << "TypeError.prototype";
    ecma_free_pending_error();
    // External functions get their prototype property on first lookup.
    EXPECT_TRUE(ecma_op_object_has_own_property(getter_,
                                                ecma_get_magic_string(LIT_MAGIC_STRING_prototype)));
    // A plain object cannot be the constructor side of the test, so this raises an error instead
    // of answering false.
    EXPECT_EQ(ecma_op_object_has_instance(plain, ECMA_VALUE_TRUE), ECMA_VALUE_ERROR);
    EXPECT_EQ(TakeErrorMessage(), "Expected a function object.");
    ecma_free_value(num);
    ecma_free_value(arr);
    ecma_deref_object(plain);
}

} // namespace
