#pragma once

#include <random>
#include <string>

namespace KRVV::Common {

// Short alphanumeric names (0-9, A-Z, a-z) from the minimal-standard generator, seeded from
// the clock. Not for secrets: what must not be guessed is kept safe by how files are made.
class Random {
public:
    Random();
    std::string Alphanumeric(std::size_t length);

private:
    std::string _alphabet;
    std::minstd_rand _engine;
};

} // namespace KRVV::Common
