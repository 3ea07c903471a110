// The document model and element handles: name buffers, content buffers that never split a
// record, edits that keep offsets, parents, subtree sizes, handles and registered pointers
// right, and handle slots with their generations.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;

// Checks how a view stores its records and how references to them survive edits. A test builds a
// view with empty_view, rects or parse, notes offsets and handles, makes an edit, and compares the
// result with the shift that edit must cause. Offsets run on from one content buffer to the next,
// so an insertion, removal or resize moves the records behind it, while a handle keeps naming the
// same element. expect_consistent walks the whole structure after an edit. The edits need
// kStateModifiable on the view, which rects sets and parse leaves to the test.
class SvgmlDocument : public MarkupTest {
  protected:
    svgml *empty_view(uint32_t flags = 0) {
        svgml *view = create_view(instance, "/private/data/d.gui", 300, 300, flags, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
        // A view that did not become the head of the instance's list is kept in the fixture's
        // `loose` list instead.
        if (instance->view_list != view) loose.push_back(view);
        return view;
    }
    // A root with `count` rect children, each named r<i>.
    svgml *rects(int count) {
        std::string text = "<svg id='root'>";
        for (int i = 0; i < count; i++) text += "<rect id='r" + std::to_string(i) + "'/>";
        text += "</svg>";
        svgml *view = parse(text);
        // Without this flag edits are refused; ResizingARecordMovesWhatFollows clears it at its
        // end and gets 22.
        view->state |= kStateModifiable;
        return view;
    }
    int buffer_count(svgml *view) {
        int n = 0;
        for (svgmlbuffer *b = first_buffer(view); b; b = b->next) n++;
        return n;
    }
    // Every record lies inside one buffer, and parents and subtree sizes agree.
    void expect_consistent(svgml *view) {
        // The first pass steps through the raw bytes of each buffer, so it sees a record that runs
        // over the end; the second goes by offset through get_element, as callers do.
        for (svgmlbuffer *b = first_buffer(view); b; b = b->next) {
            for (int32_t at = 0; at < b->used;) {
                uint32_t size = svgml_u16(b->data + at, kPosRecordSize);
                // A size of zero would leave `at` in place and loop forever. A failed ASSERT
                // leaves only this helper, and the calling test carries on.
                ASSERT_GT(size, 0u);
                ASSERT_LE(at + (int32_t)size, b->used) << "a record crosses a buffer end";
                at += (int32_t)size;
            }
            if (b->next) {
                // Offsets have no gap between buffers: the next one starts where the used bytes of
                // this one end, not at its capacity.
                EXPECT_EQ(b->next->first, b->first + b->used);
            }
        }
        for (int32_t at = view->first; at < view->end;) {
            uint8_t *r = get_element(view, at, 0);
            ASSERT_NE(r, nullptr);
            int32_t parent = element_parent(r);
            if (parent != kSvgmlNone) {
                EXPECT_TRUE(is_descendant(view, parent, at)) << at;
            } else {
                // Only the first record may lack a parent, so this check suits views with a single
                // root.
                EXPECT_EQ(at, view->first);
            }
            EXPECT_LE(at + (int32_t)element_subtree(r), view->end);
            // Stepping by the record's own size, not by its subtree, leads into the children, so
            // nested records are checked too.
            at += element_record_size(r);
        }
    }
};

TEST_F(SvgmlDocument, NameReferences) {
    svgml *view = empty_view();
    EXPECT_EQ(add_name(view, "*"), 4);
    // A name costs its length plus two bytes: "*" starts at 4, so "a" starts at 4 + 1 + 2 = 7.
    EXPECT_EQ(add_name(view, "a"), 7);
    EXPECT_EQ(add_name(view, "a"), 7); // interned
    // Reference 5 lies behind the one character of "*" and reads as an empty string.
    EXPECT_STREQ(get_name_string(view, 5), "");
    EXPECT_STREQ(get_name_string(view, 7), "a");
    EXPECT_EQ(find_name(view, "b"), kNameNotFound);
    EXPECT_EQ(find_name(view, ""), 0);
    EXPECT_EQ(add_name(view, ""), 0);
    // The longest name has 255 characters. One more is refused with 0, which is also the reference
    // of the empty name.
    EXPECT_NE(add_name(view, std::string(255, 'x').c_str()), 0);
    EXPECT_EQ(add_name(view, std::string(256, 'y').c_str()), 0);
}

TEST_F(SvgmlDocument, NameBuffersHoldAtMost65279Bytes) {
    svgml *view = empty_view();
    add_name(view, "*"); // 7 bytes in use
    uint32_t used = 7;
    // Each 255-character name takes 257 bytes. From 7 bytes, 253 of them fit and bring the use to
    // 7 + 253 * 257 = 65028.
    for (int i = 0; used + 257 <= 65279; i++) {
        std::string name(255, 'a');
        // The number makes each name different, since equal names are interned and would take no
        // room. 1000 + i keeps four digits, so the length stays 255.
        name.replace(0, 4, std::to_string(1000 + i));
        ASSERT_NE(add_name(view, name.c_str()), 0) << i;
        used += 257;
    }
    // This name fills the buffer to the last byte: 65279 - 65028 - 2 = 249 characters, plus two
    // bytes, is the remaining 251.
    std::string last(65279 - used - 2, 'z');
    ASSERT_NE(add_name(view, last.c_str()), 0);
    EXPECT_EQ(view->doc->ram_used, 65279u);
    EXPECT_EQ(add_name(view, "q"), 0);
    EXPECT_EQ(view->doc->ram_used, 65279u);
    EXPECT_NE(add_name(view, last.c_str()), 0); // present names are still found
}

TEST_F(SvgmlDocument, ReadOnlyViewsTakeNoNamesOutsideAParse) {
    svgml *view = empty_view(kOpenReadOnly);
    EXPECT_EQ(add_name(view, "late"), 0);
    // The parser itself must add names to a read-only view, so the parsing state lifts the
    // refusal.
    view->state |= kStateParsing;
    EXPECT_NE(add_name(view, "late"), 0);
}

TEST_F(SvgmlDocument, RecordsNeverStraddleBuffers) {
    // 250 rects of 80 bytes and the 120-byte root fill more than one buffer.
    svgml *view = rects(260);
    // The root and 260 rects make 120 + 260 * 80 = 20920 bytes.
    EXPECT_EQ(count_elements(view), 261);
    EXPECT_EQ(buffer_count(view), 2);
    expect_consistent(view);
    uint8_t *root = get_element(view, view->first, kElemSvg);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(view->first + (int32_t)element_subtree(root), view->end);
}

TEST_F(SvgmlDocument, InsertionInAFullBufferRepacksAndKeepsHandles) {
    svgml *view = rects(260);
    int32_t r10 = find(view, "r10"), r200 = find(view, "r200"), r259 = find(view, "r259");
    GravuHandle h200 = get_element_handle(view, r200);
    GravuHandle h259 = get_grab_handle(view, r259);
    uint8_t *pointer = get_element(view, r259, 0);
    // A registered pointer is rewritten when the content moves. It is the address of a local
    // variable, so it must be popped before the test returns.
    ASSERT_EQ(push_content_pointer(view, &pointer), 0);
    GravuHandle root = get_element_handle(view, view->first);
    // A copy of a rect before r10: every later record moves by one record.
    GravuHandle source = get_element_handle(view, r10);
    GravuHandle copy = insert_copy_at(view, r10, root, "copy", view, source);
    ASSERT_NE(copy, 0u);
    // The copy takes over the offset r10 had, and r10 itself moves behind it.
    EXPECT_EQ(get_handle_element_offset(view, copy), r10);
    EXPECT_EQ(get_handle_element_offset(view, h200), r200 + 80);
    EXPECT_EQ(get_handle_element_offset(view, h259), r259 + 80);
    EXPECT_EQ(get_element_offset(view, pointer), r259 + 80);
    EXPECT_STREQ(element_lookup_name(view, pointer), "r259");
    pop_content_pointer(view);
    EXPECT_EQ(count_elements(view), 262);
    expect_consistent(view);
    EXPECT_EQ(find(view, "copy"), r10);
}

TEST_F(SvgmlDocument, RemovalInvalidatesInnerHandlesAndShiftsLaterOnes) {
    svgml *view = parse("<svg id='s'><g id='g'><rect id='inner'/></g><rect id='after'/></svg>");
    view->state |= kStateModifiable;
    int32_t g = find(view, "g"), after = find(view, "after");
    GravuHandle inner = get_element_handle(view, find(view, "inner"));
    GravuHandle later = get_element_handle(view, after);
    // The size of g's subtree covers its own record and that of `inner`, and this is how far
    // `after` moves back.
    uint32_t removed = element_subtree(get_element(view, g, 0));
    ASSERT_EQ(remove_element(view, get_element_handle(view, g)), 0);
    EXPECT_EQ(get_handle_element_offset(view, inner), kSvgmlNone);
    EXPECT_EQ(get_handle_element_offset(view, later), after - (int32_t)removed);
    EXPECT_STREQ(get_handle_element_name(view, later), "after");
    uint8_t *root = get_element(view, view->first, 0);
    EXPECT_EQ(view->first + (int32_t)element_subtree(root), view->end);
    // An element does not count as its own descendant.
    EXPECT_FALSE(is_descendant(view, view->first, view->first));
}

TEST_F(SvgmlDocument, CompactionMergesBuffersAfterDeletes) {
    svgml *view = rects(260);
    GravuHandle last = get_element_handle(view, find(view, "r259"));
    for (int i = 0; i < 200; i++) {
        std::string name = "r" + std::to_string(i);
        // Only 32 handles can be held at once, as HandleSlotsAndGenerations shows, so 200 rounds
        // work only because removing an element frees its handle's slot.
        ASSERT_EQ(remove_element(view, get_element_handle(view, find(view, name.c_str()))), 0);
    }
    EXPECT_TRUE(view->state & kStateFragmented);
    ASSERT_EQ(compact_content(view), 0);
    // The remaining 60 rects and the root take 120 + 60 * 80 = 4920 bytes, which one buffer holds.
    EXPECT_EQ(buffer_count(view), 1);
    EXPECT_FALSE(view->state & kStateFragmented);
    expect_consistent(view);
    EXPECT_STREQ(get_handle_element_name(view, last), "r259");
}

TEST_F(SvgmlDocument, ResizingARecordMovesWhatFollows) {
    svgml *view = rects(260);
    int32_t r249 = find(view, "r249");
    GravuHandle handle = get_element_handle(view, r249);
    GravuHandle next = get_element_handle(view, find(view, "r250"));
    int32_t next_offset = get_handle_element_offset(view, next);
    ASSERT_EQ(resize_element(view, handle, 160), 0);
    EXPECT_EQ(element_record_size(get_handle_element(view, handle, nullptr)), 160);
    // The record grows from 80 to 160 bytes, so what follows moves by the difference, and
    // shrinking it again undoes the move.
    EXPECT_EQ(get_handle_element_offset(view, next), next_offset + 80);
    expect_consistent(view);
    ASSERT_EQ(resize_element(view, handle, 80), 0);
    EXPECT_EQ(get_handle_element_offset(view, next), next_offset);
    // 84 is not a multiple of eight, unlike the accepted sizes, and gives 22. The last call asks
    // for an accepted size and fails for the missing flag alone.
    EXPECT_EQ(resize_element(view, handle, 84), 22);
    view->state &= ~kStateModifiable;
    EXPECT_EQ(resize_element(view, handle, 160), 22);
}

TEST_F(SvgmlDocument, HandleSlotsAndGenerations) {
    svgml *view = rects(40);
    std::vector<GravuHandle> taken;
    for (int i = 0; i < 32; i++) {
        GravuHandle h = get_element_handle(view, find(view, ("r" + std::to_string(i)).c_str()));
        ASSERT_NE(h, 0u) << i;
        taken.push_back(h);
    }
    EXPECT_EQ(get_element_handle(view, find(view, "r39")), 0u);
    ASSERT_EQ(release_element_handles(instance), 0);
    for (GravuHandle h : taken) EXPECT_EQ(get_handle_element_offset(view, h), kSvgmlNone);
    GravuHandle first = get_element_handle(view, find(view, "r1"));
    ASSERT_EQ(release_element_handle(view, first), 0);
    GravuHandle again = get_element_handle(view, find(view, "r2"));
    // The low 16 bits of a handle are its slot and the 14 bits above them its generation. A
    // release and a reuse raise the generation by two, wrapping at 0x3fff, so the old handle no
    // longer matches although its slot is in use again.
    EXPECT_EQ(again & 0xffff, first & 0xffff);
    EXPECT_EQ((again >> 16) & 0x3fff, ((first >> 16) + 2) & 0x3fff);
    EXPECT_EQ(get_handle_element_offset(view, first), kSvgmlNone);
    EXPECT_EQ(release_element_handle(view, first), 22);
    EXPECT_EQ(get_element_handle(view, kSvgmlNone), 0u);
    EXPECT_EQ(get_element_handle(view, view->end + 8), 0u);
}

TEST_F(SvgmlDocument, GrabsScopesAndSteps) {
    svgml *view = parse("<svg id='s'><rect id='a'/><g id='g'><rect id='b'/></g></svg>");
    GravuHandle grab = get_grab_handle(view, find(view, "a"));
    GravuHandle scope = open_handle_scope(instance);
    GravuHandle inside = get_element_handle(view, find(view, "b"));
    // Closing the scope ends the handles taken since it was opened. The grab outlives both this
    // and the general release below.
    ASSERT_EQ(close_handle_scope(instance, scope), 0);
    EXPECT_EQ(get_handle_element_offset(view, inside), kSvgmlNone);
    release_element_handles(instance);
    EXPECT_EQ(get_handle_element_offset(view, grab), find(view, "a"));

    // Stepping through the root's children, then past the last one.
    GravuHandle root = get_element_handle(view, view->first);
    GravuHandle child = get_first_child_handle(view, root);
    EXPECT_STREQ(get_handle_element_name(view, child), "a");
    GravuHandle moved = step_element_handle(view, 2, root, child);
    // A step reuses the slot under a new generation, so the caller must go on with the returned
    // handle; the old one is dead even when the step finds nothing.
    EXPECT_EQ(moved & 0xffff, child & 0xffff);
    EXPECT_EQ(get_handle_element_offset(view, child), kSvgmlNone);
    EXPECT_STREQ(get_handle_element_name(view, moved), "g");
    EXPECT_EQ(step_element_handle(view, 2, root, moved), 0u);
    EXPECT_EQ(get_handle_element_offset(view, moved), kSvgmlNone);
    GravuHandle g = get_element_handle(view, find(view, "g"));
    // Mode 1 enters the content of g and finds b, where mode 2 passed over that content and ran
    // out of elements.
    GravuHandle b = step_element_handle(view, 1, root, g);
    EXPECT_STREQ(get_handle_element_name(view, b), "b");
    EXPECT_EQ(get_parent_handle(view, get_element_handle(view, view->first)), 0u);
    EXPECT_TRUE(handle_is_top_level(view, root));
}

} // namespace
