#pragma once
// Dates as spreadsheets count them: serial day numbers from 1900-01-00, with the
// fictitious 1900-02-29 as day 60 so that older workbooks keep their dates.

#include <cstdint>

namespace engine {

// Day 0 of the 1904 date system is day 1462 of the 1900 one.
inline constexpr std::int64_t kEpoch1904 = 1462;

struct CivilDate {
  int year;
  int month;
  int day;
};

// Days since 1970-01-01 to a proleptic Gregorian date, and back.
CivilDate civil_from_days(std::int64_t days);
std::int64_t days_from_civil(std::int64_t year, int month, int day);

// Serial day number to date (day 0 is 1900-01-00, day 60 is 1900-02-29).
CivilDate date_from_serial(std::int64_t serial);
// Date to serial day number; months and days outside their range roll over
// (month 13 is January of the next year, day 0 the last day of the month before).
double serial_from_date(std::int64_t year, std::int64_t month, std::int64_t day);

}  // namespace engine
