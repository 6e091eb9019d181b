/*
 * Decides what an incoming part does to its take from the given facts alone, changing nothing
 * itself. An expired take is first treated as absent; then come the checks of owner, repetition,
 * order and limits, and the first that fails gives the refusal.
 */
#include "TakeRules.h"

namespace {

PartVerdict refused(std::string error)
{
    PartVerdict verdict;
    verdict.error = std::move(error);
    return verdict;
}

} // namespace

PartVerdict PartVerdict::of(const KwibbelStore::Part &part, const Facts &facts,
                            const KwibbelStore::Limits &limits)
{
    std::optional<TakeState> take = facts.take;
    // With an expiry count of 1000 and now at 5000, a take updated at 4000 still lives and one at
    // 3999 has expired.
    const bool expired = take && take->updated < facts.now - limits.takeExpiry.count();
    if (expired)
        take.reset();
    if (take && take->userId != part.userId)
        return refused(part.num == 0 ? "Error: This upload has started already."
                                     : "Error: The upload belongs to another account.");
    // With nextNum at 3, parts 0 to 2 have come before, so a resent part 2 is compared by digest
    // instead of being added twice.
    if (take && part.num < take->nextNum) {
        const auto stored = facts.storedDigest(part.num);
        if (!stored)
            return refused("Error: Part out of order.");
        if (*stored != facts.digest)
            return refused("Error: Block " + std::to_string(part.num) +
                           " of this upload has come already with other content.");
        PartVerdict verdict;
        verdict.kind = Kind::Repeated;
        // The last part is answered with the recording's link, the others as the first time.
        if (take->recordingId != 0 && part.num == take->nextNum - 1)
            verdict.recordingId = take->recordingId;
        return verdict;
    }
    PartVerdict verdict;
    verdict.dropExpired = expired;
    if (part.num == 0) {
        if (!facts.userKnown)
            return refused("Error: Unknown user.");
    } else {
        // A take that has had its last part is over.
        if (!take || take->recordingId != 0)
            return refused("Error: Unknown upload.");
        // Lower numbers were answered above, so this catches a gap, such as part 5 when 3 is due.
        if (take->nextNum != part.num)
            return refused("Error: Part out of order.");
        verdict.bytesBefore = take->bytes;
    }
    // Numbers start at 0: a limit of 100 parts admits 0 to 99.
    if (part.num >= limits.maxParts)
        return refused("Error: Too many parts.");
    if (verdict.bytesBefore + facts.size > limits.maxUploadBytes)
        return refused("Error: Recording too large.");
    verdict.kind = Kind::Appended;
    return verdict;
}
