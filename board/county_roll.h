#pragma once
// The counties in the order they report, read one item at a time from a constant list, as the roll
// under the count line shows them.

#include <cstdint>
#include <string_view>

#include "core/host_flags.h"
#include "screen/text_value.h"

// 46 items, each followed by a comma: 41 names, then five empty items. "Galati" stands twice (items
// 28 and 34) and item 38 is "Isai": the list is the board's data as it was issued.
inline constexpr std::string_view county_list =
    "Botosani,Hunedoara,Sibiu,Mehedinti,Mures,Ialomita,Arad,"
    "Vrancea,Teleorman,Caras-Severin,Prahova,Calarasi,Olt,Bacau,"
    "Timis,Covasna,Harghita,Suceava,Alba,Dimbovita,Gorj,"
    "Constanta,Satu-Mare,Bistrita-Nasaud,Neamt,Vilcea,Arges,Galati,"
    "Buzau,Vaslui,Maramures,Salaj,Cluj,Galati,Dolj,"
    "Braila,Bihor,Isai,Giurgiu,Brasov,Bucuresti,"
    ",,,,,";
static_assert(county_list.size() == 321);

inline constexpr std::int32_t county_list_start = 0;

// The read position in the county list: the byte offset at which the next read starts.
struct CountyData {
  std::int32_t county_list_position = county_list_start;
};

// Back to the first item.
void restore_data(CountyData& data);

// The next item, up to its comma, and the position past the comma. At the end of the list it raises
// error 4 and gives the empty text; while an error is pending it does nothing.
TextValue read_data_text(HostFlags& flags, CountyData& data);
