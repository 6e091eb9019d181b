// The rules of a take in parts, apart from any database: what each part that comes does.
#include "TakeRules.h"

#include <gmock/gmock.h>

#include <map>

namespace {

// The fixed present, in milliseconds, from which a take's age is counted: running() lies 3'600'000
// before it, an hour.
constexpr std::int64_t kNow = 1'000'000'000;

// A row states only what differs from the defaults, which describe ten bytes appended to an empty
// take: no error, nothing before them, no expired take to drop.
struct Case
{
    const char *name;
    KwibbelStore::Part part;
    std::optional<TakeState> take;
    std::uint64_t size = 10;
    PartVerdict::Kind kind = PartVerdict::Kind::Appended;
    std::string error = {};
    std::uint64_t bytesBefore = 0;
    bool dropExpired = false;
    std::int64_t recordingId = 0;
};

// The guid is the same throughout and account 7 owns running(), so a case about another account
// passes 8.
KwibbelStore::Part part(std::int32_t num, std::int32_t userId = 7)
{
    KwibbelStore::Part p;
    p.guid = "g";
    p.num = num;
    p.userId = userId;
    return p;
}

// Alice's (7) take after its first two pieces, 100 bytes each, the second an hour ago.
TakeState running()
{
    return {7, 2, 200, kNow - 3'600'000, 0};
}

// A recording id other than 0 marks the take as complete: part 2, which running() would accept, is
// then refused, while part 1 again yields the id 42.
TakeState finished()
{
    TakeState take = running();
    take.recordingId = 42;
    return take;
}

TakeState expired()
{
    TakeState take = running();
    // 25 hours without a part count as expired: a first part then starts afresh and drops the old
    // take, a later one finds no upload.
    take.updated = kNow - 25 * 3'600'000;
    return take;
}

} // namespace

TEST(TakeRulesTest, APartIsAppendedRepeatedOrRefused)
{
    using Kind = PartVerdict::Kind;
    // The size rule counts what is stored: 200 + 801 exceeds the 1000 allowed, 200 + 800 just
    // reaches it. The last case has five parts stored and brings number 5, the right one in order,
    // so only the limit of five can refuse it.
    const Case cases[] = {
        {"the first part", part(0), std::nullopt},
        {"the next part", part(2), running(), 10, Kind::Appended, {}, 200},
        {"a part skipped", part(3), running(), 10, Kind::Refused, "Error: Part out of order."},
        {"a later part of no take", part(1), std::nullopt, 10, Kind::Refused,
         "Error: Unknown upload."},
        {"a part after the last", part(2), finished(), 10, Kind::Refused, "Error: Unknown upload."},
        {"a part again", part(1), running(), 10, Kind::Repeated},
        {"the last part again", part(1), finished(), 10, Kind::Repeated, {}, 0, false, 42},
        {"a part again with other bytes", part(0, 7), running(), 11, Kind::Refused,
         "Error: Block 0 of this upload has come already with other content."},
        {"the first part by another account", part(0, 8), running(), 10, Kind::Refused,
         "Error: This upload has started already."},
        {"a later part by another account", part(2, 8), running(), 10, Kind::Refused,
         "Error: The upload belongs to another account."},
        {"the first part of an expired take", part(0), expired(), 10, Kind::Appended, {}, 0, true},
        {"a later part of an expired take", part(2), expired(), 10, Kind::Refused,
         "Error: Unknown upload."},
        {"too large", part(2), running(), 801, Kind::Refused, "Error: Recording too large."},
        {"just fits", part(2), running(), 800, Kind::Appended, {}, 200},
        {"too many parts", part(5), TakeState{7, 5, 0, kNow, 0}, 1, Kind::Refused,
         "Error: Too many parts."},
    };
    KwibbelStore::Limits limits;
    limits.maxUploadBytes = 1000;
    limits.maxParts = 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PartVerdict::Facts facts;
        facts.take = c.take;
        facts.size = c.size;
        // Each part stored has the digest of its size: the same bytes, the same size here.
        facts.digest = std::to_string(c.size);
        facts.userKnown = true;
        facts.now = kNow;
        // The answer is "10" for whatever part is asked, so a repeat of size 10 matches and one of
        // size 11 is other content.
        facts.storedDigest = [](std::int32_t) { return std::optional<std::string>("10"); };
        const PartVerdict verdict = PartVerdict::of(c.part, facts, limits);
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.error, c.error);
        EXPECT_EQ(verdict.bytesBefore, c.bytesBefore);
        EXPECT_EQ(verdict.dropExpired, c.dropExpired);
        EXPECT_EQ(verdict.recordingId, c.recordingId);
    }
}

TEST(TakeRulesTest, AFirstPartNeedsAKnownAccountAndARepeatAStoredPart)
{
    PartVerdict::Facts facts;
    facts.size = 10;
    facts.digest = "10";
    facts.now = kNow;
    facts.storedDigest = [](std::int32_t) { return std::optional<std::string>(); };
    EXPECT_EQ(PartVerdict::of(part(0), facts, {}).error, "Error: Unknown user.");
    // With a take in place part 1 is a repeat, but no digest is stored for it, so the refusal is
    // about the order.
    facts.take = running();
    EXPECT_EQ(PartVerdict::of(part(1), facts, {}).error, "Error: Part out of order.");
}
