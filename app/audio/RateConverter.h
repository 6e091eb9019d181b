#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct soxr;

// Mono float samples (full scale ±1.0) at one rate as 16-bit samples at another: the rate is
// converted with libsoxr at high quality, values beyond full scale are limited. The result does
// not depend on how the input is cut into pieces.
class RateConverter
{
public:
    // nullptr, with the reason in *error, when libsoxr refuses the rates.
    static std::unique_ptr<RateConverter> create(double inputRate, double outputRate,
                                                 QString *error);
    ~RateConverter();
    RateConverter(const RateConverter &) = delete;
    RateConverter &operator=(const RateConverter &) = delete;

    // Appends the samples made from these frames to output.
    bool convert(const float *input, size_t frames, std::vector<int16_t> &output, QString *error);
    // At the end of the input: appends what the converter still holds.
    bool finish(std::vector<int16_t> &output, QString *error);

private:
    RateConverter() = default;
    bool process(const float *input, size_t frames, size_t *consumed, std::vector<int16_t> &output,
                 QString *error);

    struct SoxrDeleter
    {
        void operator()(soxr *resampler) const;
    };
    std::unique_ptr<soxr, SoxrDeleter> mResampler; // none when the rates are equal
    std::vector<float> mConverted;
};
