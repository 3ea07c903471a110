// The markup vocabulary: the static, sorted tables every name lookup of the markup layer uses,
// and the layout signature of compiled view files.
#include "toolkit/svgml/lookup_element_name.h"

#include <cstring>
#include <initializer_list>

namespace {

// Shorthands for the descriptor tables below.
constexpr uint32_t U = kGravuTypeUntyped, E = kGravuTypeEnum, S = kGravuTypeShort,
                   I = kGravuTypeInt, EV = kGravuTypeEvent, C = kGravuTypeColor,
                   F = kGravuTypeFixed, L = kGravuTypeLength, N = kGravuTypeName,
                   V = kGravuTypeValue, D = kGravuTypeDuration, K = kGravuTypeKeycode,
                   TR = kGravuTypeTransform, EA = kGravuTypeEasing, SF = kGravuTypeShortFixed,
                   AT = kGravuTypeTrigger, TY = kGravuTypeType, T3 = kGravuTypeTranslate,
                   SC = kGravuTypeScale;

// Makes the descriptor of an attribute that belongs to certain element kinds and not to a common
// group. The flag comes in as the one number that fb makes and is taken apart again here: fb(1, 2)
// is 10, so make_descriptor receives byte 10 >> 3 = 1 and bit 10 & 7 = 2.
constexpr GravuAttributeCode own(uint32_t id, uint32_t type, uint32_t position, uint32_t flag) {
    return make_descriptor(id, type, kGroupOwn, position, flag >> 3, flag & 7);
}
// A flag position written as byte.bit.
constexpr uint32_t fb(uint32_t byte, uint32_t bit) {
    // The bit has to be 0 to 7, since a larger one would be ORed into the byte part. The numbers
    // run on across a byte border: fb(2, 7) is 23 and fb(3, 0) is 24.
    return byte << 3 | bit;
}

// The seven common groups.
const GravuAttributeCode s_named[] = {
    make_descriptor(kAttrId, N, 0, 14, 0, 0),
    make_descriptor(kAttrNs, N, 0, 16, 0, 1),
    make_descriptor(kAttrClass, N, 0, 18, 0, 2),
};
// The order of the rows counts, because s_attributes copies these descriptors out by index:
// s_timing[5] must stay repeatDur and s_timing[6] repeatCount. A row put in between shifts the
// later names onto wrong descriptors, which the id check in vocabulary_tables_sorted then reports.
// Flag bits 0.3 to 1.1 are also those of the interaction group, so one record cannot carry both
// groups without mixing up their flags.
const GravuAttributeCode s_timing[] = {
    make_descriptor(kAttrAttributeName, U, 1, 64, 0, 3),
    make_descriptor(kAttrBegin, AT, 1, 40, 0, 4),
    make_descriptor(kAttrDur, D, 1, 48, 0, 5),
    make_descriptor(kAttrEnd, AT, 1, 52, 0, 6),
    make_descriptor(kAttrFinal, E, 1, 72, 0, 7),
    make_descriptor(kAttrRepeatDur, D, 1, 60, 1, 0),
    make_descriptor(kAttrRepeatCount, S, 1, 68, 1, 1),
};
// Record offsets that are fed to vocabulary_signature next to the attribute positions, so that
// moving one of these fields changes the signature too. An offset may stand in both lists: 64 is
// also the position of attributeName and is then mixed in twice.
const uint16_t s_timing_private[] = {64, 20, 70, 73, 74, 24, 32};
// Ends at flag bit 1.1 just as the timing group does. The presentation group can therefore start
// at 1.2, and so can the own flags of elements that have no presentation attributes, such as those
// in s_a.
const GravuAttributeCode s_interaction[] = {
    make_descriptor(kAttrType, TY, 2, 20, 0, 3),
    make_descriptor(kAttrShortcut, K, 2, 22, 0, 4),
    make_descriptor(kAttrFocusable, E, 2, 24, 0, 5),
    make_descriptor(kAttrPointerEvents, E, 2, 25, 0, 6),
    make_descriptor(kAttrSystemEvents, E, 2, 26, 0, 7),
    make_descriptor(kAttrScriptEvents, E, 2, 27, 1, 0),
    make_descriptor(kAttrCursor, E, 2, 28, 1, 1),
};
// The rows stand in flag order, 1.2 to 2.2, and not in offset order: opacity lies at 34 but comes
// before layer at 30. Flag and offset are separate numbers, so moving a field in the record means
// changing its offset only, while reordering the rows also breaks the indices used by
// s_attributes.
const GravuAttributeCode s_presentation[] = {
    make_descriptor(kAttrDisplay, E, 3, 29, 1, 2),
    make_descriptor(kAttrOpacity, SF, 3, 34, 1, 3),
    make_descriptor(kAttrFill, C, 3, 40, 1, 4),
    make_descriptor(kAttrFillOpacity, SF, 3, 36, 1, 5),
    make_descriptor(kAttrLayer, S, 3, 30, 1, 6),
    make_descriptor(kAttrVisibility, E, 3, 46, 1, 7),
    make_descriptor(kAttrBrightness, SF, 3, 32, 2, 0),
    make_descriptor(kAttrFilter, S, 3, 38, 2, 1),
    make_descriptor(kAttrMask, N, 3, 44, 2, 2),
};
// Starts at offset 47, the byte after visibility at 46, and at flag 2.3, the bit after the mask
// flag at 2.2. It runs to flag 3.1, which is why the own flags in s_g begin at 3.2.
const GravuAttributeCode s_text_style[] = {
    make_descriptor(kAttrFontFamily, N, 4, 48, 2, 3),
    make_descriptor(kAttrFontSize, S, 4, 50, 2, 4),
    make_descriptor(kAttrFontWeight, E, 4, 47, 2, 5),
    make_descriptor(kAttrTextDecoration, E, 4, 58, 2, 6),
    make_descriptor(kAttrMinFontSize, S, 4, 52, 2, 7),
    make_descriptor(kAttrFontStepSize, S, 4, 54, 3, 0),
    make_descriptor(kAttrLineIncrement, S, 4, 56, 3, 1),
};
// The offsets of this group lie on both sides of the own fields of the text elements. text-anchor
// at 59 comes before x, y, width and height at 60 to 72, and the other four follow from 76 on.
// Growing one of those own fields would run into letter-spacing at 76.
const GravuAttributeCode s_text_layout[] = {
    make_descriptor(kAttrTextLength, S, 5, 78, 3, 2),
    make_descriptor(kAttrTextAnchor, E, 5, 59, 3, 3),
    make_descriptor(kAttrTextOverflow, E, 5, 87, 3, 4),
    make_descriptor(kAttrWritingMode, E, 5, 88, 3, 5),
    make_descriptor(kAttrLetterSpacing, S, 5, 76, 3, 6),
};
// These offsets fill the gap between text-length at 78 and text-overflow at 87, so a new attribute
// of this group cannot simply take a place there.
const uint16_t s_text_layout_private[] = {86, 80, 82, 84};
// Reuses offset 47 and flag 2.3 onwards, which the text style group occupies as well, so a record
// can hold one of the two groups but not both. In the list, colours and opacities alternate, while
// in the record the four colours lie at 64 to 76 and the opacities at 80 to 86. s_attributes
// relies on the alternation: colour n has index 5 + 2 * (n - 1), so gradient-color3 is
// s_gradient[9].
const GravuAttributeCode s_gradient[] = {
    make_descriptor(kAttrGradientType, E, 6, 47, 2, 3),
    make_descriptor(kAttrGradientX1, L, 6, 48, 2, 4),
    make_descriptor(kAttrGradientY1, L, 6, 52, 2, 5),
    make_descriptor(kAttrGradientX2, L, 6, 56, 2, 6),
    make_descriptor(kAttrGradientY2, L, 6, 60, 2, 7),
    make_descriptor(kAttrGradientColor1, C, 6, 64, 3, 0),
    make_descriptor(kAttrGradientOpacity1, SF, 6, 80, 3, 1),
    make_descriptor(kAttrGradientColor2, C, 6, 68, 3, 2),
    make_descriptor(kAttrGradientOpacity2, SF, 6, 82, 3, 3),
    make_descriptor(kAttrGradientColor3, C, 6, 72, 3, 4),
    make_descriptor(kAttrGradientOpacity3, SF, 6, 84, 3, 5),
    make_descriptor(kAttrGradientColor4, C, 6, 76, 3, 6),
    make_descriptor(kAttrGradientOpacity4, SF, 6, 86, 3, 7),
};

// Expands to two initialisers, the list and its row count, and so fills two neighbouring fields of
// a group row. The argument must be a real array: for a pointer, sizeof would give the pointer's
// size and a wrong count. A group without private fields writes nullptr, 0 by hand instead.
#define ROWS(a) a, (uint8_t)(sizeof a / sizeof a[0])
// The index of a row is the group number that group_row takes, and it must equal the third
// argument in the make_descriptor calls of its list: s_text_style passes 4 and is row 4. Moving a
// row without changing its descriptors would make descriptors point to another group.
const SvgmlGroupRow s_groups[kCommonGroupCount] = {
    {kGroupBitNamed, ROWS(s_named), nullptr, 0},
    {kGroupBitTiming, ROWS(s_timing), ROWS(s_timing_private)},
    {kGroupBitInteraction, ROWS(s_interaction), nullptr, 0},
    {kGroupBitPresentation, ROWS(s_presentation), nullptr, 0},
    {kGroupBitTextStyle, ROWS(s_text_style), nullptr, 0},
    {kGroupBitTextLayout, ROWS(s_text_layout), ROWS(s_text_layout_private)},
    {kGroupBitGradient, ROWS(s_gradient), nullptr, 0},
};

// Own descriptors of each element row. Their styled-flag bits follow the last bit that the
// element's common groups use, in list order.
const GravuAttributeCode s_a[] = {own(kAttrActuate, EV, 32, fb(1, 2)),
                                  own(kAttrTarget, E, 29, fb(1, 3)),
                                  own(kAttrHref, V, 40, fb(1, 4))};
const uint16_t s_a_private[] = {36, 40};
// The flags follow the list order to, from, by, but in the record from comes first: from at 84, to
// at 88, by at 92. The sibling lists below keep the order to, from, by as well, so the same flag
// bit means the same attribute in the lists that start with easing and go straight on to these
// three.
const GravuAttributeCode s_animate[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrTo, I, 88, fb(1, 3)),
    own(kAttrFrom, I, 84, fb(1, 4)), own(kAttrBy, I, 92, fb(1, 5))};
// Used by four rows of s_elements: the plain, colour, fixed and length animations. A changed
// offset here has to be right for all four records, which are alike in having 104 bytes and the
// styled bytes at 100 and 101.
const uint16_t s_animate_private[] = {75, 96, 102};
// Has the offsets and flags of s_animate and differs from it only in the value type, so the
// position of a value does not depend on which of the two kinds the record is.
const GravuAttributeCode s_animate_color[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrTo, C, 88, fb(1, 3)),
    own(kAttrFrom, C, 84, fb(1, 4)), own(kAttrBy, C, 92, fb(1, 5))};
// Here from is an enumeration at 84, and there are no to and by attributes. The places those have
// in s_animate, 88 and 92, appear in the private list instead.
const GravuAttributeCode s_animate_move[] = {own(kAttrEasing, EA, 76, fb(1, 2)),
                                             own(kAttrFrom, E, 84, fb(1, 3))};
// The numbers are not in ascending order, and that order matters: vocabulary_signature mixes them
// in as they stand, so sorting the list would change the signature although no field has moved.
const uint16_t s_animate_move_private[] = {85, 75, 88, 92, 96, 102};
// from, to and by start twelve bytes apart, at 84, 96 and 108, which gives each three times the
// room it has in s_animate. They are untyped here because the kind of transform decides the type;
// s_animate_scale and s_animate_translate give the same three places a type of their own.
const GravuAttributeCode s_animate_transform[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrAttributeType, E, 75, fb(1, 3)),
    own(kAttrTo, U, 96, fb(1, 4)), own(kAttrFrom, U, 84, fb(1, 5)), own(kAttrBy, U, 108, fb(1, 6))};
const uint16_t s_animate_transform_private[] = {84, 96, 108, 120, 134};
// The first own flag is 2.3, since the presentation group ends at 2.2, and the first own offset is
// 48, since visibility at 46 and the private byte at 47 come before it. s_circle, s_image, s_line
// and s_rect start at the same two places.
const GravuAttributeCode s_arc[] = {
    own(kAttrX, L, 48, fb(2, 3)),         own(kAttrY, L, 52, fb(2, 4)),
    own(kAttrWidth, L, 56, fb(2, 5)),     own(kAttrHeight, L, 60, fb(2, 6)),
    own(kAttrArcWidth, L, 64, fb(2, 7)),  own(kAttrStartAngle, S, 68, fb(3, 0)),
    own(kAttrSweepAngle, S, 70, fb(3, 1))};
const uint16_t s_arc_private[] = {47, 76};
const GravuAttributeCode s_audio[] = {own(kAttrHref, V, 80, fb(1, 2))};
const uint16_t s_audio_private[] = {75, 80, 78};
// The container set: canvas, mask, svg, symbol, use, useMask.
const GravuAttributeCode s_container[] = {
    own(kAttrWidth, L, 68, fb(3, 2)),
    own(kAttrHeight, L, 72, fb(3, 3)),
    own(kAttrX, L, 60, fb(3, 4)),
    own(kAttrY, L, 64, fb(3, 5)),
    own(kAttrDataSize, S, 100, fb(3, 6)),
    own(kAttrValue, I, 80, fb(3, 7)),
    own(kAttrMode, I, 76, fb(4, 0)),
    own(kAttrOverflow, E, 59, fb(4, 1)),
    own(kAttrViewportFill, C, 88, fb(4, 2)),
    own(kAttrViewportOrientation, E, 103, fb(4, 3)),
    own(kAttrRenderingHint, E, 102, fb(4, 4)),
    own(kAttrDataBinding, N, 98, fb(4, 5)),
};
// Shared with s_container by six rows of s_elements, from canvas to the nameless one at the end. A
// new container attribute therefore appears on all six, and a changed size has to be entered in
// each of their rows, which now all say 120.
const uint16_t s_container_private[] = {84, 92, 104};
const GravuAttributeCode s_circle[] = {own(kAttrCx, L, 48, fb(2, 3)), own(kAttrCy, L, 52, fb(2, 4)),
                                       own(kAttrR, L, 56, fb(2, 5))};
const uint16_t s_circle_private[] = {62};
const uint16_t s_defs_private[] = {31};
// Own offsets lie on both sides of the listed flag bytes' neighbours: transform is at 60, but mode
// and value come at 100 and 104, just before the flag bytes at 108 to 110 that the row in
// s_elements lists.
const GravuAttributeCode s_g[] = {own(kAttrTransform, TR, 60, fb(3, 2)),
                                  own(kAttrMode, I, 100, fb(3, 3)),
                                  own(kAttrValue, I, 104, fb(3, 4))};
const uint16_t s_g_private[] = {111};
// Starts where the gradient group stops: the last gradient opacity lies at 86 and uses flag 3.7,
// so x takes offset 88 and flag 4.0.
const GravuAttributeCode s_gradient_arc[] = {
    own(kAttrX, L, 88, fb(4, 0)),          own(kAttrY, L, 92, fb(4, 1)),
    own(kAttrWidth, L, 96, fb(4, 2)),      own(kAttrHeight, L, 100, fb(4, 3)),
    own(kAttrArcWidth, L, 104, fb(4, 4)),  own(kAttrStartAngle, S, 108, fb(4, 5)),
    own(kAttrSweepAngle, S, 110, fb(4, 6))};
const uint16_t s_gradient_arc_private[] = {117};
// The same four places and flags as the first four rows of s_gradient_arc. The records differ
// after that: this one is 112 bytes long and keeps its flag bytes from 104 on, where the arc has
// arc-width.
const GravuAttributeCode s_gradient_rect[] = {
    own(kAttrX, L, 88, fb(4, 0)), own(kAttrY, L, 92, fb(4, 1)), own(kAttrWidth, L, 96, fb(4, 2)),
    own(kAttrHeight, L, 100, fb(4, 3))};
const uint16_t s_gradient_rect_private[] = {109};
// load is a single byte at 47, ahead of the lengths that start at 48, although it comes later in
// the list. Its place in the list follows its flag, 2.7, between height at 2.6 and href at 3.0.
const GravuAttributeCode s_image[] = {
    own(kAttrX, L, 48, fb(2, 3)),     own(kAttrY, L, 52, fb(2, 4)),
    own(kAttrWidth, L, 56, fb(2, 5)), own(kAttrHeight, L, 60, fb(2, 6)),
    own(kAttrLoad, E, 47, fb(2, 7)),  own(kAttrHref, V, 72, fb(3, 0))};
const uint16_t s_image_private[] = {64, 72};
const GravuAttributeCode s_keymap[] = {own(kAttrKey, K, 30, fb(1, 2)),
                                       own(kAttrCode, K, 32, fb(1, 3))};
const uint16_t s_keymap_private[] = {29, 36};
const GravuAttributeCode s_line[] = {
    own(kAttrX1, L, 48, fb(2, 3)),          own(kAttrY1, L, 52, fb(2, 4)),
    own(kAttrX2, L, 56, fb(2, 5)),          own(kAttrY2, L, 60, fb(2, 6)),
    own(kAttrStrokeWidth, L, 64, fb(2, 7)), own(kAttrStrokeLinecap, E, 47, fb(3, 0))};
const GravuAttributeCode s_link[] = {own(kAttrRel, E, 29, fb(1, 2))};
// A flag's byte number fits the styled list of the element's row in s_elements. The height flag
// fb(3, 0) is the first bit of byte 3, so a rect needs four flag bytes, and its row lists four
// offsets, 47, 72, 73 and 74. An attribute whose flag opens a new byte needs one more entry there.
const GravuAttributeCode s_rect[] = {
    own(kAttrX, L, 48, fb(2, 3)),     own(kAttrY, L, 52, fb(2, 4)),
    own(kAttrRx, L, 56, fb(2, 5)),    own(kAttrRy, L, 60, fb(2, 6)),
    own(kAttrWidth, L, 64, fb(2, 7)), own(kAttrHeight, L, 68, fb(3, 0))};
const uint16_t s_rect_private[] = {75};
// Starts at flag 0.3, right behind the three bits of the named group, so one flag byte is enough,
// and the row in s_elements lists just offset 36.
const GravuAttributeCode s_section[] = {own(kAttrX, L, 20, fb(0, 3)), own(kAttrY, L, 24, fb(0, 4)),
                                        own(kAttrWidth, L, 28, fb(0, 5)),
                                        own(kAttrHeight, L, 32, fb(0, 6))};
const uint16_t s_section_private[] = {37};
// The values are far apart, at 32, 128 and 168, and the record runs to 680 bytes, by far the
// largest in the table. The same three offsets stand in the private list, so each of them enters
// the signature twice.
const GravuAttributeCode s_set[] = {own(kAttrHref, V, 32, fb(1, 2)),
                                    own(kAttrSetAttributeName, V, 128, fb(1, 3)),
                                    own(kAttrSetTo, V, 168, fb(1, 4))};
const uint16_t s_set_private[] = {31, 32, 128, 168};
// The one own list that begins at flag 0.0, the bit that id has in the named group. Elements with
// that group could not use this list without a clash.
const GravuAttributeCode s_style[] = {own(kAttrSelector, N, 14, fb(0, 0))};
const uint16_t s_style_private[] = {16, 18, 22, 20, 24, 28};
// Flags start at 3.7 because the text layout group ends at 3.6. Together with the text style and
// layout groups the flags reach into byte 4, so the row in s_elements lists five flag bytes.
const GravuAttributeCode s_text[] = {
    own(kAttrX, L, 60, fb(3, 7)), own(kAttrY, L, 64, fb(4, 0)), own(kAttrWidth, L, 68, fb(4, 1)),
    own(kAttrHeight, L, 72, fb(4, 2)), own(kAttrTextBuffer, V, 98, fb(4, 3))};
const uint16_t s_text_private[] = {90, 92, 98};
// x, y, width and height have the offsets and flags of s_text, but text-buffer does not: it is at
// 103 here and at 98 there, although its flag is 4.3 in both. The place must therefore come from
// the descriptor in the list of the element at hand.
const GravuAttributeCode s_text_area[] = {
    own(kAttrX, L, 60, fb(3, 7)),           own(kAttrY, L, 64, fb(4, 0)),
    own(kAttrWidth, L, 68, fb(4, 1)),       own(kAttrHeight, L, 72, fb(4, 2)),
    own(kAttrTextBuffer, V, 103, fb(4, 3)), own(kAttrDisplayAlign, E, 89, fb(4, 4)),
    own(kAttrBaseline, S, 90, fb(4, 5)),    own(kAttrRows, S, 92, fb(4, 6)),
    own(kAttrCachedRows, S, 96, fb(4, 7)),
};
const uint16_t s_text_area_private[] = {94, 103};
const uint16_t s_tref_private[] = {31, 36};
const GravuAttributeCode s_var[] = {own(kAttrValue, I, 20, fb(0, 3))};
const uint16_t s_var_private[] = {25};
// Enumerations take one byte each, at 76, 77 and 78, where the other animations keep easing. There
// is no easing attribute, so to takes flag 1.2, which is the easing flag in the other animation
// lists.
const GravuAttributeCode s_animate_enum[] = {
    own(kAttrTo, E, 77, fb(1, 2)), own(kAttrFrom, E, 76, fb(1, 3)), own(kAttrBy, E, 78, fb(1, 4))};
const uint16_t s_animate_enum_private[] = {75, 79, 82};
// Same offsets and flags as s_animate with another value type, which lets both rows share
// s_animate_private.
const GravuAttributeCode s_animate_fixed[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrTo, F, 88, fb(1, 3)),
    own(kAttrFrom, F, 84, fb(1, 4)), own(kAttrBy, F, 92, fb(1, 5))};
// The values are two bytes apart, 84, 86 and 88, instead of four, which makes the record 96 bytes
// long instead of 104 and moves its flag bytes to 92 and 93.
const GravuAttributeCode s_animate_short_fixed[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrTo, SF, 86, fb(1, 3)),
    own(kAttrFrom, SF, 84, fb(1, 4)), own(kAttrBy, SF, 88, fb(1, 5))};
// Shared by the two kinds with two-byte values, s_animate_short_fixed and s_animate_short, so both
// records must keep the same layout.
const uint16_t s_animate_short_private[] = {75, 90, 94};
const GravuAttributeCode s_animate_length[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrTo, L, 88, fb(1, 3)),
    own(kAttrFrom, L, 84, fb(1, 4)), own(kAttrBy, L, 92, fb(1, 5))};
// element_own_list swaps this list for the key code one that follows. Both must keep the same
// offsets, flags and row count, because they describe the same record and the signature is taken
// from this list only.
const GravuAttributeCode s_animate_short[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrTo, S, 86, fb(1, 3)),
    own(kAttrFrom, S, 84, fb(1, 4)), own(kAttrBy, S, 88, fb(1, 5))};
// An `animateShort` whose attribute is a key code animates key codes.
const GravuAttributeCode s_animate_short_keycode[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrTo, K, 86, fb(1, 3)),
    own(kAttrFrom, K, 84, fb(1, 4)), own(kAttrBy, K, 88, fb(1, 5))};
// A rotation needs a single number, so the values lie four bytes apart as in s_animate, and not
// twelve as in the scale and translate lists. attributeType takes flag 1.3 and pushes to, from and
// by one bit further than in s_animate.
const GravuAttributeCode s_animate_rotate[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrAttributeType, E, 75, fb(1, 3)),
    own(kAttrTo, F, 88, fb(1, 4)), own(kAttrFrom, F, 84, fb(1, 5)), own(kAttrBy, F, 92, fb(1, 6))};
const uint16_t s_animate_rotate_private[] = {96, 102};
const GravuAttributeCode s_animate_scale[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrAttributeType, E, 75, fb(1, 3)),
    own(kAttrTo, SC, 96, fb(1, 4)), own(kAttrFrom, SC, 84, fb(1, 5)),
    own(kAttrBy, SC, 108, fb(1, 6))};
// Also the private list of the translate row, whose record has the same size, value offsets and
// flag bytes.
const uint16_t s_animate_scale_private[] = {120, 134};
const GravuAttributeCode s_animate_translate[] = {
    own(kAttrEasing, EA, 76, fb(1, 2)), own(kAttrAttributeType, E, 75, fb(1, 3)),
    own(kAttrTo, T3, 96, fb(1, 4)), own(kAttrFrom, T3, 84, fb(1, 5)),
    own(kAttrBy, T3, 108, fb(1, 6))};

// Takes the array by reference, so a pointer is refused by the compiler. The result has the width
// of the count fields in an element row: a list may have up to 255 entries, and 256 would wrap
// round to 0.
template <typename T, size_t N> constexpr uint8_t count_of(const T (&)[N]) {
    return (uint8_t)N;
}
// Rows 1 to 39 (row 0 is the "not an element" row). Rows 1 to 30 are in ASCII order of their
// names, so the markup names are found by a binary search over them.
const SvgmlElementRow s_elements[kElemRowCount + 1] = {
    {nullptr, nullptr, nullptr, 0, 24, 0, 0, {0}, 0},
    {"a", s_a, s_a_private, kElemA, 136, count_of(s_a), count_of(s_a_private), {30, 31}, 2},
    {"animate",
     s_animate,
     s_animate_private,
     kElemAnimate,
     104,
     count_of(s_animate),
     count_of(s_animate_private),
     {100, 101},
     2},
    {"animateColor",
     s_animate_color,
     s_animate_private,
     kElemAnimateColor,
     104,
     count_of(s_animate_color),
     count_of(s_animate_private),
     {100, 101},
     2},
    {"animateMove",
     s_animate_move,
     s_animate_move_private,
     kElemAnimateMove,
     104,
     count_of(s_animate_move),
     count_of(s_animate_move_private),
     {100, 101},
     2},
    {"animateTransform",
     s_animate_transform,
     s_animate_transform_private,
     kElemAnimateTransform,
     136,
     count_of(s_animate_transform),
     count_of(s_animate_transform_private),
     {132, 133},
     2},
    {"arc",
     s_arc,
     s_arc_private,
     kElemArc,
     80,
     count_of(s_arc),
     count_of(s_arc_private),
     {72, 73, 74, 75},
     4},
    {"audio",
     s_audio,
     s_audio_private,
     kElemAudio,
     176,
     count_of(s_audio),
     count_of(s_audio_private),
     {76, 77},
     2},
    {"canvas",
     s_container,
     s_container_private,
     kElemCanvas,
     120,
     count_of(s_container),
     count_of(s_container_private),
     {93, 94, 95, 96, 97},
     5},
    {"circle",
     s_circle,
     s_circle_private,
     kElemCircle,
     64,
     count_of(s_circle),
     count_of(s_circle_private),
     {47, 60, 61},
     3},
    {"defs", nullptr, s_defs_private, kElemDefs, 32, 0, count_of(s_defs_private), {29, 30}, 2},
    {"g",
     s_g,
     s_g_private,
     kElemG,
     112,
     count_of(s_g),
     count_of(s_g_private),
     {59, 108, 109, 110},
     4},
    {"gradientArc",
     s_gradient_arc,
     s_gradient_arc_private,
     kElemGradientArc,
     120,
     count_of(s_gradient_arc),
     count_of(s_gradient_arc_private),
     {112, 113, 114, 115, 116},
     5},
    {"gradientRect",
     s_gradient_rect,
     s_gradient_rect_private,
     kElemGradientRect,
     112,
     count_of(s_gradient_rect),
     count_of(s_gradient_rect_private),
     {104, 105, 106, 107, 108},
     5},
    {"image",
     s_image,
     s_image_private,
     kElemImage,
     168,
     count_of(s_image),
     count_of(s_image_private),
     {68, 69, 70, 71},
     4},
    {"keymap",
     s_keymap,
     s_keymap_private,
     kElemKeymap,
     40,
     count_of(s_keymap),
     count_of(s_keymap_private),
     {34, 35},
     2},
    {"line", s_line, nullptr, kElemLine, 72, count_of(s_line), 0, {68, 69, 70, 71}, 4},
    {"link", s_link, nullptr, kElemLink, 32, count_of(s_link), 0, {30, 31}, 2},
    {"mask",
     s_container,
     s_container_private,
     kElemMask,
     120,
     count_of(s_container),
     count_of(s_container_private),
     {93, 94, 95, 96, 97},
     5},
    {"rect",
     s_rect,
     s_rect_private,
     kElemRect,
     80,
     count_of(s_rect),
     count_of(s_rect_private),
     {47, 72, 73, 74},
     4},
    {"section",
     s_section,
     s_section_private,
     kElemSection,
     40,
     count_of(s_section),
     count_of(s_section_private),
     {36},
     1},
    {"set",
     s_set,
     s_set_private,
     kElemSet,
     680,
     count_of(s_set),
     count_of(s_set_private),
     {29, 30},
     2},
    {"style",
     s_style,
     s_style_private,
     kElemStyle,
     152,
     count_of(s_style),
     count_of(s_style_private),
     {23},
     1},
    {"svg",
     s_container,
     s_container_private,
     kElemSvg,
     120,
     count_of(s_container),
     count_of(s_container_private),
     {93, 94, 95, 96, 97},
     5},
    {"symbol",
     s_container,
     s_container_private,
     kElemSymbol,
     120,
     count_of(s_container),
     count_of(s_container_private),
     {93, 94, 95, 96, 97},
     5},
    {"text",
     s_text,
     s_text_private,
     kElemText,
     104,
     count_of(s_text),
     count_of(s_text_private),
     {89, 94, 95, 96, 97},
     5},
    {"textArea",
     s_text_area,
     s_text_area_private,
     kElemTextArea,
     112,
     count_of(s_text_area),
     count_of(s_text_area_private),
     {98, 99, 100, 101, 102},
     5},
    {"textarea",
     s_text_area,
     s_text_area_private,
     kElemTextArea,
     112,
     count_of(s_text_area),
     count_of(s_text_area_private),
     {98, 99, 100, 101, 102},
     5},
    {"tref", nullptr, s_tref_private, kElemTref, 40, 0, count_of(s_tref_private), {89, 94}, 2},
    {"use",
     s_container,
     s_container_private,
     kElemUse,
     120,
     count_of(s_container),
     count_of(s_container_private),
     {93, 94, 95, 96, 97},
     5},
    {"var", s_var, s_var_private, kElemVar, 32, count_of(s_var), count_of(s_var_private), {24}, 1},
    // Kinds the parser and the attribute setter make; they have no markup name of their own.
    {"animate",
     s_animate_enum,
     s_animate_enum_private,
     kElemAnimateEnum,
     88,
     count_of(s_animate_enum),
     count_of(s_animate_enum_private),
     {80, 81},
     2},
    {"animate",
     s_animate_fixed,
     s_animate_private,
     kElemAnimateFixed,
     104,
     count_of(s_animate_fixed),
     count_of(s_animate_private),
     {100, 101},
     2},
    {"animate",
     s_animate_short_fixed,
     s_animate_short_private,
     kElemAnimateShortFixed,
     96,
     count_of(s_animate_short_fixed),
     count_of(s_animate_short_private),
     {92, 93},
     2},
    {"animate",
     s_animate_length,
     s_animate_private,
     kElemAnimateLength,
     104,
     count_of(s_animate_length),
     count_of(s_animate_private),
     {100, 101},
     2},
    {"animate",
     s_animate_short,
     s_animate_short_private,
     kElemAnimateShort,
     96,
     count_of(s_animate_short),
     count_of(s_animate_short_private),
     {92, 93},
     2},
    {"animateTransform",
     s_animate_rotate,
     s_animate_rotate_private,
     kElemAnimateRotate,
     104,
     count_of(s_animate_rotate),
     count_of(s_animate_rotate_private),
     {100, 101},
     2},
    {"animateTransform",
     s_animate_scale,
     s_animate_scale_private,
     kElemAnimateScale,
     136,
     count_of(s_animate_scale),
     count_of(s_animate_scale_private),
     {132, 133},
     2},
    {"animateTransform",
     s_animate_translate,
     s_animate_scale_private,
     kElemAnimateTranslate,
     136,
     count_of(s_animate_translate),
     count_of(s_animate_scale_private),
     {132, 133},
     2},
    {nullptr,
     s_container,
     s_container_private,
     kElemUseMask,
     120,
     count_of(s_container),
     count_of(s_container_private),
     {93, 94, 95, 96, 97},
     5},
};
// Limits the name search to the rows with a markup name. The rows after it repeat "animate" and
// "animateTransform" out of order and end with a null name, so including them would break the
// binary search and hand a null pointer to the comparison. A new markup element goes in at its
// sorted place and raises this number.
constexpr int kNamedElementRows = 30;

// The attribute name table: a common attribute's code is its descriptor, any other attribute's
// its id and value type. Row n holds id n.
constexpr GravuAttributeCode bare(uint32_t id, uint32_t type) {
    // Puts the id into the low 8 bits and the type above them: id 5 with type 3 gives 0x305. An id
    // over 255 would spill into the type. Position and flag stay out because they depend on the
    // element: x lies at 20 in a section, at 48 in a rect and at 60 in a text.
    return id | type << 8;
}
// The name has to stay the first member, since lookup_table_row_n reads the name pointer from the
// start of a row whatever the row type is.
struct AttributeRow {
    const char *name;
    GravuAttributeCode code;
};
// Two orders must hold at once: names ascending for the binary search, and ids ascending by one
// because attribute_code_by_id indexes by id. A new name in the middle therefore moves the ids of
// all later attributes, and their constants have to move with it. from, to and by are untyped
// here, as their type depends on the kind of animation.
const AttributeRow s_attributes[kAttrCount] = {
    {"actuate", bare(kAttrActuate, EV)},
    {"apply-style", bare(kAttrApplyStyle, U)},
    {"arc-width", bare(kAttrArcWidth, L)},
    {"attributeName", s_timing[0]},
    {"attributeType", bare(kAttrAttributeType, E)},
    {"baseline", bare(kAttrBaseline, S)},
    {"begin", s_timing[1]},
    {"brightness", s_presentation[6]},
    {"by", bare(kAttrBy, U)},
    {"cached-rows", bare(kAttrCachedRows, S)},
    {"class", s_named[2]},
    {"code", bare(kAttrCode, K)},
    {"cursor", s_interaction[6]},
    {"cx", bare(kAttrCx, L)},
    {"cy", bare(kAttrCy, L)},
    {"data-binding", bare(kAttrDataBinding, N)},
    {"data-size", bare(kAttrDataSize, S)},
    {"display", s_presentation[0]},
    {"display-align", bare(kAttrDisplayAlign, E)},
    {"dur", s_timing[2]},
    {"easing", bare(kAttrEasing, EA)},
    {"end", s_timing[3]},
    {"fill", s_presentation[2]},
    {"fill-opacity", s_presentation[3]},
    {"filter", s_presentation[7]},
    {"final", s_timing[4]},
    {"focusable", s_interaction[2]},
    {"font-family", s_text_style[0]},
    {"font-size", s_text_style[1]},
    {"font-step-size", s_text_style[5]},
    {"font-weight", s_text_style[2]},
    {"from", bare(kAttrFrom, U)},
    {"gradient-color1", s_gradient[5]},
    {"gradient-color2", s_gradient[7]},
    {"gradient-color3", s_gradient[9]},
    {"gradient-color4", s_gradient[11]},
    {"gradient-opacity1", s_gradient[6]},
    {"gradient-opacity2", s_gradient[8]},
    {"gradient-opacity3", s_gradient[10]},
    {"gradient-opacity4", s_gradient[12]},
    {"gradient-type", s_gradient[0]},
    {"gradient-x1", s_gradient[1]},
    {"gradient-x2", s_gradient[3]},
    {"gradient-y1", s_gradient[2]},
    {"gradient-y2", s_gradient[4]},
    {"height", bare(kAttrHeight, L)},
    {"href", bare(kAttrHref, V)},
    {"id", s_named[0]},
    {"key", bare(kAttrKey, K)},
    {"layer", s_presentation[4]},
    {"letter-spacing", s_text_layout[4]},
    {"line-increment", s_text_style[6]},
    {"load", bare(kAttrLoad, E)},
    {"mask", s_presentation[8]},
    {"min-font-size", s_text_style[4]},
    {"mode", bare(kAttrMode, I)},
    {"ns", s_named[1]},
    {"opacity", s_presentation[1]},
    {"overflow", bare(kAttrOverflow, E)},
    {"pointer-events", s_interaction[3]},
    {"r", bare(kAttrR, L)},
    {"rel", bare(kAttrRel, E)},
    {"rendering-hint", bare(kAttrRenderingHint, E)},
    {"repeatCount", s_timing[6]},
    {"repeatDur", s_timing[5]},
    {"rows", bare(kAttrRows, S)},
    {"rx", bare(kAttrRx, L)},
    {"ry", bare(kAttrRy, L)},
    {"script-events", s_interaction[5]},
    {"selector", bare(kAttrSelector, N)},
    {"shortcut", s_interaction[1]},
    {"start-angle", bare(kAttrStartAngle, S)},
    {"stroke-linecap", bare(kAttrStrokeLinecap, E)},
    {"stroke-width", bare(kAttrStrokeWidth, L)},
    {"sweep-angle", bare(kAttrSweepAngle, S)},
    {"system-events", s_interaction[4]},
    {"target", bare(kAttrTarget, E)},
    {"text-anchor", s_text_layout[1]},
    {"text-buffer", bare(kAttrTextBuffer, V)},
    {"text-decoration", s_text_style[3]},
    {"text-length", s_text_layout[0]},
    {"text-overflow", s_text_layout[2]},
    {"to", bare(kAttrTo, U)},
    {"transform", bare(kAttrTransform, TR)},
    {"type", s_interaction[0]},
    {"value", bare(kAttrValue, I)},
    {"viewport-fill", bare(kAttrViewportFill, C)},
    {"viewport-orientation", bare(kAttrViewportOrientation, E)},
    {"visibility", s_presentation[5]},
    {"width", bare(kAttrWidth, L)},
    {"writing-mode", s_text_layout[3]},
    {"x", bare(kAttrX, L)},
    {"x1", bare(kAttrX1, L)},
    {"x2", bare(kAttrX2, L)},
    {"xmlns", bare(kAttrXmlns, U)},
    {"xmlns:xlink", bare(kAttrXmlnsXlink, U)},
    {"y", bare(kAttrY, L)},
    {"y1", bare(kAttrY1, L)},
    {"y2", bare(kAttrY2, L)},
};

// Keywords; `inherit` and `none` carry the special values of the other types.
const SvgmlNameValue s_keywords[] = {
    {"_blank", 0x38},
    {"_grandparent", 0x36},
    {"_overlay", 0x3a},
    {"_parent", 0x35},
    {"_replace", 0x33},
    {"_reuse", 0x39},
    {"_self", 0x34},
    {"_top", 0x37},
    {"after", 0x4b},
    {"all", 0x2d},
    {"async", 0x3d},
    {"at-load", 0x5d},
    {"at-parse", 0x5b},
    {"at-use", 0x5c},
    {"autotest", 0x0e},
    {"before", 0x49},
    {"bilinear", 0x43},
    {"bold", 0x4d},
    {"bubbling", 0x23},
    {"butt", 0x44},
    {"capturing", 0x24},
    {"center", 0x4a},
    {"clip", 0x52},
    {"default", 0x05},
    {"ellipsis", 0x53},
    {"end", 0x48},
    {"false", 0x20},
    {"fill", 0x2c},
    {"freeze", 0x6f},
    {"hidden", 0x00},
    {"import", 0x0d},
    {"indefinite", 0x7fff},
    {"inherit", -0x40000000LL},
    {"inline", 0x02},
    {"interior", 0x2e},
    {"javascript", 0x0c},
    {"keep", 0x72},
    {"landscape", 0x16},
    {"light", 0x4e},
    {"linear", 0x42},
    {"lr", 0x50},
    {"middle", 0x47},
    {"monitor", 0x2f},
    {"mousex", 0x65},
    {"mousey", 0x66},
    {"none", -0x20000000LL},
    {"painted", 0x2b},
    {"passthrough", 0x30},
    {"pointer", 0x06},
    {"portrait", 0x15},
    {"radial", 0x41},
    {"regular", 0x4c},
    {"remove", 0x70},
    {"restore", 0x71},
    {"rl", 0x51},
    {"rotate", 0x68},
    {"round", 0x45},
    {"scale", 0x69},
    {"start", 0x46},
    {"stylesheet", 0x0b},
    {"sync", 0x3e},
    {"text", 0x08},
    {"texture", 0x3f},
    {"translate", 0x67},
    {"true", 0x1f},
    {"underline", 0x4f},
    {"visible", 0x01},
    {"visibleFill", 0x2a},
    {"visiblePainted", 0x29},
    {"wait", 0x07},
};

// Events: the DOM-like names (the only ones markup values take) and the widget events.
const SvgmlNameValue s_dom_events[] = {
    {"activate", 17},    {"backward", 29}, {"click", 10},     {"collapse", 25}, {"contextmenu", 39},
    {"custom", 30},      {"disable", 27},  {"enable", 26},    {"expand", 24},   {"focusin", 18},
    {"focusout", 19},    {"forward", 28},  {"highlight", 22}, {"keydown", 2},   {"keypress", 4},
    {"keyup", 3},        {"load", 35},     {"longpress", 11}, {"longtap", 11},  {"mousedown", 6},
    {"mousemove", 5},    {"mouseout", 9},  {"mouseover", 8},  {"mouseup", 7},   {"orientate", 38},
    {"pause", 40},       {"reload", 37},   {"reset", 1},      {"resume", 41},   {"select", 20},
    {"unhighlight", 23}, {"unload", 36},   {"unselect", 21},
};
// No code here is also in the DOM-like table, so event_name can search the two tables one after
// the other without a wrong hit. Code 0 is a real entry, "null", so a result of 0 from a lookup is
// not a failure.
const SvgmlNameValue s_widget_events[] = {
    {"animationend", 43},
    {"animationiteration", 44},
    {"animationstart", 42},
    {"change", 52},
    {"error", 48},
    {"finish", 34},
    {"getimage", 61},
    {"getmode", 63},
    {"gettext", 59},
    {"getvalue", 57},
    {"null", 0},
    {"paint", 51},
    {"preload", 33},
    {"setimage", 60},
    {"setmode", 62},
    {"setposition", 53},
    {"setsize", 54},
    {"setstate", 55},
    {"settext", 58},
    {"setvalue", 56},
    {"signal", 49},
    {"timer", 50},
};
// Each state has the code of the event that leads to it: "collapsed" is 25 like "collapse", and
// "selected" is 20 like "select". Changing a code in one table means changing it in the other.
const SvgmlNameValue s_widget_states[] = {
    {"collapsed", 25}, {"custom", 30},        {"disabled", 27},
    {"enabled", 26},   {"expanded", 24},      {"highlighted", 22},
    {"selected", 20},  {"unhighlighted", 23}, {"unselected", 21},
};

// Key names; bit 0x2000 is the ctrl modifier and bit 0x4000 the alt modifier.
const SvgmlNameValue s_keys[] = {
    {"alt+a", 0x4061},       {"alt+b", 0x4062},   {"alt+c", 0x4063},   {"alt+cancel", 0x401b},
    {"alt+d", 0x4064},       {"alt+e", 0x4065},   {"alt+f", 0x4066},   {"alt+f1", 0x4fbe},
    {"alt+f2", 0x4fbf},      {"alt+f3", 0x4fc0},  {"alt+f4", 0x4fc1},  {"alt+f5", 0x4fc2},
    {"alt+f6", 0x4fc3},      {"alt+f7", 0x4fc4},  {"alt+f8", 0x4fc5},  {"alt+g", 0x4067},
    {"alt+h", 0x4068},       {"alt+i", 0x4069},   {"alt+j", 0x406a},   {"alt+k", 0x406b},
    {"alt+l", 0x406c},       {"alt+m", 0x406d},   {"alt+n", 0x406e},   {"alt+o", 0x406f},
    {"alt+p", 0x4070},       {"alt+q", 0x4071},   {"alt+r", 0x4072},   {"alt+s", 0x4073},
    {"alt+t", 0x4074},       {"alt+u", 0x4075},   {"alt+v", 0x4076},   {"alt+w", 0x4077},
    {"alt+x", 0x4078},       {"alt+y", 0x4079},   {"alt+z", 0x407a},   {"back", 0x207f},
    {"backspace", 0x0008},   {"backtab", 0x1029}, {"cancel", 0x001b},  {"clear", 0x4008},
    {"continue", 0x200d},    {"ctrl+a", 0x2001},  {"ctrl+b", 0x2002},  {"ctrl+c", 0x2003},
    {"ctrl+cancel", 0x201b}, {"ctrl+d", 0x2004},  {"ctrl+e", 0x2005},  {"ctrl+f", 0x2006},
    {"ctrl+f1", 0x2fbe},     {"ctrl+f2", 0x2fbf}, {"ctrl+f3", 0x2fc0}, {"ctrl+f4", 0x2fc1},
    {"ctrl+f5", 0x2fc2},     {"ctrl+f6", 0x2fc3}, {"ctrl+f7", 0x2fc4}, {"ctrl+f8", 0x2fc5},
    {"ctrl+g", 0x2007},      {"ctrl+h", 0x2008},  {"ctrl+i", 0x2009},  {"ctrl+j", 0x200a},
    {"ctrl+k", 0x200b},      {"ctrl+l", 0x200c},  {"ctrl+m", 0x200d},  {"ctrl+n", 0x200e},
    {"ctrl+o", 0x200f},      {"ctrl+p", 0x2010},  {"ctrl+q", 0x2011},  {"ctrl+r", 0x2012},
    {"ctrl+s", 0x2013},      {"ctrl+t", 0x2014},  {"ctrl+u", 0x2015},  {"ctrl+v", 0x2016},
    {"ctrl+w", 0x2017},      {"ctrl+x", 0x2018},  {"ctrl+y", 0x2019},  {"ctrl+z", 0x201a},
    {"delete", 0x007f},      {"down", 0x0f54},    {"end", 0x0f57},     {"enter", 0x000d},
    {"f1", 0x0fbe},          {"f2", 0x0fbf},      {"f3", 0x0fc0},      {"f4", 0x0fc1},
    {"f5", 0x0fc2},          {"f6", 0x0fc3},      {"f7", 0x0fc4},      {"f8", 0x0fc5},
    {"home", 0x0f50},        {"left", 0x0f51},    {"menu", 0x2020},    {"next", 0x0f56},
    {"none", 0x0000},        {"prior", 0x0f55},   {"right", 0x0f53},   {"select", 0x0020},
    {"tab", 0x0009},         {"up", 0x0f52},
};

// Colour names in two sorted runs, searched one after the other: the SVG keywords (with the
// special values), then the system's own palette.
const SvgmlNameValue s_colours_svg[] = {
    {"aliceblue", 0x00fff8f0u},
    {"antiquewhite", 0x00d7ebfau},
    {"aqua", 0x00ffff00u},
    {"aquamarine", 0x00d4ff7fu},
    {"azure", 0x00fffff0u},
    {"beige", 0x00dcf5f5u},
    {"bisque", 0x00c4e4ffu},
    {"black", 0x00000000u},
    {"blanchedalmond", 0x00cdebffu},
    {"blue", 0x00ff0000u},
    {"blueviolet", 0x00e22b8au},
    {"brown", 0x002a2aa5u},
    {"burlywood", 0x0087b8deu},
    {"cadetblue", 0x00a09e5fu},
    {"chartreuse", 0x0000ff7fu},
    {"chocolate", 0x001e69d2u},
    {"coral", 0x00507fffu},
    {"cornflowerblue", 0x00ed9564u},
    {"cornsilk", 0x00dcf8ffu},
    {"crimson", 0x003c14dcu},
    {"cyan", 0x00ffff00u},
    {"darkblue", 0x008b0000u},
    {"darkcyan", 0x008b8b00u},
    {"darkgoldenrod", 0x000b86b8u},
    {"darkgray", 0x00a9a9a9u},
    {"darkgreen", 0x00006400u},
    {"darkgrey", 0x00a9a9a9u},
    {"darkkhaki", 0x006bb7bdu},
    {"darkmagenta", 0x008b008bu},
    {"darkolivegreen", 0x002f6b55u},
    {"darkorange", 0x00008cffu},
    {"darkorchid", 0x00cc3299u},
    {"darkred", 0x0000008bu},
    {"darksalmon", 0x007a96e9u},
    {"darkseagreen", 0x008fbc8fu},
    {"darkslateblue", 0x008b3d48u},
    {"darkslategray", 0x004f4f2fu},
    {"darkslategrey", 0x004f4f2fu},
    {"darkturquoise", 0x00d1ce00u},
    {"darkviolet", 0x00d30094u},
    {"deeppink", 0x009314ffu},
    {"deepskyblue", 0x00ffbf00u},
    {"dimgray", 0x00696969u},
    {"dimgrey", 0x00696969u},
    {"dodgerblue", 0x00ff901eu},
    {"firebrick", 0x002222b2u},
    {"floralwhite", 0x00f0faffu},
    {"forestgreen", 0x00228b22u},
    {"fuchsia", 0x00ff00ffu},
    {"futile", 0xff000000u},
    {"gainsboro", 0x00dcdcdcu},
    {"ghostwhite", 0x00fff8f8u},
    {"gold", 0x0000d7ffu},
    {"goldenrod", 0x0020a5dau},
    {"gray", 0x00808080u},
    {"green", 0x00008000u},
    {"greenyellow", 0x002fffadu},
    {"grey", 0x00808080u},
    {"honeydew", 0x00f0fff0u},
    {"hotpink", 0x00b469ffu},
    {"indianred", 0x005c5ccdu},
    {"indigo", 0x0082004bu},
    {"inherit", 0xc0000000u},
    {"ivory", 0x00f0ffffu},
    {"khaki", 0x008ce6f0u},
    {"lavender", 0x00fae6e6u},
    {"lavenderblush", 0x00f5f0ffu},
    {"lawngreen", 0x0000fc7cu},
    {"lemonchiffon", 0x00cdfaffu},
    {"lightblue", 0x00e6d8adu},
    {"lightcoral", 0x008080f0u},
    {"lightcyan", 0x00ffffe0u},
    {"lightgoldenrodyellow", 0x00d2fafau},
    {"lightgray", 0x00d3d3d3u},
    {"lightgreen", 0x0090ee90u},
    {"lightgrey", 0x00d3d3d3u},
    {"lightpink", 0x00c1b6ffu},
    {"lightsalmon", 0x007aa0ffu},
    {"lightseagreen", 0x00aab220u},
    {"lightskyblue", 0x00face87u},
    {"lightslategray", 0x00998877u},
    {"lightslategrey", 0x00998877u},
    {"lightsteelblue", 0x00dec4b0u},
    {"lightyellow", 0x00e0ffffu},
    {"lime", 0x0000ff00u},
    {"limegreen", 0x0032cd32u},
    {"linen", 0x00e6f0fau},
    {"magenta", 0x00ff00ffu},
    {"maroon", 0x00000080u},
    {"mediumaquamarine", 0x00aacd66u},
    {"mediumblue", 0x00cd0000u},
    {"mediumorchid", 0x00d355bau},
    {"mediumpurple", 0x00db7093u},
    {"mediumseagreen", 0x0071b33cu},
    {"mediumslateblue", 0x00ee687bu},
    {"mediumspringgreen", 0x009afa00u},
    {"mediumturquoise", 0x00ccd148u},
    {"mediumvioletred", 0x008515c7u},
    {"midnightblue", 0x00701919u},
    {"mintcream", 0x00fafff5u},
    {"mistyrose", 0x00e1e4ffu},
    {"moccasin", 0x00b5e4ffu},
    {"navajowhite", 0x00addeffu},
    {"navy", 0x00800000u},
    {"none", 0xe0000000u},
    {"oldlace", 0x00e6f5fdu},
    {"olive", 0x00008080u},
    {"olivedrab", 0x00238e6bu},
    {"orange", 0x0000a5ffu},
    {"orangered", 0x000045ffu},
    {"orchid", 0x00d670dau},
    {"palegoldenrod", 0x00aae8eeu},
    {"palegreen", 0x0098fb98u},
    {"paleturquoise", 0x00eeeeafu},
    {"palevioletred", 0x009370dbu},
    {"papayawhip", 0x00d5efffu},
    {"peachpuff", 0x00b9daffu},
    {"peru", 0x003f85cdu},
    {"pink", 0x00cbc0ffu},
    {"plum", 0x00dda0ddu},
    {"powderblue", 0x00e6e0b0u},
    {"purple", 0x00800080u},
    {"red", 0x000000ffu},
    {"rosybrown", 0x008f8fbcu},
    {"royalblue", 0x00e16941u},
    {"saddlebrown", 0x0013458bu},
    {"salmon", 0x007280fau},
    {"sandybrown", 0x0060a4f4u},
    {"seagreen", 0x00578b2eu},
    {"seashell", 0x00eef5ffu},
    {"sienna", 0x002d52a0u},
    {"silver", 0x00c0c0c0u},
    {"skyblue", 0x00ebce87u},
    {"slateblue", 0x00cd5a6au},
    {"slategray", 0x00908070u},
    {"slategrey", 0x00908070u},
    {"snow", 0x00fafaffu},
    {"springgreen", 0x007fff00u},
    {"steelblue", 0x00b48246u},
    {"tan", 0x008cb4d2u},
    {"teal", 0x00808000u},
    {"thistle", 0x00d8bfd8u},
    {"tomato", 0x004763ffu},
    {"turquoise", 0x00d0e040u},
    {"violet", 0x00ee82eeu},
    {"wheat", 0x00b3def5u},
    {"white", 0x00ffffffu},
    {"whitesmoke", 0x00f5f5f5u},
    {"yellow", 0x0000ffffu},
    {"yellowgreen", 0x0032cd9au},
};
// Colours are written with blue in the high byte and red in the low byte, as in the first run,
// where "red" is 0x000000ff and "blue" 0x00ff0000. The runs cannot simply be joined: "device-blue"
// would come after "yellowgreen" and break the order that the search needs.
const SvgmlNameValue s_colours_system[] = {
    {"device-blue", 0x00f2c261u},
    {"device-blue-sec", 0x00804013u},
    {"device-green", 0x009ad96cu},
    {"device-green-sec", 0x004d6600u},
    {"device-orange", 0x0066a6ffu},
    {"device-orange-sec", 0x000a1a66u},
    {"device-pink", 0x00b778ffu},
    {"device-pink-sec", 0x00000066u},
    {"device-purple", 0x00f285c5u},
    {"device-purple-sec", 0x008c383fu},
    {"device-red", 0x006759ffu},
    {"device-red-sec", 0x002d0059u},
    {"device-teal", 0x00ccd941u},
    {"device-teal-sec", 0x00804a00u},
    {"device-white", 0x00ffffffu},
    {"device-white-sec", 0x00505050u},
    {"device-yellow", 0x0073e8ffu},
    {"device-yellow-sec", 0x00193b80u},
    {"ov-aqua", 0x00def73bu},
    {"ov-black", 0x00000000u},
    {"ov-blue", 0x00de8231u},
    {"ov-cerulean", 0x00ff8080u},
    {"ov-cyan", 0x00f5d314u},
    {"ov-dark-gray", 0x00505050u},
    {"ov-extra-dark-gray", 0x00303030u},
    {"ov-gray", 0x00808080u},
    {"ov-green", 0x0029a600u},
    {"ov-green-press", 0x00224013u},
    {"ov-indigo", 0x00ff4c5bu},
    {"ov-lavender", 0x00f8d8bcu},
    {"ov-light-gray", 0x00a0a0a0u},
    {"ov-lime", 0x0068fcb8u},
    {"ov-magenta", 0x007000f8u},
    {"ov-medium-gray", 0x00808080u},
    {"ov-mint", 0x007de35bu},
    {"ov-orange", 0x003a6bfcu},
    {"ov-peach", 0x0033ccffu},
    {"ov-pink", 0x007834f8u},
    {"ov-plum", 0x007c1ea5u},
    {"ov-purple", 0x00fc4ebdu},
    {"ov-red", 0x00403cf8u},
    {"ov-slate", 0x00b59070u},
    {"ov-slate-press", 0x00402c1bu},
    {"ov-violet", 0x00b828d8u},
    {"ov-white", 0x00ffffffu},
    {"ov-yellow", 0x003cfae4u},
    {"ov-yellow-press", 0x00034039u},
};

// Bits of the `filter` attribute.
const SvgmlNameValue s_filters[] = {
    {"image-dither", 1},
    {"image-dithering", 1},
    {"subpixel-position", 4},
    {"subpixel-positioning", 4},
};

// Easing curves in two sorted runs.
const SvgmlEasingRow s_easings_css[] = {
    {"ease", 0.25f, 0.1f, 0.25f, 1.0f},        {"ease-in", 0.42f, 0.0f, 1.0f, 1.0f},
    {"ease-in-out", 0.42f, 0.0f, 0.58f, 1.0f}, {"ease-out", 0.0f, 0.0f, 0.58f, 1.0f},
    {"ease-out-in", 0.0f, 0.42f, 1.0f, 0.58f}, {"linear", 0.0f, 0.0f, 1.0f, 1.0f},
};
// The four numbers are x1, y1, x2 and y2 of the two inner control points, as in the CSS
// cubic-bezier notation. In both runs x1 and x2 stay within 0 to 1, which keeps the curve a
// function of time; a new row must keep to that as well.
const SvgmlEasingRow s_easings_system[] = {
    {"ov-ease-in", 0.0f, 0.0f, 0.2f, 1.0f},
    {"ov-ease-in-extreme", 0.0f, 0.0f, 0.0f, 1.0f},
    {"ov-ease-in-light", 0.0f, 0.0f, 0.667f, 1.0f},
    {"ov-ease-in-out", 0.5f, 0.0f, 0.2f, 1.0f},
    {"ov-ease-in-out-extreme", 1.0f, 0.0f, 0.0f, 1.0f},
    {"ov-ease-in-out-light", 0.333f, 0.0f, 0.667f, 1.0f},
    {"ov-ease-out", 0.5f, 0.0f, 0.0f, 1.0f},
    {"ov-ease-out-extreme", 1.0f, 0.0f, 1.0f, 1.0f},
    {"ov-ease-out-light", 0.333f, 0.0f, 1.0f, 1.0f},
};

// Character entities: the ISO 8859-1 set of HTML 4.01 and a few ASCII names.
const SvgmlNameValue s_entities[] = {
    {"AElig", 198},  {"Aacute", 193}, {"Acirc", 194},  {"Agrave", 192}, {"Aring", 197},
    {"Atilde", 195}, {"Auml", 196},   {"Ccedil", 199}, {"ETH", 208},    {"Eacute", 201},
    {"Ecirc", 202},  {"Egrave", 200}, {"Euml", 203},   {"Iacute", 205}, {"Icirc", 206},
    {"Igrave", 204}, {"Iuml", 207},   {"Ntilde", 209}, {"Oacute", 211}, {"Ocirc", 212},
    {"Ograve", 210}, {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214},   {"THORN", 222},
    {"Uacute", 218}, {"Ucirc", 219},  {"Ugrave", 217}, {"Uuml", 220},   {"Yacute", 221},
    {"aacute", 225}, {"acirc", 226},  {"acute", 180},  {"aelig", 230},  {"agrave", 224},
    {"amp", 38},     {"apos", 39},    {"aring", 229},  {"ast", 42},     {"atilde", 227},
    {"auml", 228},   {"brvbar", 166}, {"bsol", 92},    {"ccedil", 231}, {"cedil", 184},
    {"cent", 162},   {"colon", 58},   {"comma", 44},   {"copy", 169},   {"curren", 164},
    {"deg", 176},    {"divide", 247}, {"dollar", 36},  {"eacute", 233}, {"ecirc", 234},
    {"egrave", 232}, {"equals", 61},  {"eth", 240},    {"euml", 235},   {"excl", 33},
    {"frac12", 189}, {"frac14", 188}, {"frac34", 190}, {"grave", 96},   {"gt", 62},
    {"hat", 94},     {"iacute", 237}, {"icirc", 238},  {"iexcl", 161},  {"igrave", 236},
    {"iquest", 191}, {"iuml", 239},   {"laquo", 171},  {"lbrace", 123}, {"lbrack", 91},
    {"lowbar", 95},  {"lpar", 40},    {"lt", 60},      {"macr", 175},   {"micro", 181},
    {"middot", 183}, {"nbsp", 160},   {"nl", 10},      {"not", 172},    {"ntilde", 241},
    {"num", 35},     {"oacute", 243}, {"ocirc", 244},  {"ograve", 242}, {"ordf", 170},
    {"ordm", 186},   {"oslash", 248}, {"otilde", 245}, {"ouml", 246},   {"para", 182},
    {"percnt", 37},  {"period", 46},  {"plus", 43},    {"plusmn", 177}, {"pound", 163},
    {"quest", 63},   {"quot", 34},    {"raquo", 187},  {"rbrace", 125}, {"rbrack", 93},
    {"reg", 174},    {"rpar", 41},    {"sect", 167},   {"semi", 59},    {"shy", 173},
    {"sol", 47},     {"sup1", 185},   {"sup2", 178},   {"sup3", 179},   {"szlig", 223},
    {"thorn", 254},  {"times", 215},  {"uacute", 250}, {"ucirc", 251},  {"ugrave", 249},
    {"uml", 168},    {"uuml", 252},   {"verbar", 124}, {"yacute", 253}, {"yen", 165},
    {"yuml", 255},
};

// The int counterpart of count_of for the search functions, which take their row count as an int.
// Since the count comes from the array itself, adding a row needs no second change in the lookups,
// but the counts fixed at the end of vocabulary_tables_sorted must be raised.
template <typename T, size_t N> constexpr int rows_of(const T (&)[N]) {
    return (int)N;
}

// Compares a row name with a text of the given length in byte order.
int prv_compare(const char *row_name, const char *text, int length) {
    // The text need not end in a zero byte, so the length bounds the loop. The row name does end
    // in one, and the loop returns as soon as it meets that byte, so it does not read past the
    // name.
    for (int i = 0; i < length; i++) {
        // Compares as unsigned char so that bytes from 0x80 up sort after ASCII. strcmp orders the
        // same way, and vocabulary_tables_sorted checks the tables with strcmp, so the two orders
        // must agree.
        unsigned char a = (unsigned char)row_name[i];
        unsigned char b = (unsigned char)text[i];
        // The row name ended first and is a prefix of the text, so it sorts before it: for row "x"
        // and text "x1" the second step finds the zero byte and gives -1.
        if (a == 0) return -1;
        if (a != b) return a < b ? -1 : 1;
    }
    // The text is used up and matched so far. If the row name goes on it sorts after the text: row
    // "x1" against text "x" gives 1. An empty text gets here at once and equals an empty name
    // only, so it finds nothing in these tables.
    return row_name[length] == 0 ? 0 : 1;
}

// A negative length means that the text ends in a zero byte and is to be measured. A length of 0
// is kept and stands for an empty text.
int prv_length(const char *text, int length) {
    return length < 0 ? (int)strlen(text) : length;
}

// Goes through the rows one by one because the tables are sorted by name and not by value. When
// several names share a value the first one wins, so the order of the rows also decides which
// spelling comes back.
const char *prv_name_by_value(const SvgmlNameValue *rows, int count, int64_t value) {
    for (int i = 0; i < count; i++) {
        if (rows[i].value == value) return rows[i].name;
    }
    return nullptr;
}

// Holds the signature once it has been worked out; 0 means not yet computed. The tables are
// constant, so the stored value does not go stale.
uint32_t s_signature = 0;

} // namespace

// The fallback also comes back for null rows, null text and a negative length. Unlike the lookup
// functions further down, this one does not measure a text of negative length. A caller that has
// to tell a miss from a hit needs a fallback that is not a value in the table.
int64_t lookup_name_table_n(const SvgmlNameValue *rows, int count, const char *text, int length,
                            int64_t fallback) {
    const void *row = lookup_table_row_n(rows, count, sizeof(SvgmlNameValue), text, length);
    return row ? ((const SvgmlNameValue *)row)->value : fallback;
}

int64_t lookup_name_table(const SvgmlNameValue *rows, int count, const char *name,
                          int64_t fallback) {
    if (!name) return fallback;
    return lookup_name_table_n(rows, count, name, (int)strlen(name), fallback);
}

// Binary search over rows of any struct that begins with its name pointer; the row size gives the
// step from one row to the next. That lets one search serve the name-value, attribute, element and
// easing tables. The names must be strictly ascending in byte order and not null. Upper and lower
// case differ, as "textArea" and "textarea" show.
const void *lookup_table_row_n(const void *rows, int count, int row_size, const char *text,
                               int length) {
    if (!rows || !text || length < 0) return nullptr;
    // For an empty table high starts at -1, so the loop is skipped and the result is null.
    int low = 0, high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        const char *row = (const char *)rows + (size_t)middle * row_size;
        const char *name;
        // Copies the pointer out bytewise because the real row type is unknown here. Only the
        // position of the name at the start of the row is relied on.
        memcpy(&name, row, sizeof name);
        int order = prv_compare(name, text, length);
        if (order == 0) return row;
        // A negative order means that the row sorts before the text, so the search goes on above
        // the middle. Both branches leave out the middle row itself, so the range shrinks in every
        // round and the loop ends.
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

// The same search for tables whose rows are three pointers wide with the name in the third. Both
// numbers are fixed here, so a row struct with another field, or with the name elsewhere, cannot
// be searched this way. The name must end in a zero byte.
const void *lookup_row_by_name(const void *rows, int count, const char *name) {
    if (!rows || !name) return nullptr;
    int low = 0, high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        const void *const *row = (const void *const *)rows + (size_t)middle * 3;
        int order = strcmp((const char *)row[2], name);
        if (order == 0) return row;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

// The group number is used directly as the index. Being unsigned, it needs one bound only, and a
// number that is no common group gives null, which callers have to check.
const SvgmlGroupRow *group_row(uint32_t group) {
    return group < kCommonGroupCount ? &s_groups[group] : nullptr;
}

const SvgmlElementRow *element_row(GravuElementCode code) {
    // The row number is part of the element code itself, so finding a row needs no search. In
    // turn, the order of s_elements is bound to the element codes: a row that moves needs its code
    // changed.
    uint32_t row = code & kElemRowMask;
    // Row 0 stands for "not an element" and is refused, and so is a number past the last row,
    // which the mask alone may let through.
    if (row < 1 || row > kElemRowCount) return nullptr;
    return &s_elements[row];
}

// Gives the own descriptors that fit this very record, which can depend on its contents and not
// just on its code. The count is always written, 0 for a null record or an unknown code, so a
// caller can loop over it without looking at the pointer first. The list belongs to the static
// tables and must not be freed.
const GravuAttributeCode *element_own_list(const uint8_t *record, uint32_t *count) {
    const SvgmlElementRow *row = record ? element_row(element_code(record)) : nullptr;
    if (!row) {
        *count = 0;
        return nullptr;
    }
    // One record kind holds both plain shorts and key codes. Which of them it is shows in the code
    // of the animated attribute, kept in the record at kPosAttributeName, so that field has to be
    // set before to, from and by are read or written through this list.
    if (element_code(record) == kElemAnimateShort &&
        code_type(svgml_u32(record, kPosAttributeName)) == kGravuTypeKeycode) {
        *count = rows_of(s_animate_short_keycode);
        return s_animate_short_keycode;
    }
    *count = row->own_count;
    return row->own;
}

// Ids count from 1, so id 1 is the first row, "actuate". Id 0 and ids past the end give 0. For an
// attribute outside the common groups the result has no position; that must be looked up in the
// list from element_own_list.
GravuAttributeCode attribute_code_by_id(uint32_t id) {
    if (id < 1 || id > kAttrCount) return 0;
    return s_attributes[id - 1].code;
}

// Finds the code for a markup name. Both "textArea" and "textarea" give the same code, so after
// this call the spelling in the source can no longer be told. The result for null or unknown text
// is kSvgmlUnset32.
GravuElementCode lookup_element_name(const char *text, int length) {
    if (!text) return kSvgmlUnset32;
    // Starts at row 1 because row 0 has a null name, which the comparison would read through.
    const void *row = lookup_table_row_n(&s_elements[1], kNamedElementRows, sizeof(SvgmlElementRow),
                                         text, prv_length(text, length));
    return row ? ((const SvgmlElementRow *)row)->code : kSvgmlUnset32;
}

// Kinds without a markup name of their own give the name they are written under: a length
// animation gives "animate" and a rotation "animateTransform". Null comes back for an unknown code
// and also for kElemUseMask, whose row has no name.
const char *element_name(GravuElementCode code) {
    const SvgmlElementRow *row = element_row(code);
    return row ? row->name : nullptr;
}

// A miss gives 0, which can be told from a hit because the ids in the table start at 1 and so no
// code is 0.
GravuAttributeCode lookup_attribute_code(const char *text, int length) {
    if (!text) return 0;
    const void *row = lookup_table_row_n(s_attributes, (int)kAttrCount, sizeof(AttributeRow), text,
                                         prv_length(text, length));
    return row ? ((const AttributeRow *)row)->code : 0;
}

uint32_t lookup_attribute_name(const char *text, int length) {
    // Keeps the low 13 bits: the id in the low 8 and five bits of type above them, as bare lays
    // them out. What a common attribute's descriptor holds above that is cut off, so common and
    // other attributes come out in the same form.
    return lookup_attribute_code(text, length) & 0x1fff;
}

// Takes an index from 0, while attribute_code_by_id takes an id from 1. The name of id n is
// therefore at index n - 1, and passing an id here would give the next attribute's name.
const char *attribute_name_by_index(uint32_t index, const char *fallback) {
    return index < kAttrCount ? s_attributes[index].name : fallback;
}

// A miss needs its own marker, kKeywordMissing, because 0 is the code of "hidden", and "inherit"
// and "none" have negative codes.
int64_t lookup_keyword_n(const char *text, int length) {
    if (!text) return kKeywordMissing;
    return lookup_name_table_n(s_keywords, rows_of(s_keywords), text, prv_length(text, length),
                               kKeywordMissing);
}

int64_t lookup_keyword(const char *text) {
    return lookup_keyword_n(text, -1);
}

// No two keywords share a code, so the name found is the one that was read. The comparison is made
// in 64 bits: "inherit" must be passed as -0x40000000, and its low 32 bits alone, 0xc0000000,
// would not be found.
const char *keyword_name(int64_t code, const char *fallback) {
    const char *name = prv_name_by_value(s_keywords, rows_of(s_keywords), code);
    return name ? name : fallback;
}

// Accepts the DOM-like names only, so a widget event such as "timer" is a miss here and is found
// through lookup_event_name_n.
int32_t lookup_dom_event_n(const char *text, int length) {
    if (!text) return (int32_t)kSvgmlUnset32;
    return (int32_t)lookup_name_table_n(s_dom_events, rows_of(s_dom_events), text,
                                        prv_length(text, length), (int32_t)kSvgmlUnset32);
}

int32_t lookup_event_name_n(const char *text, int length) {
    int32_t code = lookup_dom_event_n(text, length);
    // The second table is searched only after a miss in the first. Null text stops here as well,
    // since prv_length would otherwise measure it.
    if (code != (int32_t)kSvgmlUnset32 || !text) return code;
    return (int32_t)lookup_name_table_n(s_widget_events, rows_of(s_widget_events), text,
                                        prv_length(text, length), (int32_t)kSvgmlUnset32);
}

int32_t lookup_event_name(const char *text) {
    return lookup_event_name_n(text, -1);
}

// Codes that have two names come back as the first one in the table: 11 gives "longpress" even if
// "longtap" was read.
const char *event_name(int32_t code, const char *fallback) {
    const char *name = prv_name_by_value(s_dom_events, rows_of(s_dom_events), code);
    if (!name) name = prv_name_by_value(s_widget_events, rows_of(s_widget_events), code);
    return name ? name : fallback;
}

// Null text is caught inside lookup_name_table, so no check is needed here. The text must end in a
// zero byte, as there is no variant with a length.
int32_t lookup_widget_state(const char *text) {
    return (int32_t)lookup_name_table(s_widget_states, rows_of(s_widget_states), text,
                                      (int32_t)kSvgmlUnset32);
}

// Combinations are looked up as whole names and not put together from parts, so "ctrl+a" is found
// and a pair that is not in the table is a miss. "none" is a valid hit with code 0; a miss gives
// kSvgmlUnset16.
uint32_t lookup_key_name_n(const char *text, int length) {
    if (!text) return kSvgmlUnset16;
    return (uint32_t)lookup_name_table_n(s_keys, rows_of(s_keys), text, prv_length(text, length),
                                         kSvgmlUnset16);
}

uint32_t lookup_key_name(const char *text) {
    return lookup_key_name_n(text, -1);
}

// Searches for the full code with its modifier bits: 0x2fbe gives "ctrl+f1", while 0x0fbe gives
// "f1". Code 0x200d stands twice in the table and comes back as "continue", not as "ctrl+m".
const char *key_name(uint32_t code, const char *fallback) {
    const char *name = prv_name_by_value(s_keys, rows_of(s_keys), code);
    return name ? name : fallback;
}

uint32_t lookup_colour_name_n(const char *text, int length) {
    if (!text) return kSvgmlUnset32;
    length = prv_length(text, length);
    // The value is held in 64 bits, so entries with the top bit set, such as "inherit" with
    // 0xc0000000, stay positive, and -1 can only mean a miss. In 32 signed bits they would look
    // like misses and the second run would be searched for nothing.
    int64_t value = lookup_name_table_n(s_colours_svg, rows_of(s_colours_svg), text, length, -1);
    if (value < 0)
        value = lookup_name_table_n(s_colours_system, rows_of(s_colours_system), text, length, -1);
    return value < 0 ? kSvgmlUnset32 : (uint32_t)value;
}

// The first run wins for colours that both have, so a value read as "ov-white" comes back as
// "white". Within a run the earlier name wins: 0x00ffff00 gives "aqua" and not "cyan".
const char *colour_name(uint32_t value, const char *fallback) {
    const char *name = prv_name_by_value(s_colours_svg, rows_of(s_colours_svg), value);
    if (!name) name = prv_name_by_value(s_colours_system, rows_of(s_colours_system), value);
    return name ? name : fallback;
}

// Unknown or null text gives 0, which sets no bit, so results can be ORed together without a check
// for a miss.
uint32_t lookup_filter_name_n(const char *text, int length) {
    if (!text) return 0;
    return (uint32_t)lookup_name_table_n(s_filters, rows_of(s_filters), text,
                                         prv_length(text, length), 0);
}

// Expects one bit at a time. A combined value such as 5 (1 and 4) is in no row and gives the
// fallback. Of the two spellings for a bit the shorter one comes back, since it sorts first.
const char *filter_name(uint32_t bit, const char *fallback) {
    const char *name = prv_name_by_value(s_filters, rows_of(s_filters), bit);
    return name ? name : fallback;
}

// Gives the whole row, so the caller gets the curve's four numbers along with its name. The CSS
// names are tried first, then the system's own. Null means that neither run has the name; the row
// is static and must not be freed.
const SvgmlEasingRow *lookup_easing_n(const char *text, int length) {
    if (!text) return nullptr;
    length = prv_length(text, length);
    const void *row = lookup_table_row_n(s_easings_css, rows_of(s_easings_css),
                                         sizeof(SvgmlEasingRow), text, length);
    if (!row)
        row = lookup_table_row_n(s_easings_system, rows_of(s_easings_system),
                                 sizeof(SvgmlEasingRow), text, length);
    return (const SvgmlEasingRow *)row;
}

// The name is passed without "&" and ";". Case matters: "Eacute" is 201 and "eacute" 233. A miss
// gives -1, which no character code can be.
int32_t lookup_entity_n(const char *text, int length) {
    if (!text) return -1;
    return (int32_t)lookup_name_table_n(s_entities, rows_of(s_entities), text,
                                        prv_length(text, length), -1);
}

const char *entity_name(uint32_t code, const char *fallback) {
    const char *name = prv_name_by_value(s_entities, rows_of(s_entities), code);
    return name ? name : fallback;
}

uint32_t element_base_size(GravuElementCode code) {
    const SvgmlElementRow *row = element_row(code);
    // Unknown codes get 24, the size that row 0 has too. Each size in the table is a multiple of
    // 8, and a new row should keep to that, as records grow and shrink in steps of 8.
    return row ? row->size : 24;
}

// Condenses the record layout into one number: positions of common and own attributes, private
// offsets, flag byte offsets and record sizes. Names, types and flag bits are not mixed in, so
// changing only those leaves the signature as it is, whereas moving a field changes it.
uint32_t vocabulary_signature() {
    if (s_signature != 0) return s_signature;
    uint32_t h = 20180905;
    // Multiplying before adding makes the order count. Starting from 1, the words 2 and 3 give
    // (131 + 2) * 131 + 3 = 17426, while 3 and 2 give 17556. Unsigned arithmetic wraps at 32 bits,
    // which is well defined.
    auto add = [&h](uint32_t word) { h = h * 131 + word; };
    for (uint32_t w : {0u, 4u, 8u, 12u}) add(w);
    for (uint32_t g = 0; g < kCommonGroupCount; g++) {
        const SvgmlGroupRow &group = s_groups[g];
        for (int i = 0; i < group.count; i++) add(code_position(group.descriptors[i]));
        // A group without private fields has a null pointer here, but its count is 0, so the
        // pointer is not read. The same holds for element rows without own or private lists.
        for (int i = 0; i < group.private_count; i++) add(group.private_fields[i]);
    }
    // Includes the rows without a markup name, since they have a record layout too. A list that
    // several rows share is mixed in once for each row.
    for (uint32_t r = 1; r <= kElemRowCount; r++) {
        const SvgmlElementRow &row = s_elements[r];
        for (int i = 0; i < row.own_count; i++) add(code_position(row.own[i]));
        for (int i = 0; i < row.private_count; i++) add(row.private_fields[i]);
        // Takes all five places whatever the row's own count of flag bytes is; the unused ones are
        // zero through the initialiser. That keeps the number of words per row independent of that
        // count.
        for (int i = 0; i < 5; i++) add(row.styled[i]);
        add(row.size);
    }
    add(0);
    add(4);
    // Stored only when complete, so a later call returns the finished value at the top of the
    // function.
    s_signature = h;
    return h;
}

// Exposed for the table tests: every table must stay sorted for the binary searches.
bool vocabulary_tables_sorted() {
    auto sorted = [](const SvgmlNameValue *rows, int count) {
        for (int i = 1; i < count; i++) {
            // Equal neighbours fail as well: with a name that occurs twice, the binary search
            // could return either row.
            if (strcmp(rows[i - 1].name, rows[i].name) >= 0) return false;
        }
        return true;
    };
    // Starts with rows 1 and 2 because row 0 has no name to compare, and stops at the last named
    // row, after which the order no longer holds.
    for (int i = 2; i <= kNamedElementRows; i++) {
        if (strcmp(s_elements[i - 1].name, s_elements[i].name) >= 0) return false;
    }
    for (uint32_t i = 1; i < kAttrCount; i++) {
        if (strcmp(s_attributes[i - 1].name, s_attributes[i].name) >= 0) return false;
        // Ties each row to its id: row index i must hold id i + 1. This catches a wrong index into
        // one of the group lists, which the name order alone would not show.
        if (code_id(s_attributes[i].code) != i + 1) return false;
    }
    for (int i = 1; i < rows_of(s_easings_css); i++) {
        if (strcmp(s_easings_css[i - 1].name, s_easings_css[i].name) >= 0) return false;
    }
    for (int i = 1; i < rows_of(s_easings_system); i++) {
        if (strcmp(s_easings_system[i - 1].name, s_easings_system[i].name) >= 0) return false;
    }
    // The fixed counts at the end catch a row that was lost or added by mistake, which leaves a
    // table sorted. A row added on purpose needs its count raised here.
    return sorted(s_keywords, rows_of(s_keywords)) && sorted(s_dom_events, rows_of(s_dom_events)) &&
           sorted(s_widget_events, rows_of(s_widget_events)) &&
           sorted(s_widget_states, rows_of(s_widget_states)) && sorted(s_keys, rows_of(s_keys)) &&
           sorted(s_colours_svg, rows_of(s_colours_svg)) &&
           sorted(s_colours_system, rows_of(s_colours_system)) &&
           sorted(s_filters, rows_of(s_filters)) && sorted(s_entities, rows_of(s_entities)) &&
           rows_of(s_keywords) == 70 && rows_of(s_keys) == 98 && rows_of(s_entities) == 126 &&
           rows_of(s_colours_svg) == 150 && rows_of(s_colours_system) == 47;
}
