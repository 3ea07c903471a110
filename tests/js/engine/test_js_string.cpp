// Engine strings and text: UTF-8 and CESU-8, magic strings, canonical forms, joins and cuts.
#include "js_test_port.h"

#include "js/engine/ecma_string.h"
#include "js/engine/lit_char.h"
#include "js/engine/lit_magic.h"
#include "js/engine/lit_strings.h"

#include <cstring>
#include <string>

namespace {

// Checks engine strings from raw bytes up to host-visible values. The byte and character tests
// call validators, case mappings and magic-string lookups directly, while the fixture tests build
// strings, mostly through this helper, and look at the form each one takes. A text has one
// canonical form, either a direct value or a counted record, and several tests compare pointers
// because equal direct strings must be the same handle. Joins and cuts have to end in that same
// form. The helper measures with strlen, so its texts cannot contain a zero byte, and it returns a
// reference that the caller holds.
ecma_string_t *prv_str(const char *text) {
    return ecma_new_ecma_string_from_utf8((const lit_utf8_byte_t *)text,
                                          (lit_utf8_size_t)strlen(text));
}

// The two checkers disagree here only about how a surrogate pair is written: UTF-8 wants one
// four-byte sequence, CESU-8 wants two three-byte ones, and each refuses the other's form. A lone
// surrogate has no pair to combine, so both accept it.
TEST(JsText, ValidationOfUtf8AndCesu8) {
    struct Case {
        const char *bytes;
        bool utf8;
        bool cesu8;
    } cases[] = {
        {"plain ascii", true, true},
        {"\xed\xa0\x80\xed\xb0\x80", false, true}, // a surrogate pair written as CESU-8
        {"\xed\xa0\x80", true, true},              // a lone surrogate
        {"\xf0\x9f\x98\x80", true, false},         // U+1F600 as four bytes
        {"\xc0\x80", false, false},                // over-long NUL
        {"\xe0\x80\x80", false, false},            // over-long three-byte form
        {"\xc3", false, false},                    // cut short
        {"\xc3\x28", false, false},                // bad continuation
        {"\xf4\x90\x80\x80", false, false},        // above U+10FFFF
        {"\xff", false, false},
        {"\xc3\xa9t\xc3\xa9", true, true},
    };
    for (const Case &c : cases) {
        size_t n = strlen(c.bytes);
        EXPECT_EQ(quoll_is_valid_utf8_string((const uint8_t *)c.bytes, n), c.utf8) << c.bytes;
        EXPECT_EQ(quoll_is_valid_cesu8_string((const uint8_t *)c.bytes, n), c.cesu8) << c.bytes;
    }
}

TEST(JsText, CharacterClassesAndCaseMappings) {
    // The white space set is ECMAScript's with U+200B added: the byte order mark U+FEFF counts,
    // but the control character U+0085 does not.
    EXPECT_TRUE(lit_char_is_white_space(0x200b));
    EXPECT_TRUE(lit_char_is_white_space(0xfeff));
    EXPECT_FALSE(lit_char_is_white_space(0x0085));
    EXPECT_TRUE(lit_char_is_line_terminator(0x2029));
    EXPECT_TRUE(lit_char_is_identifier_start_character(0x00e9)); // é
    EXPECT_TRUE(lit_char_is_identifier_start_character(0x4e2d)); // 中
    EXPECT_FALSE(lit_char_is_identifier_start_character('1'));
    EXPECT_TRUE(lit_char_is_identifier_part_character(0x0301)); // combining acute
    EXPECT_FALSE(lit_char_is_identifier_start_character(0x0301));
    EXPECT_FALSE(
        lit_char_is_identifier_start((const lit_utf8_byte_t *)"\xf0\x9d\x90\x80")); // never 4-byte
    // One character can map to several code units, so the mapping functions fill a buffer and
    // return how many units they wrote. The count is asserted first because the checks after it
    // read those elements. A character with no other case, such as '7', comes back as itself with
    // a count of 1.
    ecma_char_t out[LIT_MAXIMUM_OTHER_CASE_LENGTH];
    ASSERT_EQ(lit_char_to_upper_case(0x1f80, out, 3), 2u);
    EXPECT_EQ(out[0], 0x1f08);
    EXPECT_EQ(out[1], 0x0399);
    ASSERT_EQ(lit_char_to_upper_case(0x00df, out, 3), 2u); // ß -> SS
    EXPECT_EQ(out[0], 'S');
    ASSERT_EQ(lit_char_to_lower_case('A', out, 3), 1u);
    EXPECT_EQ(out[0], 'a');
    ASSERT_EQ(lit_char_to_lower_case(0x0391, out, 3), 1u); // Greek capital alpha
    EXPECT_EQ(out[0], 0x03b1);
    ASSERT_EQ(lit_char_to_upper_case('7', out, 3), 1u);
    EXPECT_EQ(out[0], '7');
    ecma_char_t cu;
    EXPECT_TRUE(lit_read_code_unit_from_hex((const lit_utf8_byte_t *)"00e9", 4, &cu));
    EXPECT_EQ(cu, 0xe9);
    // One character that is not a hex digit fails the whole read, even with valid digits on both
    // sides of it.
    EXPECT_FALSE(lit_read_code_unit_from_hex((const lit_utf8_byte_t *)"00g9", 4, &cu));
}

TEST(JsText, MagicStringLookups) {
    // The id is written as a plain number, so a change in the table that moves "length" from
    // position 103 shows up here.
    EXPECT_EQ(lit_is_utf8_string_magic((const lit_utf8_byte_t *)"length", 6), 103);
    EXPECT_EQ(lit_is_utf8_string_magic((const lit_utf8_byte_t *)"", 0), LIT_MAGIC_STRING__EMPTY);
    EXPECT_EQ(lit_is_utf8_string_magic((const lit_utf8_byte_t *)"function(){/* ecmascript */}", 28),
              LIT_MAGIC_STRING__FUNCTION_TO_STRING_ECMA);
    // At 29 bytes this is one longer than the text looked up just before, and the answer must be
    // the "none" id.
    EXPECT_EQ(
        lit_is_utf8_string_magic((const lit_utf8_byte_t *)"abcdefghijklmnopqrstuvwxyzabc", 29),
        LIT_MAGIC_STRING__NONE);
    // A magic string followed by one more byte must not match, so the comparison has to take the
    // size into account.
    EXPECT_EQ(lit_is_utf8_string_magic((const lit_utf8_byte_t *)"lengths", 7),
              LIT_MAGIC_STRING__NONE);
    // The pair lookup finds "getTime" from its two pieces, 3 and 4 bytes long, without the caller
    // joining them first.
    EXPECT_EQ(lit_is_utf8_string_pair_magic((const lit_utf8_byte_t *)"get", 3,
                                            (const lit_utf8_byte_t *)"Time", 4),
              122);
    // Every built-in id finds itself, so the table is sorted as the search expects.
    for (uint16_t id = 0; id < LIT_MAGIC_STRING__COUNT; id++) {
        EXPECT_EQ(
            lit_is_utf8_string_magic(lit_get_magic_string_utf8(id), lit_get_magic_string_size(id)),
            id);
    }
}

// The tests that create strings run under this fixture; the JsText tests above work on bytes and
// code units alone and do without it.
class JsStringTest : public JsEngineTest {};

TEST_F(JsStringTest, CanonicalFormsOfTexts) {
    struct Case {
        const char *text;
        int kind; // 0 record, 1 magic, 2 direct number, 3 number record
        // The expected array index, which is a separate question from the form. 4294967295 fits 32
        // bits but is one above the largest array index. 4294967296 and 4294967300 would wrap to 0
        // and 4 if the overflow went unnoticed, and "007" would not print back as the same text,
        // so all three must stay plain records.
        uint32_t index;
    } cases[] = {
        {"0", 2, 0},
        {"65535", 2, 65535},
        {"65536", 3, 65536},
        {"4294967295", 3, ECMA_STRING_NOT_ARRAY_INDEX}, // a number string but no array index
        {"4294967296", 0, ECMA_STRING_NOT_ARRAY_INDEX},
        {"4294967300", 0, ECMA_STRING_NOT_ARRAY_INDEX},
        {"007", 0, ECMA_STRING_NOT_ARRAY_INDEX},
        {"-1", 0, ECMA_STRING_NOT_ARRAY_INDEX},
        {"length", 1, ECMA_STRING_NOT_ARRAY_INDEX},
        {"", 1, ECMA_STRING_NOT_ARRAY_INDEX},
        {"hello", 0, ECMA_STRING_NOT_ARRAY_INDEX},
    };
    for (const Case &c : cases) {
        ecma_string_t *s = prv_str(c.text);
        int kind;
        // The direct test comes first because a direct string carries its value in the handle and
        // has no record whose container could be read.
        if (ecma_is_direct_string(s))
            kind = ecma_get_direct_string_type(s) == ECMA_DIRECT_STRING_MAGIC ? 1 : 2;
        else
            kind = ecma_string_get_container(s) == ECMA_STRING_CONTAINER_UINT32_IN_DESC ? 3 : 0;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(ecma_string_get_array_index(s), c.index) << c.text;
        // Number forms store no characters, yet their size must equal that of the decimal text,
        // for example 5 for 65535.
        EXPECT_EQ(ecma_string_get_size(s), strlen(c.text)) << c.text;
        // 65536 is 0x10000, so its low 16 bits are all zero, and a hash of 0 has to be a legal
        // result.
        if (kind == 3 && c.index == 65536) {
            EXPECT_EQ(ecma_string_hash(s), 0);
        }
        // Releasing is done the same way for every form, direct ones included, so callers need not
        // ask which they hold.
        ecma_deref_ecma_string(s);
    }
}

TEST_F(JsStringTest, JoinsKeepTheCanonicalForms) {
    ecma_string_t *len = prv_str("len");
    ecma_string_t *joined = ecma_append_chars_to_string(len, (const lit_utf8_byte_t *)"gth", 3, 3);
    // This compares handles, not characters: a join that merely spelled "length" in a new record
    // would fail.
    EXPECT_EQ(joined, ecma_get_magic_string(LIT_MAGIC_STRING_length));

    // "6553" and "5" give 65535, which still fits the direct number form, so the join has to
    // recognise numbers as well as magic strings.
    ecma_string_t *num = prv_str("6553");
    joined = ecma_append_chars_to_string(num, (const lit_utf8_byte_t *)"5", 1, 1);
    EXPECT_EQ(joined, ecma_new_ecma_string_from_uint32(65535));

    ecma_string_t *s = prv_str("some text");
    ecma_string_t *same =
        ecma_concat_ecma_strings(ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY), s);
    EXPECT_EQ(same, s);
    // The reference count sits above the three low container bits. One reference came from
    // creating the string and one from the join, which makes 2; the two are released separately
    // below.
    EXPECT_EQ(s->refs_and_container >> 3, 2u)
        << "an empty first part gives the second with a reference";
    ecma_deref_ecma_string(same);

    // A joined record hashes like the same text made at once, so equality holds across paths.
    ecma_string_t *left = prv_str("some ");
    ecma_string_t *whole = ecma_concat_ecma_strings(left, prv_str("text"));
    EXPECT_TRUE(ecma_compare_ecma_strings(whole, s));
    EXPECT_EQ(ecma_string_hash(whole), ecma_string_hash(s));
    ecma_deref_ecma_string(whole);
    ecma_deref_ecma_string(s);

    // Every magic string made from its text, or joined from any two parts, is that magic
    // string.
    for (uint16_t id = 0; id < LIT_NON_INTERNAL_MAGIC_STRING__COUNT; id++) {
        const lit_utf8_byte_t *text = lit_get_magic_string_utf8(id);
        lit_utf8_size_t size = lit_get_magic_string_size(id);
        EXPECT_EQ(ecma_new_ecma_string_from_utf8(text, size),
                  ecma_get_magic_string((lit_magic_string_id_t)id))
            << (const char *)text;
        // The cut runs from 1 to size - 1, so neither part is empty: "length" is tried five ways,
        // from "l" + "ength" to "lengt" + "h". Texts of fewer than two bytes skip this loop.
        for (lit_utf8_size_t cut = 1; cut < size; cut++) {
            ecma_string_t *part = ecma_new_ecma_string_from_utf8(text, cut);
            ecma_string_t *made =
                ecma_append_chars_to_string(part, text + cut, size - cut, size - cut);
            EXPECT_EQ(made, ecma_get_magic_string((lit_magic_string_id_t)id))
                << (const char *)lit_get_magic_string_utf8(id) << " cut at " << cut;
            ecma_deref_ecma_string(made);
        }
    }
}

TEST_F(JsStringTest, SurrogatePairsCountTwoUnitsAndFourUtf8Bytes) {
    const char *utf8 = "a\xf0\x9f\x98\x80z"; // a U+1F600 z
    quoll_value_t v = quoll_create_string_from_utf8((const uint8_t *)utf8);
    // The four measures differ for this text. In code units it is 1 + 2 + 1 = 4, in CESU-8 bytes 1
    // + 3 + 3 + 1 = 8, in code points 3, and in UTF-8 bytes 1 + 4 + 1 = 6.
    EXPECT_EQ(quoll_get_string_length(v), 4u);
    EXPECT_EQ(quoll_get_string_size(v), 8u);
    EXPECT_EQ(quoll_get_utf8_string_length(v), 3u);
    EXPECT_EQ(quoll_get_utf8_string_size(v), 6u);
    uint8_t buf[16];
    ASSERT_EQ(quoll_string_to_utf8_char_buffer(v, buf, sizeof(buf)), 6u);
    EXPECT_EQ(memcmp(buf, utf8, 6), 0);
    ASSERT_EQ(quoll_string_to_char_buffer(v, buf, sizeof(buf)), 8u);
    // U+1F600 splits into the surrogates D83D and DE00, each written as three bytes. The buffer
    // must keep these eight bytes until the next string has been created from it.
    EXPECT_EQ(memcmp(buf, "a\xed\xa0\xbd\xed\xb8\x80z", 8), 0);
    // The CESU-8 form creates the same string.
    quoll_value_t cesu = quoll_create_string_sz(buf, 8);
    EXPECT_TRUE(
        ecma_compare_ecma_strings(ecma_get_string_from_value(v), ecma_get_string_from_value(cesu)));
    // Substrings in code units: a cut through the pair writes a lone surrogate as 3 bytes.
    EXPECT_EQ(quoll_substring_to_utf8_char_buffer(v, 1, 3, buf, sizeof(buf)), 4u);
    EXPECT_EQ(quoll_substring_to_utf8_char_buffer(v, 1, 2, buf, sizeof(buf)), 3u);
    // The end position is exclusive, so equal start and end select nothing.
    EXPECT_EQ(quoll_substring_to_char_buffer(v, 3, 3, buf, sizeof(buf)), 0u);
    // "a" takes one of the three bytes, and the next unit needs three more, so copying stops after
    // 1.
    EXPECT_EQ(quoll_substring_to_char_buffer(v, 0, 4, buf, 3), 1u) << "only whole units that fit";
    // Unlike the substring call, the whole-string copy is all or nothing: the text needs 8 bytes
    // and 7 are offered.
    EXPECT_EQ(quoll_string_to_char_buffer(v, buf, 7), 0u) << "a buffer one byte short gets nothing";
    quoll_release_value(cesu);
    quoll_release_value(v);
}

TEST_F(JsStringTest, HostRegisteredNamesAreDirectStrings) {
    // Sorted by size, then bytes, as the host must register them.
    static const uint8_t *const names[] = {(const uint8_t *)"svg", (const uint8_t *)"onclick",
                                           (const uint8_t *)"getElementById"};
    // Sizes run parallel to the names, and a name's position in both arrays becomes its id.
    static const uint32_t sizes[] = {3, 7, 14};
    // Created before registration, "onclick" has no id to be found under and becomes an ordinary
    // record.
    quoll_value_t before = quoll_create_string((const uint8_t *)"onclick");
    EXPECT_TRUE(quoll_value_is_string(before));
    EXPECT_FALSE(ecma_is_direct_string(ecma_get_string_from_value(before)));
    quoll_register_magic_strings(names, 3, sizes);
    for (uint32_t i = 0; i < 3; i++) {
        quoll_value_t v = quoll_create_string(names[i]);
        ecma_string_t *s = ecma_get_string_from_value(v);
        ASSERT_TRUE(ecma_is_direct_string(s));
        EXPECT_EQ(ecma_get_direct_string_type(s), ECMA_DIRECT_STRING_MAGIC_EX);
        EXPECT_EQ(ecma_get_direct_string_value(s), i);
        uint8_t buf[16];
        EXPECT_EQ(quoll_string_to_char_buffer(v, buf, sizeof(buf)), sizes[i]);
        EXPECT_EQ(memcmp(buf, names[i], sizes[i]), 0);
        EXPECT_EQ(ecma_string_hash(s), i + 271);
    }
    // Joins must look through the host's names too: "on" and "click" together are the name with id
    // 1.
    ecma_string_t *joined =
        ecma_append_chars_to_string(prv_str("on"), (const lit_utf8_byte_t *)"click", 5, 5);
    EXPECT_EQ(joined, ecma_new_ecma_string_from_magic_string_ex_id(1));
    // A failed lookup returns the number of registered names, here 3, which is one past the last
    // valid id.
    EXPECT_EQ(lit_is_ex_utf8_string_magic((const lit_utf8_byte_t *)"getElementByIdX", 15), 3u);
    quoll_release_value(before);
    // Registering an empty table takes the three names out of later lookups.
    quoll_register_magic_strings(nullptr, 0, nullptr);
}

TEST_F(JsStringTest, SubstringTrimAndCharacters) {
    ecma_string_t *s = prv_str("  \xc3\xa9t\xc3\xa9 \xe2\x80\xa8");
    // Trimming also removes the line separator U+2028 at the end, not just spaces. What remains is
    // 5 bytes but 3 code units, and the positions used below count units.
    ecma_string_t *trimmed = ecma_string_trim(s);
    lit_utf8_byte_t buf[16];
    lit_utf8_size_t n = ecma_string_copy_to_cesu8_buffer(trimmed, buf, sizeof(buf));
    EXPECT_EQ(std::string((const char *)buf, n), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(ecma_string_get_length(trimmed), 3u);
    EXPECT_EQ(ecma_string_get_char_at_pos(trimmed, 2), 0xe9);
    // Units 1 up to 2 are the single "t"; taken as byte offsets, they would cut into the first
    // two-byte character.
    ecma_string_t *sub = ecma_string_substr(trimmed, 1, 2);
    EXPECT_EQ(ecma_string_get_size(sub), 1u);
    EXPECT_EQ(ecma_string_substr(trimmed, 3, 3), ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY));
    ecma_string_t *spaces = prv_str(" \t ");
    EXPECT_EQ(ecma_string_trim(spaces), ecma_get_magic_string(LIT_MAGIC_STRING__EMPTY));
    // When one text is a prefix of the other, the shorter one sorts first.
    EXPECT_TRUE(ecma_compare_ecma_strings_relational(prv_str("ab"), prv_str("abc")));
    EXPECT_FALSE(ecma_compare_ecma_strings_relational(prv_str("b"), prv_str("abc")));
    // The order is that of texts, not numbers: "10" comes before "9" because '1' is below '9',
    // even though one operand is held as a number.
    EXPECT_TRUE(
        ecma_compare_ecma_strings_relational(ecma_new_ecma_string_from_uint32(10), prv_str("9")));
    ecma_deref_ecma_string(sub);
    ecma_deref_ecma_string(trimmed);
    ecma_deref_ecma_string(s);
    ecma_deref_ecma_string(spaces);
}

// A record held more often than its count holds (8191) keeps the count at the limit: the
// 8192nd reference is no fatal error, and no number of releases frees the record afterwards.
TEST_F(JsStringTest, ACountAtItsLimitStaysThereAndKeepsTheRecord) {
    // Static storage lets the lambda below use the string without capturing it, since its own
    // parameter goes unused.
    static ecma_string_t *s;
    s = prv_str("counted text");
    // Creation gave the first reference and the loop adds 8190, which brings the count to exactly
    // 8191.
    for (int i = 1; i < 8191; i++) ecma_ref_ecma_string(s);
    uint32_t code = 0;
    EXPECT_FALSE(js_test_runs_fatal(
        [](void *) {
            for (int i = 0; i < 100; i++) ecma_ref_ecma_string(s);
        },
        nullptr, &code));
    EXPECT_EQ(s->refs_and_container >> 3, 8191u);
    // 9000 releases exceed the 8291 references taken in all, so a count that still went down would
    // reach zero and free the record.
    for (int i = 0; i < 9000; i++) ecma_deref_ecma_string(s);
    EXPECT_EQ(s->refs_and_container >> 3, 8191u);
    ecma_string_t *same = prv_str("counted text");
    // Comparing reads the held record's contents, which shows that it is still intact after all
    // those releases.
    EXPECT_TRUE(ecma_compare_ecma_strings(s, same));
    ecma_deref_ecma_string(same);
}

} // namespace
