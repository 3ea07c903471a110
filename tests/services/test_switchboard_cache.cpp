// Switchboard section cache and data access: rows and limits, lookups, iterators, for-each loops.
#include <gtest/gtest.h>

#include "services/ov_switchboard_cache_private.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_util_private.h"
#include "swb_test_support.h"

using namespace swbtest;

namespace {

// The initialiser runs during static initialisation, so the environment is set up before the first
// test starts.
const bool installed = install_environment();

constexpr uint32_t kR = 0x40003000;

// Direct work on the rows, under the store lock as every caller holds it.
class CacheRowsTest : public SwitchboardTest {
  protected:
    // The base fixture comes first, then the lock, then the empty cache, so the rows are only
    // touched while the lock is held.
    void SetUp() override {
        SwitchboardTest::SetUp();
        Ov_Switchboard_Lock();
        Ov_SwbCache_Init();
    }
    // Undoes SetUp in reverse: the rows are cleared while the lock is still held, so nothing of
    // this test is visible once it is released, and the base fixture tears down last.
    void TearDown() override {
        Ov_SwbCache_Init();
        Ov_Switchboard_Unlock();
        SwitchboardTest::TearDown();
    }
};

TEST_F(CacheRowsTest, CommitSortsLiveRowsAndDropsDeletedOnes) {
    const sOvSwbCache *cache = Ov_SwbCache_Get();
    EXPECT_EQ(cache->generation, kOvSwbCacheFirstGeneration);
    // The arguments are swbid, record id, section type, body offset and body length. The swbids go
    // in as 30, 10, 20 on purpose, so the ascending order checked below can only come from the
    // commit.
    ASSERT_EQ(Ov_SwbCache_AddUncommitted(30, 2, 34, 10, 5), kov_ok);
    ASSERT_EQ(Ov_SwbCache_AddUncommitted(10, 1, 32, 20, 6), kov_ok);
    ASSERT_EQ(Ov_SwbCache_AddUncommitted(20, 1, 33, 30, 7), kov_ok);
    EXPECT_EQ(Ov_SwbCache_Find(10), nullptr); // not committed yet
    // Duplicates are refused against rows still waiting for a commit as well as against committed
    // ones, which the same call after the commit shows. The other arguments differ, so the swbid
    // alone decides.
    EXPECT_EQ(Ov_SwbCache_AddUncommitted(20, 3, 34, 0, 0), kov_already_exists);
    Ov_SwbCache_Commit();
    // Three adds and one commit raise the generation by one: it counts commits, not rows.
    EXPECT_EQ(cache->generation, kOvSwbCacheFirstGeneration + 1);
    ASSERT_EQ(cache->committed, 3);
    EXPECT_EQ(cache->rows[0].swbid, 10u);
    EXPECT_EQ(cache->rows[2].swbid, 30u);
    const OvSwitchboardSectionCacheEntry *row = Ov_SwbCache_Find(20);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->record_id, 1u);
    EXPECT_EQ(row->section_type, 33);
    EXPECT_EQ(row->body_offset, 30u);
    EXPECT_EQ(row->body_length, 7u);
    EXPECT_EQ(Ov_SwbCache_AddUncommitted(20, 3, 34, 0, 0), kov_already_exists);

    // Record 1 owns the rows 10 and 20, and one call marks both. Marking alone does not remove
    // them; the next commit does, taking the committed count from 3 to 1.
    EXPECT_EQ(Ov_SwbCache_MarkRecordDeleted(1), kov_ok);
    EXPECT_EQ(Ov_SwbCache_MarkRecordDeleted(1), kov_not_found); // nothing newly marked
    EXPECT_EQ(Ov_SwbCache_MarkRecordDeleted(9), kov_not_found);
    Ov_SwbCache_Commit();
    ASSERT_EQ(cache->committed, 1);
    EXPECT_EQ(Ov_SwbCache_Find(10), nullptr);
    EXPECT_NE(Ov_SwbCache_Find(30), nullptr);
    EXPECT_EQ(Ov_SwbCache_AddUncommitted(10, 3, 34, 0, 0), kov_ok); // the swbid is free again
}

TEST_F(CacheRowsTest, RowsAreLimitedInNumberAndBodyRange) {
    // Offset and length are each limited to 2000 on their own. The accepted row has 2000 for both,
    // so their sum of 4000 is not what is checked.
    EXPECT_EQ(Ov_SwbCache_AddUncommitted(1, 1, 34, 2001, 1), kov_invalid_param);
    EXPECT_EQ(Ov_SwbCache_AddUncommitted(1, 1, 34, 0, 2001), kov_invalid_param);
    EXPECT_EQ(Ov_SwbCache_AddUncommitted(1, 1, 34, 2000, 2000), kov_ok);
    // Row 1 is already in from the check above, so starting at 2 fills the table exactly to
    // kOvSwbCacheRows. These rows are not committed yet, but they count towards the limit: the
    // next add gets kov_no_mem.
    for (uint32_t i = 2; i <= kOvSwbCacheRows; i++)
        ASSERT_EQ(Ov_SwbCache_AddUncommitted(i, i / 10 + 1, 34, 0, 0), kov_ok);
    EXPECT_EQ(Ov_SwbCache_AddUncommitted(5000, 1, 34, 0, 0), kov_no_mem);
    Ov_SwbCache_Commit();
    EXPECT_EQ(Ov_SwbCache_Get()->committed, kOvSwbCacheRows);
    uint16_t first = 0, end = 0;
    // The range is half open, with end one past the last row. The integer division i / 10 + 1
    // gives record 5 the swbids 40 to 49, hence ten rows, and they lie side by side because rows
    // are sorted by swbid.
    ASSERT_TRUE(Ov_SwbCache_RecordRange(5, &first, &end));
    EXPECT_EQ(end - first, 10);
}

using DataAccessTest = SwitchboardTest;

// Record A: scheduler, TTL and popup; record B: only type 38; record C: a notification centre.
void store_three() {
    // Records are 100 apart, so the section ids derived from each one (a + 1 to a + 3 and so on)
    // cannot collide. An ASSERT failing in this helper leaves only the helper, not the test that
    // called it.
    uint32_t a = kR, b = kR + 100, c = kR + 200;
    // The TTL section, a + 2, is written before the scheduler, a + 1, so a walk that yields a + 1
    // first follows the sorted cache and not the order in the file.
    ASSERT_EQ(store_text(a, head(a) + ttl_config(a + 2, now_s() + 100) +
                                "configurations { swbid: " + hex(a + 1) +
                                " scheduler { mode: 2 } }" + popup_section(a + 3)),
              kov_ok);
    // Two sections of the same type in one record let the tests check that a record walk by type
    // names the record once, not once per section.
    ASSERT_EQ(store_text(b, head(b) + "sections { swbid: " + hex(b + 1) +
                                " app_launch { app { } } }" + "sections { swbid: " + hex(b + 2) +
                                " app_launch { app { } } }"),
              kov_ok);
    ASSERT_EQ(
        store_text(c, head(c) + "sections { swbid: " + hex(c + 1) + " notification_center { } }"),
        kov_ok);
}

// Walks all records that have a section of the given type; type 0 sets no filter. The status is
// kept outside the loop to tell a proper end of iteration from a walk cut short by an error, and
// the id is expected to be back at 0 after the end.
std::vector<uint32_t> records_of_type(uint32_t type) {
    OvSwitchboardRecordIterator iterator = {};
    EXPECT_EQ(Ov_Switchboard_DataAccess_RecordIteratorInit(&iterator, type), kov_ok);
    std::vector<uint32_t> ids;
    uint32_t id = 0;
    eOvStatus status;
    while ((status = Ov_Switchboard_DataAccess_RecordIteratorNext(&iterator, &id)) == kov_ok)
        ids.push_back(id);
    EXPECT_EQ(status, kov_end_of_iteration);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Ov_Switchboard_DataAccess_RecordIteratorEnd(&iterator), kov_ok);
    return ids;
}

// Collects section ids in walk order; 0 for the record, class or type leaves that filter out.
std::vector<uint32_t> sections_of(uint32_t record_id, uint32_t section_class, uint32_t type) {
    OvSwitchboardSectionIterator iterator = {};
    EXPECT_EQ(
        Ov_Switchboard_DataAccess_SectionIteratorInit(&iterator, record_id, section_class, type),
        kov_ok);
    std::vector<uint32_t> ids;
    uint32_t swbid = 0, owner = 0;
    while (Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &swbid, &owner) == kov_ok) {
        // With record 0 the walk crosses records and the owner varies, so it can only be compared
        // when one record was asked for.
        if (record_id != 0) {
            EXPECT_EQ(owner, record_id);
        }
        ids.push_back(swbid);
    }
    Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
    return ids;
}

TEST_F(DataAccessTest, IteratorsFilterByTypeAndClass) {
    store_three();
    uint32_t a = kR, b = kR + 100, c = kR + 200;
    EXPECT_EQ(records_of_type(0), (std::vector<uint32_t>{a, b, c}));
    EXPECT_EQ(records_of_type(kov_swb_type_app_launch), (std::vector<uint32_t>{b}));
    EXPECT_EQ(records_of_type(kov_swb_type_notification_center), (std::vector<uint32_t>{c}));
    // A type nobody has is no error: the iterator starts normally and its first step reports the
    // end.
    EXPECT_EQ(records_of_type(kov_swb_type_trigger), (std::vector<uint32_t>{}));

    EXPECT_EQ(sections_of(0, 0, 0),
              (std::vector<uint32_t>{a + 1, a + 2, a + 3, b + 1, b + 2, c + 1}));
    EXPECT_EQ(sections_of(0, kov_swb_class_configuration, 0),
              (std::vector<uint32_t>{a + 1, a + 2}));
    // Popup and notification centre are expressions. The app launches of b belong to neither
    // class, so b is missing from both class walks, yet the unfiltered walk of b finds its two
    // sections.
    EXPECT_EQ(sections_of(0, kov_swb_class_expression, 0), (std::vector<uint32_t>{a + 3, c + 1}));
    EXPECT_EQ(sections_of(b, kov_swb_class_expression, 0), (std::vector<uint32_t>{}));
    EXPECT_EQ(sections_of(b, 0, 0).size(), 2u);
    EXPECT_EQ(sections_of(a, 0, kov_swb_type_ttl), (std::vector<uint32_t>{a + 2}));
    uint32_t count = 0;
    EXPECT_EQ(Ov_Switchboard_Util_CountSections(b, &count), kov_ok);
    EXPECT_EQ(count, 2u);
}

TEST_F(DataAccessTest, IteratorsRefuseMisuseAndNoticeChanges) {
    store_three();
    OvSwitchboardSectionIterator sections = {};
    // Class and type may not be given together, even when they agree as here, where type 32 is of
    // class 1. The next call fails for another reason: 3 is no known class.
    EXPECT_EQ(Ov_Switchboard_DataAccess_SectionIteratorInit(&sections, 0, 1, 32),
              kov_invalid_param);
    EXPECT_EQ(Ov_Switchboard_DataAccess_SectionIteratorInit(&sections, 0, 3, 0), kov_invalid_param);
    EXPECT_EQ(Ov_Switchboard_DataAccess_SectionIteratorInit(&sections, kR + 999, 0, 0),
              kov_not_found);
    uint32_t swbid = 0;
    // The three refused inits left the iterator unstarted, so both stepping and ending it are
    // errors.
    EXPECT_EQ(Ov_Switchboard_DataAccess_SectionIteratorNext(&sections, &swbid, nullptr),
              kov_not_started);
    EXPECT_EQ(Ov_Switchboard_DataAccess_SectionIteratorEnd(&sections), kov_not_started);
    ASSERT_EQ(Ov_Switchboard_DataAccess_SectionIteratorInit(&sections, 0, 0, 0), kov_ok);
    // An active iterator must be ended before it can be started again; a second init does not
    // reset it.
    EXPECT_EQ(Ov_Switchboard_DataAccess_SectionIteratorInit(&sections, 0, 0, 0),
              kov_already_exists);
    // The owner is optional: null is accepted for it.
    ASSERT_EQ(Ov_Switchboard_DataAccess_SectionIteratorNext(&sections, &swbid, nullptr), kov_ok);

    OvSwitchboardRecordIterator records = {};
    ASSERT_EQ(Ov_Switchboard_DataAccess_RecordIteratorInit(&records, 0), kov_ok);
    EXPECT_EQ(Ov_Switchboard_DataAccess_RecordIteratorInit(&records, 0), kov_already_exists);

    // Storing any record commits a new cache generation, which makes both open iterators stale.
    // The record iterator has not taken a single step yet, so what counts is the state at its
    // init, not at its last step.
    ASSERT_EQ(store_text(kR + 300, head(kR + 300) + popup_section(kR + 301)), kov_ok);
    EXPECT_EQ(Ov_Switchboard_DataAccess_SectionIteratorNext(&sections, &swbid, nullptr),
              kov_cache_changed);
    uint32_t id = 0;
    EXPECT_EQ(Ov_Switchboard_DataAccess_RecordIteratorNext(&records, &id), kov_cache_changed);
    // A stale iterator still has to be ended, and ending it succeeds.
    EXPECT_EQ(Ov_Switchboard_DataAccess_SectionIteratorEnd(&sections), kov_ok);
    EXPECT_EQ(Ov_Switchboard_DataAccess_RecordIteratorEnd(&records), kov_ok);
}

TEST_F(DataAccessTest, OpensASectionAtItsBody) {
    uint32_t r = kR;
    // The encoded bytes are kept, not just stored, because a shortened copy of them replaces the
    // file further down.
    std::string bytes =
        protoc_encode(head(r) + "sections { swbid: " + hex(r + 1) +
                      " notification_common { title: \"Hello\" sender: \"Ann\" } }");
    ASSERT_EQ(store(r, bytes), kov_ok);
    uint32_t record_id = 0, length = 0, type = 0;
    FILE *file = nullptr;
    ASSERT_EQ(Ov_Switchboard_DataAccess_GetSectionType(r + 1, &type), kov_ok);
    EXPECT_EQ(type, (uint32_t)kov_swb_type_notification_common);
    // On success the caller gets a file positioned at the section body, the body's length, and one
    // reference on the record under the owner it passed. It must close the file and release that
    // reference itself, as done below.
    ASSERT_EQ(Ov_Switchboard_DataAccess_OpenSection(r + 1, &record_id, &file, &length, kMfgcmd),
              kov_ok);
    EXPECT_EQ(record_id, r);
    EXPECT_EQ(refcount(r), 1);
    std::string body(length, '\0');
    ASSERT_EQ(fread(body.data(), 1, length, file), length);
    fclose(file);
    RefCount_Release(r, kMfgcmd);
    // The body decodes as a bare expression message, which shows that the offset skips the
    // section's own wrapping and the length ends where the body does.
    std::string text = protoc_decode(body, "NotificationCommonExpression");
    EXPECT_NE(text.find("sender: \"Ann\""), std::string::npos) << text;
    EXPECT_NE(text.find("title: \"Hello\""), std::string::npos) << text;
    EXPECT_EQ(Ov_Switchboard_DataAccess_OpenSection(r + 2, &record_id, &file, &length, kMfgcmd),
              kov_not_found);
    EXPECT_EQ(Ov_Switchboard_DataAccess_OpenSection(r + 1, nullptr, &file, &length, kMfgcmd),
              kov_invalid_param);

    // A file cut short behind the store's back: its body lies past the end.
    ASSERT_TRUE(ovtest::write_file(record_host_path(r), bytes.substr(0, bytes.size() - 3)));
    EXPECT_EQ(Ov_Switchboard_DataAccess_OpenSection(r + 1, &record_id, &file, &length, kMfgcmd),
              kov_not_found);
    // Covers all the failed opens above: none of them may leave a reference behind.
    EXPECT_EQ(refcount(r), 0);
}

TEST_F(DataAccessTest, ARecordWhosePartsCannotBeCachedIsRefused) {
    uint32_t a = kR, b = kR + 100, c = kR + 200;
    ASSERT_EQ(store_text(a, head(a) + popup_section(a + 1)), kov_ok);
    // Drains the notices from storing A, so that the count of two below belongs to B alone.
    popups();
    // B reuses A's swbid: B's rows go, its load fails and the store refuses it; A is untouched.
    EXPECT_NE(store_text(b, head(b) + popup_section(b + 1) + popup_section(a + 1)), kov_ok);
    EXPECT_FALSE(loaded(b));
    EXPECT_FALSE(ovtest::exists(record_host_path(b)));
    uint32_t owner = 0;
    EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionRecordId(a + 1, &owner), kov_ok);
    EXPECT_EQ(owner, a);
    // The section b + 1 was valid and came before the clash, but a record is cached whole or not
    // at all, so its row must be gone too.
    EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionRecordId(b + 1, &owner), kov_not_found);
    std::vector<Msg> notices = popups();
    ASSERT_EQ(notices.size(), 2u); // added, then deleted
    EXPECT_EQ(notices[1].subtype, kOvSwbRouterMsgRecordsDeleted);

    // C's second section body starts beyond byte 2000 of its file.
    std::string padding(2100, 'p');
    EXPECT_NE(store_text(c, head(c) + "sections { swbid: " + hex(c + 1) +
                                " trigger { blob { text: \"" + padding + "\" } } }" +
                                popup_section(c + 2)),
              kov_ok);
    EXPECT_FALSE(loaded(c));
}

// Passed to the callback through the context's user pointer: calls counts the visits over all
// restarts, next_id is the record to store on the next one.
struct Restarts {
    uint32_t calls = 0;
    uint32_t next_id = 0;
};

// Every visit stores a new record, so the cache changes under the walk each time.
eOvStatus prv_store_on_visit(OvSwbForEachSection *context) {
    Restarts *r = (Restarts *)context->user;
    r->calls++;
    // Each record uses id and id + 1 for its section, and the step of 10 keeps later ones clear of
    // both. A clash would make the store fail and the callback return something other than kov_ok.
    uint32_t id = r->next_id;
    r->next_id += 10;
    return store_text(id, head(id) + popup_section(id + 1));
}

TEST_F(DataAccessTest, ForEachSectionStartsAgainAfterAChangeAndGivesUpAfterFive) {
    ASSERT_EQ(store_text(kR, head(kR) + popup_section(kR + 1)), kov_ok);
    Restarts restarts;
    restarts.next_id = kR + 1000;
    OvSwbForEachSection context = {};
    context.callback = prv_store_on_visit;
    // The walk begins with one popup. Its visit stores another, the next step finds the cache
    // changed, and the walk starts over, so each round makes just one call.
    context.section_type = kov_swb_type_popup;
    context.user = &restarts;
    EXPECT_EQ(Ov_Switchboard_Util_ForEachSection(&context), kov_cache_changed);
    EXPECT_EQ(restarts.calls, 6u); // the first walk and five restarts, each ended by the change

    struct Seen {
        std::vector<uint32_t> swbids;
    } seen;
    // Clearing the context also drops the section type, which may not be combined with the class
    // set below.
    context = {};
    context.callback = [](OvSwbForEachSection *c) {
        ((Seen *)c->user)->swbids.push_back(c->swbid);
        EXPECT_NE(c->record_id, 0u);
        return kov_ok;
    };
    context.section_class = kov_swb_class_expression;
    context.user = &seen;
    EXPECT_EQ(Ov_Switchboard_Util_ForEachSection(&context), kov_ok);
    // The first popup plus the six stored by the visits above make seven. This callback changes
    // nothing, so a single walk sees them all.
    EXPECT_EQ(seen.swbids.size(), 7u);
    EXPECT_EQ(Ov_Switchboard_Util_ForEachSection(nullptr), kov_invalid_param);

    OvSwbForEachRecord records = {};
    // A callback status other than kov_ok ends the walk and is handed back unchanged. Record kR
    // comes first and passes; the next record returns 42.
    records.callback = [](OvSwbForEachRecord *c) {
        return c->record_id == kR ? kov_ok : (eOvStatus)42;
    };
    EXPECT_EQ(Ov_Switchboard_Util_ForEachRecord(&records), (eOvStatus)42);
}

TEST(SwitchboardUtil, SectionClasses) {
    // Pairs of section type and expected class. Class 0 stands for types in neither class, and the
    // type 0 gets it too.
    const uint32_t expected[][2] = {{31, 0}, {32, 1}, {33, 1}, {34, 2}, {35, 2}, {36, 2},
                                    {37, 2}, {38, 0}, {39, 2}, {40, 0}, {0, 0}};
    for (const auto &row : expected)
        EXPECT_EQ(Ov_Switchboard_Util_SectionClass(row[0]), row[1]) << row[0];
}

} // namespace
