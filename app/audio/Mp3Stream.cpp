/*
 * Forwards each call to the codecs plugin's stream. Without a backend mCodec stays null, so encode
 * and finish return false and writeTag does nothing.
 */
#include "Mp3Stream.h"

#include "CodecsPlugin.h"
#include "SampleConversion.h"

Mp3Stream::Mp3Stream(LameEncoder::Quality quality, Resampling resampling, Sink sink)
    : mQuality(quality)
{
    if (CodecBackend *codecs = CodecsPlugin::backend())
        mCodec = codecs->mp3Stream(quality, resampling, std::move(sink));
    else
        mUnloaded = QStringLiteral("the codecs cannot be loaded");
}

Mp3Stream::~Mp3Stream() = default;

// The leading :: picks the free function of SampleConversion.h; without it the method would call
// itself without end.
void Mp3Stream::quarterRate(const int16_t *in, size_t count, int16_t *out)
{
    ::quarterRate(in, count, out);
}

bool Mp3Stream::encode(const int16_t *samples, size_t frames, uint32_t rate)
{
    return mCodec && mCodec->encode(samples, frames, rate);
}

bool Mp3Stream::finish()
{
    return mCodec && mCodec->finish();
}

void Mp3Stream::writeTag(FILE *file)
{
    if (mCodec)
        mCodec->writeTag(file);
}
