#include "engine/serial_date.hpp"

namespace engine {

CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned dd = doy - (153 * mp + 2) / 5 + 1;
  const unsigned mm = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (mm <= 2)), static_cast<int>(mm), static_cast<int>(dd)};
}

std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy =
      (153 * static_cast<unsigned>(m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate date_from_serial(std::int64_t days) {
  if (days == 0) return {1900, 1, 0};
  if (days == 60) return {1900, 2, 29};
  return civil_from_days(days < 60 ? days - 25568 : days - 25569);
}

double serial_from_date(std::int64_t year, std::int64_t month, std::int64_t day) {
  year += (month - 1 >= 0 ? (month - 1) / 12 : -((12 - month) / 12));
  month = ((month - 1) % 12 + 12) % 12 + 1;
  std::int64_t days = days_from_civil(year, static_cast<int>(month), 1) + (day - 1);
  std::int64_t serial = days + 25569;
  // Before 1900-03-01 the count is one less: the fictitious leap day sits between.
  if (serial <= 60) serial -= 1;
  return static_cast<double>(serial);
}

}  // namespace engine
