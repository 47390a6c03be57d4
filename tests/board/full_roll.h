#pragma once

#include <string>
#include <vector>

namespace test_support {

// Rows 23 to 28 as a count of 40 leaves them; each begins with the blank before its first name.
inline const std::vector<std::string> full_roll = {
    " Botosani Hunedoara Sibiu Mehedinti Mures Ialomita Arad",
    " Vrancea Teleorman Caras-Severin Prahova Calarasi Olt Bacau",
    " Timis Covasna Harghita Suceava Alba Dimbovita Gorj",
    " Constanta Satu-Mare Bistrita-Nasaud Neamt Vilcea Arges Galati",
    " Buzau Vaslui Maramures Salaj Cluj Galati Dolj",
    " Braila Bihor Isai Giurgiu Brasov",
};

}  // namespace test_support
