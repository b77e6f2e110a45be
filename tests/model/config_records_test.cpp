/*
 * Checks how configuration replies are read into RoundingPojo and MembershipPojo, and which values
 * are refused. A saved reply or a short inline one goes through fromJson, and show turns the
 * optional texts that come out into plain strings for comparison. The last test puts values of the
 * wrong kind into otherwise good replies and expects RecordTypeError.
 */
#include "model/config_records.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace {

Json fixture(const char *name)
{
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/model/fixtures/") + QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A file that
    // cannot be opened therefore still reaches the parse below, with empty text.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Json::parse(f.readAll().toStdString());
}

// Keeps an absent text apart from a blank one: absent shows as "<empty>", a text holding nothing
// as "".
std::string show(const OptText &t) { return t ? t->toStdString() : std::string("<empty>"); }

TEST(ConfigRecords, SyncDataReplyReads)
{
    const RoundingPojo r = RoundingPojo::fromJson(fixture("sync_data_reply.json"));
    EXPECT_EQ(show(r.decimalValue), "2");
    EXPECT_EQ(show(r.noDecimal), "false");
    EXPECT_EQ(show(r.roundingId), "3");
    EXPECT_EQ(show(r.intervalNumber), "5");
    EXPECT_EQ(show(r.roundingTag), "");        // absent: the empty text
    EXPECT_EQ(show(r.pin), "1234");
    EXPECT_EQ(show(r.allowPayment), "false");
    EXPECT_EQ(show(r.packagingCharge), "10.0");
    EXPECT_EQ(show(r.advOrderDuration), "null"); // text form of an absent member
    EXPECT_EQ(show(r.qovaEnable), "<empty>");
    EXPECT_EQ(show(r.reeloEnable), "true");
    EXPECT_EQ(show(r.upiId), "velna@upi");
    EXPECT_EQ(show(r.werafoodMerchantId), "<empty>");
    EXPECT_EQ(show(r.settlementRestriction), "off");
    EXPECT_EQ(show(r.takeAwayPrice), "price");
    EXPECT_EQ(show(r.deliveryPrice), "mrp");
    EXPECT_EQ(show(r.paytmEnable), "<empty>");
    ASSERT_TRUE(r.customerCustomFields);
    ASSERT_EQ(r.customerCustomFields->size(), 1u);
    EXPECT_EQ(show(r.customerCustomFields->at(0).fieldType), "checkbox");
    // Lists are kept as sent, elements unread.
    ASSERT_TRUE(r.edcTerminalId);
    // The elements differ in kind, an object and a text, so comparing the dump shows that neither
    // was converted or dropped.
    EXPECT_EQ(r.edcTerminalId->dump(), R"([{"id":"T1"},"T2"])");
    EXPECT_FALSE(r.mosambeeDevices);
    ASSERT_TRUE(r.onlineOrderPlatform);
    EXPECT_TRUE(r.onlineOrderPlatform->empty());
    EXPECT_FALSE(r.pinelabsDeviceExtra);

    Json bare = Json::object();
    const RoundingPojo empty = RoundingPojo::fromJson(bare);
    // With no members at all, allowPayment falls back to "true" while intervalNumber becomes blank
    // text, so the two defaults must not be merged.
    EXPECT_EQ(show(empty.allowPayment), "true");
    EXPECT_EQ(show(empty.intervalNumber), "");
    EXPECT_FALSE(empty.customerCustomFields);
    // A list sent with no elements must stay distinguishable from one not sent: present but empty
    // here, absent above.
    bare["customer_custom_fields"] = Json::array();
    const RoundingPojo emptyList = RoundingPojo::fromJson(bare);
    ASSERT_TRUE(emptyList.customerCustomFields);
    EXPECT_TRUE(emptyList.customerCustomFields->empty());
}

TEST(ConfigRecords, StartUpReplyReads)
{
    const MembershipPojo m = MembershipPojo::fromJson(Json::parse(
        R"({"windows_version":null,"decimal_value":3,"customer_care_phone_no":"1800","werafood_merchant_id":778,)"
        R"("urbanpiper_status":"on","add_item_stock_status":"enable","message":"ok"})"));
    // The reply has no success member, so "1" is the default; the second reply sends 0 and gets
    // "0", so a sent value wins.
    EXPECT_EQ(show(m.success), "1");
    EXPECT_EQ(show(m.windowsVersion), "<empty>");
    EXPECT_EQ(show(m.decimalValue), "3");
    EXPECT_EQ(show(m.werafoodMerchantId), "778");
    EXPECT_EQ(show(m.addItemStockStatus), "enable");
    EXPECT_EQ(show(m.noDecimal), "<empty>");

    const MembershipPojo v = MembershipPojo::fromJson(Json::parse(R"({"windows_version":"1.4.2","success":0})"));
    EXPECT_EQ(show(v.windowsVersion), "1.4.2");
    EXPECT_EQ(show(v.success), "0");
}

TEST(ConfigRecords, WrongKindsFailTheRead)
{
    struct Case {
        const char *what;
        const char *member;
        const char *value;
    };
    // Every case is a sync_data reply with one member of the wrong kind.
    const Case cases[] = {
        {"rounding switch a number", "is_rounding_on", "1"},
        {"terminal ids an object", "edc_terminal_id", R"({"id":"T1"})"},
        {"devices a text", "mosambee_devices", R"("x")"},
        {"a dropped secret of the wrong kind", "stripe_secret_key", "5"},
        {"a dropped switch of the wrong kind", "square_enable", "true"},
        {"custom field element a text", "customer_custom_fields", R"(["Diet"])"},
        {"custom field id a text", "customer_custom_fields", R"([{"id":"9"}])"},
        {"price column a number", "take_away_price", "1"},
    };
    for (const auto &c : cases) {
        // Loaded anew for each case, so the bad member of one case cannot cause the throw expected
        // in the next.
        Json reply = fixture("sync_data_reply.json");
        // The value is JSON text, so 1 becomes a number and a quoted "x" a text before it replaces
        // the member.
        reply[c.member] = Json::parse(c.value);
        EXPECT_THROW(RoundingPojo::fromJson(reply), RecordTypeError) << c.what;
    }
    EXPECT_THROW(MembershipPojo::fromJson(Json::parse(R"({"message":1})")), RecordTypeError);
    EXPECT_THROW(MembershipPojo::fromJson(Json::parse(R"({"urbanpiper_status":true})")), RecordTypeError);
}

} // namespace
