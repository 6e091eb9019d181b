#include "Waveform.h"

#include <png.h>
#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

struct SndfileCloser
{
    void operator()(SNDFILE *file) const { sf_close(file); }
};

// Below this (-60 dBFS) a recording counts as silent, and shows as a flat line rather than its
// noise blown up to full height.
constexpr float kSilence = 0.001f;

// The loudest sample of each block of frames, over all channels, of at most maxSeconds.
std::optional<std::vector<float>> blockPeaks(int descriptor, double maxSeconds)
{
    constexpr sf_count_t kBlockFrames = 1024;
    // libsndfile reads a sound from where the descriptor stands; the descriptor stays ours.
    if (descriptor < 0 || ::lseek(descriptor, 0, SEEK_SET) != 0)
        return std::nullopt;
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, SndfileCloser> file(
        sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE));
    // Recordings are MP3: any other format (a FLAC of thousands of hours in a few megabytes)
    // is no recording's.
    if (!file || (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG || info.channels <= 0 ||
        info.channels > 2 || info.samplerate <= 0)
        return std::nullopt;
    const double most = std::min(maxSeconds * info.samplerate, 1e12);
    std::vector<float> samples(std::size_t(kBlockFrames * info.channels));
    std::vector<float> peaks;
    sf_count_t frames = 0;
    sf_count_t read = 0;
    while (double(read) < most &&
           (frames = sf_readf_float(file.get(), samples.data(), kBlockFrames)) > 0) {
        read += frames;
        float peak = 0;
        for (sf_count_t i = 0; i < frames * info.channels; ++i)
            peak = std::max(peak, std::fabs(samples[std::size_t(i)]));
        peaks.push_back(std::min(peak, 1.0f));
    }
    if (peaks.empty())
        return std::nullopt;
    return peaks;
}

// Three bytes in the order of PNG_FORMAT_RGB, since savePng() hands the array to libpng as it is.
struct Rgb
{
    std::uint8_t r, g, b;
};
constexpr Rgb kBackground{0x16, 0x32, 0x4f};
constexpr Rgb kBar{0x7f, 0xd1, 0xc7};

} // namespace

std::optional<Waveform> Waveform::ofAudioFile(int file, double maxSeconds)
{
    const auto peaks = blockPeaks(file, maxSeconds);
    if (!peaks)
        return std::nullopt;
    // Each bar takes the loudest of its share of the blocks; a recording shorter than the bars
    // repeats its blocks rather than leaving gaps.
    std::vector<float> bars(kBars, 0.0f);
    const std::size_t blocks = peaks->size();
    for (std::size_t bar = 0; bar < kBars; ++bar) {
        const std::size_t first = bar * blocks / kBars;
        const std::size_t last = std::max(first + 1, (bar + 1) * blocks / kBars);
        bars[bar] = *std::max_element(peaks->begin() + std::ptrdiff_t(first),
                                      peaks->begin() + std::ptrdiff_t(last));
    }
    const float loudest = *std::max_element(bars.begin(), bars.end());
    for (float &bar : bars)
        bar = loudest < kSilence ? 0.0f : bar / loudest;
    return Waveform(std::move(bars));
}

std::string Waveform::text() const
{
    std::string text;
    for (const float bar : mBars)
        text += std::to_string(bar) + '\n';
    return text;
}

std::optional<Waveform> Waveform::ofText(std::string_view text)
{
    std::vector<float> bars;
    while (!text.empty() && bars.size() <= kBars) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        float bar = -1;
        const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), bar);
        if (error != std::errc() || stop != line.data() + line.size() || !(bar >= 0 && bar <= 1))
            return std::nullopt;
        bars.push_back(bar);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    if (bars.size() != kBars)
        return std::nullopt;
    return Waveform(std::move(bars));
}

bool Waveform::savePng(int file) const
{
    constexpr int kMargin = 60;
    constexpr int kBandHeight = 400;
    constexpr int kLeastHeight = 4;
    constexpr int kStep = (kWidth - 2 * kMargin) / kBars;
    constexpr int kBarWidth = kStep * 2 / 3;

    std::vector<Rgb> pixels(std::size_t(kWidth) * kHeight, kBackground);
    for (std::size_t bar = 0; bar < mBars.size(); ++bar) {
        const int height =
            std::max(kLeastHeight, int(std::lround(mBars[bar] * float(kBandHeight))));
        const int top = (kHeight - height) / 2;
        const int left = kMargin + int(bar) * kStep;
        for (int y = top; y < top + height; ++y)
            std::fill_n(pixels.begin() + std::ptrdiff_t(y) * kWidth + left, kBarWidth, kBar);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    // A stream of its own over a copy of the descriptor, which the caller keeps.
    const int copy = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
    FILE *stream = copy < 0 ? nullptr : ::fdopen(copy, "wb");
    if (!stream) {
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    const bool written =
        png_image_write_to_stdio(&image, stream, 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return std::fclose(stream) == 0 && written;
}
