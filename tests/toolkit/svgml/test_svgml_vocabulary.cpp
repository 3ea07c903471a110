// The markup vocabulary: name tables and their lookups both ways, descriptors and the layout
// signature.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/svgml/lookup_element_name.h"

namespace {

TEST(SvgmlVocabulary, TablesAreSortedAndComplete) {
    EXPECT_TRUE(vocabulary_tables_sorted());
}

TEST(SvgmlVocabulary, ElementNamesAndCodes) {
    // The table pairs spellings with codes. Both spellings of the text area give one code, but
    // case matters otherwise: "Svg" is unknown. "useMask" is unknown too although a code for it
    // exists, so markup can't name that element.
    struct Case {
        const char *name;
        GravuElementCode code;
    } cases[] = {
        {"a", kElemA},
        {"animate", kElemAnimate},
        {"svg", kElemSvg},
        {"textArea", kElemTextArea},
        {"textarea", kElemTextArea},
        {"var", kElemVar},
        {"use", kElemUse},
        {"style", kElemStyle},
        {"useMask", kSvgmlUnset32},
        {"Svg", kSvgmlUnset32},
        {"foo", kSvgmlUnset32},
        {"", kSvgmlUnset32},
    };
    for (const Case &c : cases) EXPECT_EQ(lookup_element_name(c.name, -1), c.code) << c.name;
    // A name is taken for exactly its length.
    EXPECT_EQ(lookup_element_name("svgx", 3), kElemSvg);
    // The way back is not one to one: a code with two spellings yields one of them, and the
    // variants of an animation share the name of their element. A code that markup can't name
    // gives null.
    EXPECT_STREQ(element_name(kElemTextArea), "textarea");
    EXPECT_STREQ(element_name(kElemAnimateShortFixed), "animate");
    EXPECT_STREQ(element_name(kElemAnimateScale), "animateTransform");
    EXPECT_EQ(element_name(kElemUseMask), nullptr);
    EXPECT_EQ(element_name(0), nullptr);
    EXPECT_EQ(element_base_size(kElemSet), 680u);
    EXPECT_EQ(element_base_size(kElemAnimateEnum), 88u);
    // Code 0 has no name, yet it still has a base size.
    EXPECT_EQ(element_base_size(0), 24u);
}

TEST(SvgmlVocabulary, AttributeTable) {
    // Ids follow the ASCII order of the names; common attributes carry their descriptor.
    EXPECT_EQ(lookup_attribute_name("actuate", -1), kAttrActuate | kGravuTypeEvent << 8);
    // The result packs two values: the attribute id in the low byte and the value type from bit 8
    // up. An attribute without a type gives the bare id, and an unknown name gives 0.
    EXPECT_EQ(lookup_attribute_name("y2", -1), kAttrY2 | kGravuTypeLength << 8);
    EXPECT_EQ(lookup_attribute_name("xmlns:xlink", -1), kAttrXmlnsXlink);
    EXPECT_EQ(lookup_attribute_name("value-synonym", -1), 0u);
    GravuAttributeCode fill = lookup_attribute_code("fill", -1);
    EXPECT_TRUE(code_is_descriptor(fill));
    EXPECT_EQ(code_position(fill), 40u);
    EXPECT_EQ(code_group(fill), 3u);
    EXPECT_FALSE(code_is_descriptor(lookup_attribute_code("width", -1)));
    EXPECT_STREQ(attribute_name_by_index(0, "?"), "actuate");
    // The valid indexes run from 0 to 98; index 99 is the first to return the caller's fallback.
    EXPECT_STREQ(attribute_name_by_index(98, "?"), "y2");
    EXPECT_STREQ(attribute_name_by_index(99, "?"), "?");
}

TEST(SvgmlVocabulary, KeywordsEventsKeysColoursFiltersEntities) {
    EXPECT_EQ(lookup_keyword("bold"), 0x4d);
    EXPECT_EQ(lookup_keyword("Bold"), kKeywordMissing);
    EXPECT_EQ(lookup_keyword("inherit"), -0x40000000LL);
    EXPECT_STREQ(keyword_name(0x5c, nullptr), "at-use");
    // Two names share code 11, and the code turns back into "longpress".
    EXPECT_EQ(lookup_event_name("longtap"), 11);
    EXPECT_STREQ(event_name(11, nullptr), "longpress");
    EXPECT_EQ(lookup_event_name("setvalue"), 56);
    // The DOM lookup covers fewer names: "setvalue" is an event to the general lookup but not to
    // this one.
    EXPECT_EQ(lookup_dom_event_n("setvalue", 8), (int32_t)kSvgmlUnset32);
    EXPECT_EQ(lookup_widget_state("collapsed"), 25);
    EXPECT_EQ(lookup_key_name("continue"), 0x200du);
    // Ctrl with a letter gives the control character, as m (0x6d) becomes 0x0d, plus the 0x2000
    // modifier bit. That is the same key word as "continue". Alt keeps the letter: 0x4000 with q
    // (0x71).
    EXPECT_EQ(lookup_key_name("ctrl+m"), 0x200du);
    EXPECT_EQ(lookup_key_name("alt+q"), 0x4071u);
    EXPECT_EQ(lookup_key_name("ctrl+f8"), 0x2fc5u);
    EXPECT_STREQ(key_name(0x200d, nullptr), "continue");
    EXPECT_EQ(lookup_key_name("nokey"), 0x8000u);
    EXPECT_STREQ(colour_name(0x00ffff00, nullptr), "aqua");
    EXPECT_STREQ(colour_name(0, nullptr), "black");
    EXPECT_EQ(lookup_colour_name_n("ov-blue", 7), 0x00de8231u);
    // Colours are stored with blue in the high byte and red in the low one: #6495ed becomes
    // 0x00ed9564.
    EXPECT_EQ(lookup_colour_name_n("cornflowerblue", 14), 0x00ed9564u);
    EXPECT_EQ(lookup_filter_name_n("subpixel-positioning", 20), 4u);
    EXPECT_STREQ(filter_name(1, nullptr), "image-dither");
    EXPECT_EQ(lookup_entity_n("yuml", 4), 255);
    EXPECT_EQ(lookup_entity_n("amp", 3), 38);
    EXPECT_STREQ(entity_name(60, nullptr), "lt");
    const SvgmlEasingRow *easing = lookup_easing_n("ov-ease-in-out-light", -1);
    // This one is an ASSERT because the next line reads through the pointer.
    ASSERT_NE(easing, nullptr);
    EXPECT_FLOAT_EQ(easing->x1, 0.333f);
    EXPECT_EQ(lookup_easing_n("ease-in-outx", -1), nullptr);
}

TEST(SvgmlVocabulary, DescriptorsPerRecordKind) {
    // An `animateShort` whose attribute is a key code resolves key-code values.
    uint8_t record[96] = {};
    svgml_set_u32(record, kPosKind, kElemAnimateShort);
    uint32_t count;
    // The list is chosen from the record's contents, here its kind and its attribute name, so it
    // must be fetched again after either changes. Entry 1 is the one whose type follows the
    // animated attribute.
    const GravuAttributeCode *list = element_own_list(record, &count);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(code_type(list[1]), (uint32_t)kGravuTypeShort);
    svgml_set_u32(record, kPosAttributeName, kAttrKey | kGravuTypeKeycode << 8);
    list = element_own_list(record, &count);
    EXPECT_EQ(code_type(list[1]), (uint32_t)kGravuTypeKeycode);
    EXPECT_EQ(code_position(list[1]), 86u);
}

TEST(SvgmlVocabulary, SignatureIsStable) {
    uint32_t signature = vocabulary_signature();
    // Two calls in one run must agree. The value itself is not pinned here.
    EXPECT_EQ(signature, vocabulary_signature());
    EXPECT_NE(signature, 20180905u);
}

} // namespace
