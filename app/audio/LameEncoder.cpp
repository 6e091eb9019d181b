/*
 * Wraps one LAME handle that makes mono MP3 data from blocks of 16-bit samples. The constructor
 * applies the settings and records the outcome in the status, which must be 0 before anything is
 * encoded. The encoding calls share one output buffer, so its bytes have to be taken before the
 * next call; encodeAll() does that through its sink. A stream ends with flush(), then writeTag().
 */
#include "LameEncoder.h"

#include <algorithm>

#include <lame/lame.h>

namespace {

// LAME's documented worst case for one block: 1.25 * samples + 7200.
constexpr int kOutputBytes = LameEncoder::kBlockFrames * 5 / 4 + 7200;

void applySettings(lame_global_flags *lame, LameEncoder::Quality quality, int inputRate)
{
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, inputRate);
    lame_set_mode(lame, MONO);
    lame_set_quality(lame, 2);
    if (quality == LameEncoder::Quality::Normal)
        return;
    lame_set_VBR(lame, vbr_abr);
    lame_set_VBR_q(lame, 9);
    lame_set_VBR_min_bitrate_kbps(lame, 8);
    lame_set_VBR_max_bitrate_kbps(lame, 24);
}

} // namespace

void LameEncoder::Closer::operator()(lame_global_struct *lame) const
{
    lame_close(lame);
}

LameEncoder::LameEncoder(Quality quality)
    : mQuality(quality), mLame(lame_init()), mBytes(std::make_unique<unsigned char[]>(kOutputBytes))
{
    if (!mLame) {
        mStatus = -1;
        return;
    }
    applySettings(mLame.get(), quality, inputRate());
    mStatus = lame_init_params(mLame.get());
}

LameEncoder::~LameEncoder() = default;

int LameEncoder::inputRate() const
{
    return mQuality == Quality::Normal ? 11025 : 22050;
}

// The buffer is sized for one block, 4096 * 5 / 4 + 7200 = 12320 bytes, so frames must not exceed
// kBlockFrames.
int LameEncoder::encode(const int16_t *samples, int frames)
{
    // The handle is mono: the right channel is not read.
    return lame_encode_buffer(mLame.get(), samples, samples, frames, mBytes.get(), kOutputBytes);
}

int LameEncoder::flush()
{
    return lame_encode_flush(mLame.get(), mBytes.get(), kOutputBytes);
}

int LameEncoder::encodeAll(const int16_t *samples, size_t frames,
                           const std::function<bool(const unsigned char *, size_t)> &sink)
{
    for (size_t done = 0; done < frames;) {
        // 10000 samples go as 4096, 4096 and 1808.
        const int piece = static_cast<int>(std::min<size_t>(frames - done, kBlockFrames));
        const int bytes = encode(samples + done, piece);
        if (bytes < 0)
            return bytes;
        // LAME may hold samples back and make no bytes, so sink must accept a size of 0.
        if (!sink(mBytes.get(), static_cast<size_t>(bytes)))
            return 1;
        done += static_cast<size_t>(piece);
    }
    return 0;
}

void LameEncoder::writeTag(FILE *file)
{
    lame_mp3_tags_fid(mLame.get(), file);
}
