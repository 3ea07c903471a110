// Element lookup and edits: the search modes and path steps, walks, and creating, copying,
// moving and removing elements with the remembered offsets of the event layer.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;

// Runs searches, walks and edits over one small document that SetUp parses afresh for each test.
// Its duplicate names, unnamed groups and symbol make the search modes give different answers.
// Edits go through handles and offsets together: a position is an offset, while parent and source
// are handles, and offsets fetched before an edit must be looked up again after it if they lie
// behind the change. The remembered offsets in view->doc are expected to follow the same shifts.
class SvgmlEdits : public MarkupTest {
  protected:
    void SetUp() override {
        MarkupTest::SetUp();
        view = parse("<svg id='root'>"
                     "<g><rect id='a'/></g>" // a in an unnamed group
                     "<g id='named'><rect id='b'/><g><rect id='deep'/></g></g>"
                     "<g id='list'><g id='other'/></g>"   // a list without item
                     "<g id='list'><rect id='item'/></g>" // a later list with one
                     "<rect id='item2'/>"
                     "<g id='t'/><text id='t'>x</text>"
                     "<rect/>"
                     "<symbol id='sym'><rect id='hidden'/></symbol>"
                     "</svg>");
        view->state |= kStateModifiable;
        root = view->first;
    }
    int32_t search(uint32_t flags, const char *path, GravuElementCode code = 0,
                   int32_t start = -1) {
        // A start of -1 stands for the root, which is known only after SetUp has parsed the
        // document.
        return find_element_in_subtree(view, start == -1 ? root : start, 0, flags, code, path);
    }
    const char *name_at(int32_t offset) {
        // The missing result gets its own text here, because get_element_debug_name would answer
        // "UNDEFINED" for it.
        return offset == kSvgmlNone ? "<none>" : get_element_debug_name(view, offset);
    }
    svgml *view = nullptr;
    int32_t root = 0;
};

// The table pairs each mode with a path it finds and one it misses. kFindSiblings stays on the
// level of the start, kFindUnnamed enters unnamed groups but not named ones, and kFindDescendants
// goes through all levels except into symbols. A symbol is found only when its code is asked for,
// and its content only from a start inside it.
TEST_F(SvgmlEdits, SearchModes) {
    struct Case {
        uint32_t flags;
        const char *path;
        GravuElementCode code;
        const char *found;
    } cases[] = {
        {kFindSiblings, "root", 0, "root"},
        {kFindSiblings, "a", 0, "<none>"},
        {kFindUnnamed, "a", 0, "a"},
        {kFindUnnamed, "b", 0, "<none>"},
        {kFindDescendants, "b", 0, "b"},
        {kFindDescendants, "deep", 0, "deep"},
        {kFindWithStart, "root", 0, "root"},
        {kFindDescendants, "root", 0, "<none>"},
        {kFindDescendants, "named/deep", 0, "deep"},
        {kFindDescendants, "list/item", 0, "<none>"}, // the first list has no item: no backtracking
        {kFindDescendants, "./././a", 0, "a"},
        {kFindDescendants, "#a", 0, "a"},
        {kFindDescendants, "t", kElemText, "t"},
        {kFindDescendants, "hidden", 0, "<none>"},
        {kFindDescendants, "sym", kElemSymbol, "sym"},
        {kFindDescendants, "sym", 0, "<none>"},
        {kFindDescendants | kFindUnnamed, "b", 0, "<none>"}, // the lowest flag decides
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(name_at(search(c.flags, c.path, c.code)), c.found) << c.flags << " " << c.path;
    }
    // A path of just "." gives back the start itself, although kFindDescendants does not find the
    // start by its name.
    EXPECT_EQ(search(kFindDescendants, "."), root);
    // The group named t comes first in the document, so only the element code leads past it to the
    // text of the same name.
    int32_t text = search(kFindDescendants, "t", kElemText);
    EXPECT_EQ(element_code(get_element(view, text, 0)), (uint32_t)kElemText);
    // An empty path finds the first unnamed element.
    int32_t unnamed = search(kFindDescendants, "");
    EXPECT_EQ(element_code(get_element(view, unnamed, 0)), (uint32_t)kElemG);
    EXPECT_STREQ(name_at(search(kFindDescendants, "hidden", 0, find(view, "sym", kElemSymbol))),
                 "hidden");
}

TEST_F(SvgmlEdits, WalksAndDebugNames) {
    int32_t named = find(view, "named");
    std::vector<std::string> seen;
    // kSvgmlNone as the position starts the walk at the beginning of the bound. The end can show
    // as kSvgmlNone or as 0, so the loop tests both.
    for (int32_t at = kSvgmlNone;;) {
        at = find_next_element(view, named, at, kElemRect, 0);
        if (at == kSvgmlNone || at == 0) break;
        seen.push_back(name_at(at));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "deep"}));
    seen.clear();
    for (int32_t at = kSvgmlNone;;) {
        at = find_next_element(view, named, at, 0, kNextSkipSubtree | kNextNamed);
        if (at == kSvgmlNone || at == 0) break;
        seen.push_back(name_at(at));
    }
    // `deep` is missing because its group is unnamed: the walk rejects the group and, with
    // kNextSkipSubtree, passes over its content as well.
    EXPECT_EQ(seen, (std::vector<std::string>{"b"}));
    EXPECT_EQ(find_next_element(view, named, find(view, "item2"), 0, 0), 0); // outside the bound
    EXPECT_STREQ(get_element_debug_name(view, kSvgmlNone), "UNDEFINED");
    EXPECT_STREQ(get_element_debug_name(view, -1), "SYSTEM");
    EXPECT_STREQ(get_element_debug_name(view, -2), "APPLICATION");
    EXPECT_STREQ(get_element_debug_name(nullptr, 4), "NULL");
    EXPECT_EQ(get_element_debug_name(view, view->end + 8), nullptr);
    // 6 and 7 are opposites, as are 36 and 35. An event without an opposite gives 0 or kSvgmlNone
    // depending on the event, so both results are pinned.
    EXPECT_EQ(opposite_event(6), 7);
    EXPECT_EQ(opposite_event(36), 35);
    EXPECT_EQ(opposite_event(10), 0);
    EXPECT_EQ(opposite_event(14), kSvgmlNone);
    EXPECT_EQ(opposite_event(50), kSvgmlNone);
}

TEST_F(SvgmlEdits, CreateCopyMoveAndRemove) {
    GravuHandle root_handle = get_element_handle(view, root);
    int before = count_elements(view);
    // A new element as the root's last child.
    uint8_t *root_record = get_element(view, root, 0);
    // The root's offset plus its subtree size is the first byte behind its content, so inserting
    // there appends a last child.
    GravuHandle added = create_element(view, root + (int32_t)element_subtree(root_record),
                                       root_handle, kElemCircle);
    ASSERT_NE(added, 0u);
    EXPECT_EQ(get_handle_element_code(view, added), (uint32_t)kElemCircle);
    // A new element starts with its attributes unset; the circle has no radius until one is given.
    EXPECT_EQ(attribute_is_unset(view, get_handle_element_offset(view, added), kAttrR), 1);
    EXPECT_EQ(count_elements(view), before + 1);

    // Copying a symbol gives a use with its content.
    GravuHandle symbol = get_element_handle(view, find(view, "sym", kElemSymbol));
    GravuHandle list = get_element_handle(view, find(view, "list"));
    // The position is the offset of the child to insert before, and the handle names that child's
    // parent. The two must agree, which the refused call further down breaks by passing `a`, a
    // child of another group.
    GravuHandle copy = insert_copy_at(view, find(view, "other"), list, "copied", view, symbol);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(get_handle_element_code(view, copy), (uint32_t)kElemUse);
    EXPECT_STREQ(get_handle_element_name(view, copy), "copied");
    int32_t copy_offset = get_handle_element_offset(view, copy);
    // The content of a symbol is closed to searches from outside, but its copy sits in a use,
    // where the same kind of search finds it.
    int32_t inner = find_element_in_subtree(view, copy_offset, 0, kFindDescendants, 0, "hidden");
    ASSERT_NE(inner, kSvgmlNone);
    EXPECT_EQ(get_parent_offset(view, inner), copy_offset);
    // A position that is not a child of the parent is refused.
    EXPECT_EQ(insert_copy_at(view, find(view, "a"), list, nullptr, view, symbol), 0u);

    // Moving an element before its previous sibling swaps the two.
    view->doc->remembered[0] = find(view, "item2");
    int32_t t_group = find(view, "t");
    GravuHandle item2 = get_element_handle(view, find(view, "item2"));
    int count = count_elements(view);
    GravuHandle t = get_element_handle(view, t_group);
    GravuHandle moved = move_element_before(view, item2, root_handle, t);
    ASSERT_NE(moved, 0u);
    // The equal count shows that the move leaves no second t behind at the old place.
    EXPECT_EQ(count_elements(view), count);
    EXPECT_EQ(get_handle_element_offset(view, t), kSvgmlNone); // the source handle is released
    EXPECT_STREQ(get_handle_element_name(view, moved), "t");
    EXPECT_LT(get_handle_element_offset(view, moved), find(view, "item2"));
    EXPECT_EQ(view->doc->remembered[0], find(view, "item2"));

    // Removing an element forgets remembered offsets inside it and moves later ones back.
    view->doc->remembered[1] = find(view, "b");
    view->doc->remembered[2] = find(view, "item2");
    int32_t named = find(view, "named");
    // Size and offset must be read before the removal, since afterwards neither the record nor the
    // old position of item2 exists.
    uint32_t size = element_subtree(get_element(view, named, 0));
    int32_t item2_offset = find(view, "item2");
    ASSERT_EQ(remove_element(view, get_element_handle(view, named)), 0);
    EXPECT_EQ(view->doc->remembered[1], kSvgmlNone);
    EXPECT_EQ(view->doc->remembered[2], item2_offset - (int32_t)size);
    EXPECT_EQ(find(view, "deep"), kSvgmlNone);
    uint8_t *root_after = get_element(view, root, 0);
    EXPECT_EQ(root + (int32_t)element_subtree(root_after), view->end);

    // Nothing changes in a view that may not be modified.
    view->state &= ~kStateModifiable;
    // Creating reports the refusal as a zero handle, removing as 22. Taking a handle is still
    // allowed, as it changes nothing in the document.
    EXPECT_EQ(create_element(view, view->end, root_handle, kElemRect), 0u);
    EXPECT_EQ(remove_element(view, get_element_handle(view, find(view, "item2"))), 22);
    EXPECT_NE(find(view, "item2"), kSvgmlNone);
}

// A name reference is a position among the names of its own view. The copy must therefore enter
// the element's name, class and font family into the target view; the source's numbers would lead
// to other strings there. Passing no new name keeps "box".
TEST_F(SvgmlEdits, CopiesBetweenViewsTakeTheirNames) {
    svgml *other = parse("<svg id='o'><g id='box' class='fancy' font-family='Barlow'/></svg>");
    GravuHandle source = get_element_handle(other, find(other, "box"));
    GravuHandle root_handle = get_element_handle(view, root);
    uint8_t *root_record = get_element(view, root, 0);
    GravuHandle copy = insert_copy_at(view, root + (int32_t)element_subtree(root_record),
                                      root_handle, nullptr, other, source);
    ASSERT_NE(copy, 0u);
    EXPECT_STREQ(get_handle_element_name(view, copy), "box");
    EXPECT_EQ(text_of(view, "box", kAttrClass), "fancy");
    EXPECT_EQ(text_of(view, "box", kAttrFontFamily), "Barlow");
}

} // namespace
