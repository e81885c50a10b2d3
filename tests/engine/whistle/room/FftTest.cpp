/*
 * Compares fenwip::dsp::Fft, which works in place on separate real and imaginary float arrays,
 * with a direct double-precision DFT for every power of two from 2 to 1024. It then requires the
 * inverse to give back the input within 1e-5, so the inverse must include the 1/n scaling.
 */
#include "dsp/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Reference DFT in double: X[k] = sum x[t] e^(-j 2 pi k t / n).
void naiveDft(const std::vector<float>& re, const std::vector<float>& im, std::vector<double>& outRe,
              std::vector<double>& outIm)
{
    // Reducing k·t modulo n keeps the angle within one turn, which avoids losing precision in cos
    // and sin for large products.
    const std::size_t n = re.size();
    outRe.assign(n, 0.0);
    outIm.assign(n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t t = 0; t < n; ++t) {
            const double a = -2.0 * M_PI * static_cast<double>((k * t) % n) / static_cast<double>(n);
            outRe[k] += re[t] * std::cos(a) - im[t] * std::sin(a);
            outIm[k] += re[t] * std::sin(a) + im[t] * std::cos(a);
        }
}

} // namespace

TEST(RoomFft, MatchesDirectTransformAndInvertsForEverySize)
{
    for (int size = 2; size <= 1024; size *= 2) {
        SCOPED_TRACE(size);
        fenwip::dsp::Fft fft;
        fft.prepare(size);
        ASSERT_EQ(fft.size(), size);

        std::vector<float> re(static_cast<std::size_t>(size)), im(re.size());
        for (int i = 0; i < size; ++i) {
            // A quadratic-phase sine in the real part and a cosine in the imaginary part give
            // non-trivial values in every bin.
            re[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.37 * i * i + 1.0));
            im[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(1.3 * i) * 0.5);
        }
        std::vector<double> expectRe, expectIm;
        naiveDft(re, im, expectRe, expectIm);

        std::vector<float> workRe = re, workIm = im;
        fft.forward(workRe.data(), workIm.data());
        // The allowed error grows with size, to about 0.002 at 1024.
        const double tolerance = 2e-6 * size;
        for (std::size_t k = 0; k < re.size(); ++k) {
            ASSERT_NEAR(workRe[k], expectRe[k], tolerance) << "bin " << k;
            ASSERT_NEAR(workIm[k], expectIm[k], tolerance) << "bin " << k;
        }

        fft.inverse(workRe.data(), workIm.data());
        for (std::size_t i = 0; i < re.size(); ++i) {
            ASSERT_NEAR(workRe[i], re[i], 1e-5) << "sample " << i;
            ASSERT_NEAR(workIm[i], im[i], 1e-5) << "sample " << i;
        }
    }
}
