/*
 * Walks the constant county list by the byte offset kept in CountyData, so each restore starts the
 * names over.
 */
#include "board/county_roll.h"

void restore_data(CountyData& data) { data.county_list_position = county_list_start; }

TextValue read_data_text(HostFlags& flags, CountyData& data) {
  if (error_pending(flags)) return TextValue();
  const auto start = static_cast<std::size_t>(data.county_list_position);
  if (data.county_list_position < 0 || start >= county_list.size()) {
    raise_error(flags, error_out_of_data);
    return TextValue();
  }
  std::size_t end = county_list.find(',', start);
  if (end == std::string_view::npos) end = county_list.size();
  // "Botosani" fills bytes 0 to 7, so the next read starts at 9, past the comma.
  data.county_list_position = static_cast<std::int32_t>(end + 1);
  return TextValue(county_list.substr(start, end - start));
}
