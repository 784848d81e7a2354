// The learning compiled for AVX2 (this file only is built with -mavx2).
#define VECTOR_BYTES 32
#include "gif/neuquant_learning.hpp"

namespace frameloft::neuquant_learning {

void learn_avx2(Network& net, std::span<const uint8_t> rgba)
{
    learn_all(net, rgba);
}

} // namespace frameloft::neuquant_learning
