// Garbage collection and reference counts: roots, cycles, the count limit and low-memory passes.
#include "js_script_helpers.h"
#include "js_test_port.h"

#include "js/engine/ecma_gc.h"
#include "js/engine/ecma_object.h"
#include "js/engine/ecma_op_object.h"
#include "js/engine/ecma_string.h"
#include "js/engine/qmem_heap.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds object graphs by hand or by script, drops references, runs collections and compares
// object counts, reference counts and heap statistics with exact expectations. Objects are held in
// two ways: a counted reference makes an object a root, while a property only makes its value
// reachable, without raising the count. Tests therefore link an object first and drop their own
// reference second. Comparisons to the byte are made after a full collection, in several tests
// with the empty pools collected too, so that leftovers do not distort them.
class JsGcTest : public JsEngineTest {
  protected:
    // The new object comes with one reference, which the caller has to drop.
    ecma_object_t *NewObject() { return ecma_op_create_object_object_noarg(); }
    void Put(ecma_object_t *obj, const char *name, ecma_value_t value) {
        ecma_string_t *s = ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)name,
                                                          (lit_utf8_size_t)strlen(name));
        ecma_value_t r = ecma_op_object_put(obj, s, value, true);
        ASSERT_EQ(r, ECMA_VALUE_TRUE);
        // The property keeps its own hold on the name, so the reference made here must go or the
        // string would leak.
        ecma_deref_ecma_string(s);
    }
    size_t Allocated() { return ctx_->qmem_heap_stats.allocated_bytes; }
};

TEST_F(JsGcTest, ReferencesCountExactlyThroughTheApi) {
    quoll_value_t obj = quoll_value_to_object(quoll_create_boolean(true));
    ecma_object_t *o = ecma_get_object_from_value(obj);
    EXPECT_EQ(ecma_object_get_ref_count(o), 1u);
    quoll_value_t copy = quoll_acquire_value(obj);
    // Acquiring an object gives back the same value and only raises its count, unlike the number
    // further down.
    EXPECT_EQ(copy, obj);
    EXPECT_EQ(ecma_object_get_ref_count(o), 2u);
    quoll_release_value(copy);
    EXPECT_EQ(ecma_object_get_ref_count(o), 1u);

    quoll_value_t str = quoll_create_string((const uint8_t *)"a heap string");
    ecma_string_t *s = ecma_get_string_from_value(str);
    quoll_value_t str2 = quoll_acquire_value(str);
    // The count sits above the lowest three bits of the field, so the shift removes those before
    // comparing.
    EXPECT_EQ(s->refs_and_container >> 3, 2u);
    quoll_release_value(str2);
    EXPECT_EQ(s->refs_and_container >> 3, 1u);

    // Heap numbers are never shared: a copy is a second block.
    quoll_value_t num = quoll_create_number(2.5);
    size_t before = Allocated();
    quoll_value_t num2 = quoll_acquire_value(num);
    EXPECT_NE(num2, num);
    EXPECT_EQ(Allocated(), before + 8);
    quoll_release_value(num2);
    quoll_release_value(num);
    quoll_release_value(str);
    quoll_release_value(obj);
    quoll_gc(0);
}

TEST_F(JsGcTest, StatisticsMatchAllocationsToTheByte) {
    quoll_gc(0);
    // Freed pool chunks still count as allocated until they are handed back to the heap, so they
    // are collected before both measurements.
    qmem_pools_collect_empty();
    // This is a copy that stays as it is, while now, further down, is a reference to the live
    // counters.
    const qmem_heap_stats_t start = ctx_->qmem_heap_stats;
    ecma_object_t *obj = NewObject();               // 8 (object)
    Put(obj, "first", ecma_make_integer_value(1));  // pair: 16 (properties)
    Put(obj, "second", ecma_make_integer_value(2)); // same pair
    quoll_value_t text = quoll_create_string((const uint8_t *)"twenty bytes of text"); // 8 + 20
    Put(obj, "third", text); // new pair: 16
    // The property still holds the string, so its 28 bytes stay in the statistics.
    quoll_release_value(text);
    const qmem_heap_stats_t &now = ctx_->qmem_heap_stats;
    // The names are magic-free heap strings too: "first" 13, "second" 14, "third" 13 bytes.
    EXPECT_EQ(now.object_bytes - start.object_bytes, 8u);
    EXPECT_EQ(now.property_bytes - start.property_bytes, 32u);
    EXPECT_EQ(now.string_bytes - start.string_bytes, 28u + 13 + 14 + 13);
    // Blocks are rounded up to 8 bytes: the text takes 32 for its 28, and the names take 16 each
    // for 13, 14 and 13. With 8 for the object and 32 for properties that makes 120.
    EXPECT_EQ(now.allocated_bytes - start.allocated_bytes, 8u + 32 + 32 + 16 + 16 + 16);
    // The waste is the rounding alone: 12 bytes, which with 8 + 32 + 68 requested bytes gives the
    // same 120.
    EXPECT_EQ(now.waste_bytes - start.waste_bytes, 4u + 3 + 2 + 3);
    ecma_deref_object(obj);
    quoll_gc(0);
    qmem_pools_collect_empty();
    EXPECT_EQ(ctx_->qmem_heap_stats.allocated_bytes, start.allocated_bytes);
    EXPECT_EQ(ctx_->qmem_heap_stats.object_bytes, start.object_bytes);
    EXPECT_EQ(ctx_->qmem_heap_stats.property_bytes, start.property_bytes);
    EXPECT_EQ(ctx_->qmem_heap_stats.string_bytes, start.string_bytes);
}

TEST_F(JsGcTest, CycleWithoutOutsideReferenceIsFreedInOneCollection) {
    quoll_gc(0);
    qmem_pools_collect_empty();
    size_t before = Allocated();
    size_t objects = ctx_->ecma_gc_objects_number;
    ecma_object_t *a = NewObject();
    ecma_object_t *b = NewObject();
    Put(a, "peer", ecma_make_object_value(b));
    Put(b, "peer", ecma_make_object_value(a));
    // The self reference adds a cycle of length one beside the cycle of two.
    Put(a, "self", ecma_make_object_value(a));
    ecma_deref_object(a);
    ecma_deref_object(b);
    // Both counts are now zero and the objects are only reachable from each other, so a single
    // pass has to remove the pair.
    quoll_gc(0);
    qmem_pools_collect_empty();
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects);
    EXPECT_EQ(Allocated(), before);
}

TEST_F(JsGcTest, ObjectsReachableFromARootSurviveUnmarked) {
    ecma_object_t *root = NewObject();
    ecma_object_t *child = NewObject();
    ecma_object_t *grandchild = NewObject();
    Put(root, "child", ecma_make_object_value(child));
    Put(child, "child", ecma_make_object_value(grandchild));
    // From here on only the property of its parent keeps each of the two alive.
    ecma_deref_object(child);
    ecma_deref_object(grandchild);
    size_t objects = ctx_->ecma_gc_objects_number;
    quoll_gc(0);
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects);
    // No reference and no visit mark left behind.
    EXPECT_LT(child->type_flags_refs, ECMA_OBJECT_REF_ONE);
    EXPECT_LT(grandchild->type_flags_refs, ECMA_OBJECT_REF_ONE);
    EXPECT_EQ(ecma_object_get_ref_count(root), 1u);
    ecma_deref_object(root);
    quoll_gc(0);
    // The earlier number included all three objects, and without the root none of them can be
    // reached.
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects - 3);
}

TEST_F(JsGcTest, AccessorFunctionsArePartOfTheGraph) {
    ecma_object_t *root = NewObject();
    ecma_object_t *getter = NewObject();
    ecma_string_t *name = ecma_get_magic_string(LIT_MAGIC_STRING_value);
    // The setter is null, so the collector also meets an accessor pair with one half absent.
    ecma_create_named_accessor_property(root, name, getter, nullptr, 0, nullptr);
    // Only the accessor pair leads to the getter now; a collector that followed plain values alone
    // would free it.
    ecma_deref_object(getter);
    size_t objects = ctx_->ecma_gc_objects_number;
    quoll_gc(1);
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects);
    ecma_deref_object(root);
    quoll_gc(0);
    EXPECT_EQ(ctx_->ecma_gc_objects_number, objects - 2);
}

TEST_F(JsGcTest, The1024thReferenceIsFatal) {
    // A static can be used in a lambda without a capture, which keeps the lambda convertible to a
    // plain function pointer.
    static ecma_object_t *obj;
    obj = NewObject();
    // Creation gave the first reference, so these 1022 bring the count to 1023, the highest
    // allowed.
    for (int i = 1; i < 1023; i++) ecma_ref_object(obj);
    EXPECT_EQ(ecma_object_get_ref_count(obj), 1023u);
    uint32_t code = 0;
    EXPECT_TRUE(js_test_runs_fatal([](void *) { ecma_ref_object(obj); }, nullptr, &code));
    EXPECT_EQ(code, (uint32_t)ERR_REF_COUNT_LIMIT);
    EXPECT_EQ(ecma_object_get_ref_count(obj), 1023u) << "the failed reference changed nothing";
    // Drops all 1023 references, including the one from creation.
    for (int i = 0; i < 1023; i++) ecma_deref_object(obj);
}

TEST_F(JsGcTest, LowSeverityCollectsOnlyWithEnoughNewObjects) {
    struct Case {
        size_t fresh;
        bool collects;
    } cases[] = {{6, false}, {7, true}};
    // Of 100 objects, 6 new ones are too few for a low-severity pass to collect and 7 are enough.
    for (const Case &c : cases) {
        quoll_gc(0);
        // Bring the list to 100 objects, c.fresh of them new since the last collection.
        std::vector<ecma_object_t *> held;
        while (ctx_->ecma_gc_objects_number < 100 - c.fresh) held.push_back(NewObject());
        // Resets the counter of new objects. The held ones survive, so in the first case 94 old
        // objects remain and 6 fresh ones follow.
        quoll_gc(0);
        for (size_t i = 0; i < c.fresh; i++) held.push_back(NewObject());
        ASSERT_EQ(ctx_->ecma_gc_objects_number, 100u);
        ASSERT_EQ(ctx_->ecma_gc_new_objects, c.fresh);
        ecma_free_unused_memory(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
        // A collection sets the counter back to zero, which is how the test tells whether one ran.
        EXPECT_EQ(ctx_->ecma_gc_new_objects == 0, c.collects) << c.fresh;
        // Dropped here, they are collected at the start of the next round, so the list can be
        // filled to 100 again.
        for (ecma_object_t *o : held) ecma_deref_object(o);
    }
}

TEST_F(JsGcTest, HighSeverityRaisesTheHashmapStateAndDropsHashmaps) {
    ecma_object_t *obj = NewObject();
    char name[8];
    for (int i = 0; i < 40; i++) {
        snprintf(name, sizeof(name), "p%d", i);
        Put(obj, name, ecma_make_integer_value(i));
    }
    // The object has no such property, so the search has to go through all 40 before it fails.
    ecma_find_named_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_length));
    // A first type of 0 marks a hashmap at the head of the property list.
    ASSERT_EQ(ecma_get_property_list(obj)->types[0], 0) << "a long failed lookup builds a hashmap";

    ecma_free_unused_memory(QMEM_FREE_UNUSED_MEMORY_SEVERITY_HIGH);
    EXPECT_EQ(ctx_->ecma_prop_hashmap_alloc_state, 1);
    EXPECT_NE(ecma_get_property_list(obj)->types[0], 0)
        << "a high-severity collection drops hashmaps";
    ecma_free_unused_memory(QMEM_FREE_UNUSED_MEMORY_SEVERITY_HIGH);
    // The state climbs from 1 to 4 on the second high pass, whereas the low pass below takes it
    // down by one only, to 3.
    EXPECT_EQ(ctx_->ecma_prop_hashmap_alloc_state, 4);
    // While the state is raised lookups walk the list and build nothing.
    ecma_find_named_property(obj, ecma_get_magic_string(LIT_MAGIC_STRING_length));
    EXPECT_NE(ecma_get_property_list(obj)->types[0], 0);
    ecma_free_unused_memory(QMEM_FREE_UNUSED_MEMORY_SEVERITY_LOW);
    EXPECT_EQ(ctx_->ecma_prop_hashmap_alloc_state, 3);
    // The flag must not stay set once the high-severity pass is over.
    EXPECT_EQ(ctx_->status_flags & ECMA_STATUS_HIGH_SEV_GC, 0u);
    ecma_deref_object(obj);
}

// Holds the severities in the order of the passes: 0 for low, 1 for high.
std::vector<int> g_host_passes;
qmem_free_unused_memory_callback_t g_engine_routine;

// A host low-memory callback that records each pass and hands it on to the engine's routine.
void prv_host_pass(qmem_free_unused_memory_severity_t severity) {
    g_host_passes.push_back((int)severity);
    // The host callback replaces the engine's routine, so without this call no memory would be
    // reclaimed.
    g_engine_routine(severity);
}

TEST_F(JsGcTest, GarbageIsReclaimedWhenTheHeapRunsOut) {
    // About 1.2 MB of short-lived objects pass through the 256 KB heap.
    uint32_t code = 0;
    bool fatal = js_test_runs_fatal(
        [](void *) {
            ecma_string_t *name = ecma_get_magic_string(LIT_MAGIC_STRING_value);
            // Each round takes 8 bytes for the object and 16 for its property pair, so 50000
            // rounds make the 1.2 MB. Nothing in the loop asks for a collection; the engine has to
            // start one itself.
            for (int i = 0; i < 50000; i++) {
                ecma_object_t *obj = ecma_op_create_object_object_noarg();
                ecma_op_object_put(obj, name, ecma_make_integer_value(i), true);
                ecma_deref_object(obj);
            }
        },
        nullptr, &code);
    EXPECT_FALSE(fatal) << code;
}

TEST_F(JsGcTest, LiveDataBeyondTheHeapIsFatalAfterTheHostPasses) {
    g_host_passes.clear();
    // Registering returns the routine that was active before, which the callback needs to pass the
    // work on.
    g_engine_routine = qmem_register_free_unused_memory_callback(prv_host_pass);
    uint32_t code = 0;
    bool fatal = js_test_runs_fatal(
        [](void *) {
            // A chain of objects, each held by the previous one's property: all reachable.
            ecma_object_t *root = ecma_op_create_object_object_noarg();
            // The root keeps the reference from its creation, so the whole chain stays reachable
            // and collections free nothing from it.
            ecma_object_t *last = root;
            ecma_string_t *name = ecma_get_magic_string(LIT_MAGIC_STRING_value);
            // The loop has no exit of its own; it ends when an allocation fails for good.
            for (;;) {
                ecma_object_t *next = ecma_op_create_object_object_noarg();
                ecma_op_object_put(last, name, ecma_make_object_value(next), true);
                // The link is made before the reference is dropped, so the next allocation cannot
                // cause this object to be collected.
                ecma_deref_object(next);
                last = next;
            }
        },
        nullptr, &code);
    ASSERT_TRUE(fatal);
    EXPECT_EQ(code, (uint32_t)ERR_OUT_OF_MEMORY);
    // Two entries must exist before the range end() - 2 below is formed.
    ASSERT_GE(g_host_passes.size(), 2u);
    // The failed allocation: one low pass and one high pass after the attempt.
    EXPECT_EQ(std::vector<int>(g_host_passes.end() - 2, g_host_passes.end()),
              (std::vector<int>{0, 1}));
    Abandon();
}

// Graphs deeper and wider than the collector's mark stack: a long list, and an array of many
// objects each holding a chain of its own. Everything reachable survives a collection whole,
// and once dropped the memory the host sees returns to what it was before they were built.
TEST_F(JsGcTest, DeepAndWideGraphsSurviveAndReturnTheirMemory) {
    // For n this makes n list nodes and n chains of three objects, so 1200 gives 4800 objects
    // besides the containers. Both halves hold the values 0 to n - 1, and sum adds them up.
    const char *build = "function build(n) {"
                        "  var keep = {list: null, wide: []};"
                        "  for (var i = 0; i < n; i++) keep.list = {v: i, next: keep.list};"
                        "  for (var j = 0; j < n; j++) keep.wide.push({c: {g: {v: j}}});"
                        "  return keep;"
                        "}"
                        "function sum(keep) {"
                        "  var s = 0;"
                        "  for (var p = keep.list; p !== null; p = p.next) s += p.v;"
                        "  for (var j = 0; j < keep.wide.length; j++) s += keep.wide[j].c.g.v;"
                        "  return s;"
                        "}"
                        "var kept = build(3);";
    // The small first build defines the functions and runs one of them before the baseline is
    // taken, so their memory is already part of it.
    EXPECT_EQ(js_run(build), "undefined");
    EXPECT_EQ(js_run("kept = null;"), "null");
    quoll_gc(0);
    const size_t before = js_heap_allocated();
    for (int n : {300, 1200}) {
        // The trailing 0 makes the script's result a plain number instead of the graph itself.
        EXPECT_EQ(js_run("kept = build(" + std::to_string(n) + "); 0"), "0");
        quoll_gc(0);
        quoll_gc(1);
        // Each half adds up to n * (n - 1) / 2, so the two together give 89700 for 300. A lost or
        // damaged object would change the sum or make the script throw.
        EXPECT_EQ(js_run("sum(kept)"), std::to_string(n * (n - 1)));
        EXPECT_EQ(js_run("kept = null; 0"), "0");
        quoll_gc(0);
        EXPECT_EQ(js_heap_allocated(), before) << n;
    }
}

} // namespace
