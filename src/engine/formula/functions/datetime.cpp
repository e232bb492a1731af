// Dates and times as serial numbers: whole days from 1900-01-00, the time of day as
// the fraction. Text that reads as a date or time ("2024-03-01", "2024/3/1",
// "2024年3月1日", "8:30 PM") is taken where a date is expected.

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "engine/formula/functions/registry.hpp"
#include "engine/formula/text_util.hpp"
#include "engine/serial_date.hpp"

namespace engine::formula {

namespace {

constexpr double kMaxSerial = 2958465.0;  // 9999-12-31

bool is_leap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(std::int64_t y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Reads unsigned digits at s[i]; -1 when there are none.
long digits_at(std::string_view s, std::size_t& i) {
  std::size_t start = i;
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 9) v = v * 10 + (s[i++] - '0');
  return i == start ? -1 : v;
}

void skip_spaces(std::string_view s, std::size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

bool take(std::string_view s, std::size_t& i, std::string_view word) {
  if (s.substr(i, word.size()) != word) return false;
  i += word.size();
  return true;
}

// A time of day "h:mm[:ss[.fff]][ AM|PM]" or "h时m分s秒" at s[i]; the fraction of a day.
std::optional<double> time_at(std::string_view s, std::size_t& i) {
  std::size_t at = i;
  long h = digits_at(s, i);
  if (h < 0) return std::nullopt;
  long m = 0;
  double sec = 0;
  bool chinese = take(s, i, "时");
  if (!chinese && !take(s, i, ":")) {
    i = at;
    return std::nullopt;
  }
  m = digits_at(s, i);
  if (m < 0) m = 0;
  if (chinese) {
    take(s, i, "分");
    long whole = digits_at(s, i);
    if (whole >= 0) {
      sec = static_cast<double>(whole);
      take(s, i, "秒");
    }
  } else if (take(s, i, ":")) {
    long whole = digits_at(s, i);
    if (whole < 0) return std::nullopt;
    sec = static_cast<double>(whole);
    if (i < s.size() && s[i] == '.') {
      ++i;
      double scale = 0.1;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        sec += (s[i++] - '0') * scale;
        scale /= 10;
      }
    }
  }
  skip_spaces(s, i);
  std::string rest;
  for (std::size_t k = i; k < s.size() && k < i + 2; ++k)
    rest += static_cast<char>(std::toupper(static_cast<unsigned char>(s[k])));
  if (rest == "AM" || rest == "PM") {
    if (h < 1 || h > 12) return std::nullopt;
    h = h % 12 + (rest == "PM" ? 12 : 0);
    i += 2;
  }
  if (m > 59 || sec >= 60) return std::nullopt;
  return (static_cast<double>(h) * 3600 + static_cast<double>(m) * 60 + sec) / 86400;
}

// A date "y-m-d", "y/m/d", "y年m月d日", "m/d/y" or "m/d" (this year) at s[i].
std::optional<double> date_at(std::string_view s, std::size_t& i, int this_year) {
  std::size_t at = i;
  long a = digits_at(s, i);
  if (a < 0) return std::nullopt;
  std::size_t after_a = i;
  long y = 0, m = 0, d = 0;
  if (take(s, i, "年")) {
    y = a;
    m = digits_at(s, i);
    if (m < 0 || !take(s, i, "月")) return std::nullopt;
    d = digits_at(s, i);
    if (d < 0) {
      d = 1;
    } else {
      take(s, i, "日");
    }
  } else if (i < s.size() && (s[i] == '-' || s[i] == '/')) {
    char sep = s[i++];
    long b = digits_at(s, i);
    if (b < 0) {
      i = at;
      return std::nullopt;
    }
    long c = -1;
    if (i < s.size() && s[i] == sep) {
      ++i;
      c = digits_at(s, i);
      if (c < 0) return std::nullopt;
    }
    if (after_a - at >= 3 || a > 31) {  // year first
      y = a, m = b, d = c < 0 ? 1 : c;
    } else if (c < 0) {  // month and day of this year
      y = this_year, m = a, d = b;
    } else {  // month/day/year
      m = a, d = b, y = c;
    }
  } else {
    i = at;
    return std::nullopt;
  }
  if (y < 100) y += y < 30 ? 2000 : 1900;
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, static_cast<int>(m)))
    return std::nullopt;
  return serial_from_date(y, m, d);
}

}  // namespace

double EvalContext::now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  double day = serial_from_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return day + (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400;
}

// Declared in registry.hpp: VALUE reads dates too.
std::optional<double> parse_date_time(std::string_view text, int this_year) {
  std::size_t i = 0;
  skip_spaces(text, i);
  double value = 0;
  bool any = false;
  std::size_t start = i;
  if (auto d = date_at(text, i, this_year)) {
    value = *d;
    any = true;
    skip_spaces(text, i);
  } else {
    i = start;
  }
  if (i < text.size()) {
    auto t = time_at(text, i);
    if (!t) return std::nullopt;
    value += *t;
    any = true;
  }
  skip_spaces(text, i);
  if (!any || i != text.size()) return std::nullopt;
  return value;
}

namespace {

// Dates are worked on in the 1900 date system; a 1904 workbook's serial numbers are
// this many days less.
double epoch(EvalContext& ctx) {
  return ctx.date1904() ? static_cast<double>(kEpoch1904) : 0.0;
}

// A date computed here as the workbook's serial number.
Value date_result(EvalContext& ctx, double serial) {
  return Value(serial - epoch(ctx));
}

int current_year(EvalContext& ctx) {
  return date_from_serial(static_cast<std::int64_t>(ctx.now())).year;
}

// A date argument in the 1900 system: a number (the workbook's serial), or text that
// reads as a number or a date; a serial below the workbook's first day is #NUM!.
Result<double> date_value(EvalContext& ctx, const Value& v) {
  if (v.is_text()) {
    if (auto n = to_number(v))
      return n.value < 0 ? Result<double>(ErrorCode::Num) : n.value + epoch(ctx);
    if (auto d = parse_date_time(v.text(), current_year(ctx))) return *d;
    return ErrorCode::Value;
  }
  auto n = to_number(v);
  if (!n) return n;
  if (n.value < 0) return ErrorCode::Num;
  return n.value + epoch(ctx);
}

// A serial day number argument, truncated; beyond 9999 is #NUM!.
Result<double> day_arg(Call& c, std::size_t i) {
  auto d = date_value(c.ev.ctx, c.value(i));
  if (!d) return d;
  if (d.value > kMaxSerial + 1) return ErrorCode::Num;
  return std::floor(d.value);
}

Result<double> number_of(Call& c, std::size_t i, double fallback) {
  if (i >= c.size() || c.missing(i)) return fallback;
  return to_number(c.value(i));
}

// The seconds of the day in a serial, rounded to the nearest second.
std::int64_t seconds_of_day(double serial) {
  double frac = serial - std::floor(serial);
  auto s = static_cast<std::int64_t>(std::floor(frac * 86400 + 0.5));
  return s >= 86400 ? 0 : s;
}

Operand date_part(Call& c, int part) {
  auto d = date_value(c.ev.ctx, c.value(0));
  if (!d) return Operand::error(*d.error);
  if (d.value > kMaxSerial + 1) return Operand::error(ErrorCode::Num);
  if (part >= 3) {
    std::int64_t s = seconds_of_day(d.value);
    return Value(static_cast<double>(part == 3 ? s / 3600 : part == 4 ? s / 60 % 60 : s % 60));
  }
  CivilDate cd = date_from_serial(static_cast<std::int64_t>(d.value));
  return Value(static_cast<double>(part == 0 ? cd.year : part == 1 ? cd.month : cd.day));
}

Operand fn_date(Call& c) {
  std::vector<Value> a{c.value(0), c.value(1), c.value(2)};
  return with_numbers(a, [&](const double* x) {
    double y = std::trunc(x[0]);
    if (y < 0 || y >= 10000) return Value::error(ErrorCode::Num);
    if (y < 1900) y += 1900;
    if (std::fabs(x[1]) > 1e6 || std::fabs(x[2]) > 1e8) return Value::error(ErrorCode::Num);
    double s =
        serial_from_date(static_cast<std::int64_t>(y), static_cast<std::int64_t>(std::trunc(x[1])),
                         static_cast<std::int64_t>(std::trunc(x[2])));
    if (s < epoch(c.ev.ctx) || s > kMaxSerial) return Value::error(ErrorCode::Num);
    return date_result(c.ev.ctx, s);
  });
}

Value fn_time(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    double secs = std::trunc(x[0]) * 3600 + std::trunc(x[1]) * 60 + std::trunc(x[2]);
    if (secs < 0) return Value::error(ErrorCode::Num);
    return number_value(std::fmod(secs, 86400) / 86400);
  });
}

Operand fn_datevalue(Call& c, bool time) {
  Value v = c.value(0);
  if (v.is_error()) return v;
  if (!v.is_text()) return Operand::error(ErrorCode::Value);
  auto d = parse_date_time(v.text(), current_year(c.ev.ctx));
  if (!d) return Operand::error(ErrorCode::Value);
  if (time) return number_value(*d - std::floor(*d));
  return date_result(c.ev.ctx, std::floor(*d));
}

// 0 = Sunday ... 6 = Saturday.
// Serial 1 (1900-01-01) counts as a Sunday, as the fictitious leap day makes it.
int day_of_week(double serial) {
  return static_cast<int>((static_cast<std::int64_t>(serial) + 6) % 7);
}

// The first day of the week for WEEKDAY/WEEKNUM return types: 0 = Sunday.
std::optional<int> week_start(int type, bool weeknum) {
  if (type == 1 || type == 17) return 0;
  if (type == 2 || type == 11) return 1;
  if (!weeknum && type == 3) return 1;
  if (type >= 12 && type <= 16) return type - 10;
  return std::nullopt;
}

Operand fn_weekday(Call& c) {
  auto d = day_arg(c, 0);
  if (!d) return Operand::error(*d.error);
  auto t = number_of(c, 1, 1);
  if (!t) return Operand::error(*t.error);
  int type = static_cast<int>(std::trunc(t.value));
  auto start = week_start(type, false);
  if (!start) return Operand::error(ErrorCode::Num);
  int dow = day_of_week(d.value);
  int n = (dow - *start + 7) % 7;
  return Value(static_cast<double>(type == 3 ? n : n + 1));
}

double iso_week(double serial) {
  int dow = (day_of_week(serial) + 6) % 7;  // 0 = Monday
  double thursday = serial - dow + 3;
  CivilDate cd = date_from_serial(static_cast<std::int64_t>(thursday));
  double jan1 = serial_from_date(cd.year, 1, 1);
  return std::floor((thursday - jan1) / 7) + 1;
}

Operand fn_weeknum(Call& c) {
  auto d = day_arg(c, 0);
  if (!d) return Operand::error(*d.error);
  auto t = number_of(c, 1, 1);
  if (!t) return Operand::error(*t.error);
  int type = static_cast<int>(std::trunc(t.value));
  if (type == 21) return Value(iso_week(d.value));
  auto start = week_start(type, true);
  if (!start) return Operand::error(ErrorCode::Num);
  CivilDate cd = date_from_serial(static_cast<std::int64_t>(d.value));
  double jan1 = serial_from_date(cd.year, 1, 1);
  int offset = (day_of_week(jan1) - *start + 7) % 7;
  return Value(std::floor((d.value - jan1 + offset) / 7) + 1);
}

// EDATE and EOMONTH: `months` later, on the same day (at most the month's last) or
// on the last day of that month.
Operand add_months(Call& c, bool end_of_month) {
  auto d = day_arg(c, 0);
  if (!d) return Operand::error(*d.error);
  auto m = to_number(c.value(1));
  if (!m) return Operand::error(*m.error);
  if (std::fabs(m.value) > 120000) return Operand::error(ErrorCode::Num);
  CivilDate cd = date_from_serial(static_cast<std::int64_t>(d.value));
  std::int64_t total =
      std::int64_t{cd.year} * 12 + (cd.month - 1) + static_cast<std::int64_t>(std::trunc(m.value));
  std::int64_t y = total / 12;
  int mo = static_cast<int>(total % 12) + 1;
  if (y < 1900 || y > 9999) return Operand::error(ErrorCode::Num);
  int last = days_in_month(y, mo);
  int day = end_of_month ? last : std::min(cd.day, last);
  return date_result(c.ev.ctx, serial_from_date(y, mo, day));
}

Operand fn_datedif(Call& c) {
  auto a = day_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  auto b = day_arg(c, 1);
  if (!b) return Operand::error(*b.error);
  auto unit_t = to_text(c.value(2));
  if (!unit_t) return Operand::error(*unit_t.error);
  std::string unit;
  for (char ch : unit_t.value)
    unit += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (a.value > b.value) return Operand::error(ErrorCode::Num);
  CivilDate x = date_from_serial(static_cast<std::int64_t>(a.value));
  CivilDate y = date_from_serial(static_cast<std::int64_t>(b.value));
  int months = (y.year - x.year) * 12 + (y.month - x.month) - (y.day < x.day ? 1 : 0);
  if (unit == "D") return Value(b.value - a.value);
  if (unit == "M") return Value(static_cast<double>(months));
  if (unit == "Y") return Value(static_cast<double>(months / 12));
  if (unit == "YM") return Value(static_cast<double>(months % 12));
  if (unit == "MD") {
    if (y.day >= x.day) return Value(static_cast<double>(y.day - x.day));
    int pm = y.month == 1 ? 12 : y.month - 1;
    int py = y.month == 1 ? y.year - 1 : y.year;
    return Value(static_cast<double>(days_in_month(py, pm) - x.day + y.day));
  }
  if (unit == "YD") {
    int yy = (y.month > x.month || (y.month == x.month && y.day >= x.day)) ? y.year : y.year - 1;
    int day = std::min(x.day, days_in_month(yy, x.month));
    return Value(b.value - serial_from_date(yy, x.month, day));
  }
  return Operand::error(ErrorCode::Num);
}

Operand fn_days(Call& c) {
  auto e = day_arg(c, 0);
  if (!e) return Operand::error(*e.error);
  auto s = day_arg(c, 1);
  if (!s) return Operand::error(*s.error);
  return Value(e.value - s.value);
}

// 30/360 day count: the US (NASD) rule, or the European one.
double days360(CivilDate a, CivilDate b, bool european) {
  int d1 = a.day, d2 = b.day;
  if (european) {
    d1 = std::min(d1, 30);
    d2 = std::min(d2, 30);
  } else {
    bool a_last_feb = a.month == 2 && a.day == days_in_month(a.year, 2);
    if (a.day == 31 || a_last_feb) d1 = 30;
    if (d2 == 31 && d1 >= 30) d2 = 30;
  }
  return (b.year - a.year) * 360.0 + (b.month - a.month) * 30.0 + (d2 - d1);
}

Operand fn_days360(Call& c) {
  auto a = day_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  auto b = day_arg(c, 1);
  if (!b) return Operand::error(*b.error);
  bool european = false;
  if (c.size() > 2 && !c.missing(2)) {
    auto m = to_bool(c.value(2));
    if (!m) return Operand::error(*m.error);
    european = m.value;
  }
  return Value(days360(date_from_serial(static_cast<std::int64_t>(a.value)),
                       date_from_serial(static_cast<std::int64_t>(b.value)), european));
}

// The holidays argument of NETWORKDAYS and WORKDAY as sorted day numbers.
Result<std::vector<double>> holidays(Call& c, std::size_t i) {
  std::vector<double> out;
  if (i >= c.size() || c.missing(i)) return out;
  auto a = array_arg(c, i);
  if (!a) return *a.error;
  std::optional<ErrorCode> error;
  a.value->for_each([&](const Value& v, std::int64_t) {
    if (error || v.is_empty()) return;
    auto d = date_value(c.ev.ctx, v);
    if (!d) {
      error = *d.error;
      return;
    }
    out.push_back(std::floor(d.value));
  });
  if (error) return *error;
  std::sort(out.begin(), out.end());
  return out;
}

bool workday(double serial, const std::vector<double>& off) {
  int dow = day_of_week(serial);
  return dow != 0 && dow != 6 && !std::binary_search(off.begin(), off.end(), serial);
}

Operand fn_networkdays(Call& c) {
  auto a = day_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  auto b = day_arg(c, 1);
  if (!b) return Operand::error(*b.error);
  auto off = holidays(c, 2);
  if (!off) return Operand::error(*off.error);
  off.value.erase(std::unique(off.value.begin(), off.value.end()), off.value.end());
  double lo = std::min(a.value, b.value), hi = std::max(a.value, b.value);
  // Whole weeks at once, then the days left over.
  double weeks = std::floor((hi - lo + 1) / 7);
  double n = weeks * 5;
  for (double d = lo + weeks * 7; d <= hi; ++d) n += workday(d, {}) ? 1 : 0;
  for (double h : off.value)
    if (h >= lo && h <= hi && workday(h, {})) n -= 1;
  off.value.erase(std::unique(off.value.begin(), off.value.end()), off.value.end());
  return Value(a.value <= b.value ? n : -n);
}

Operand fn_workday(Call& c) {
  auto a = day_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  auto n = to_number(c.value(1));
  if (!n) return Operand::error(*n.error);
  auto off = holidays(c, 2);
  if (!off) return Operand::error(*off.error);
  double left = std::trunc(n.value);
  if (std::fabs(left) > 1e6) return Operand::error(ErrorCode::Num);
  double step = left < 0 ? -1 : 1, d = a.value;
  while (left != 0) {
    d += step;
    if (workday(d, off.value)) left -= step;
  }
  if (d < epoch(c.ev.ctx) || d > kMaxSerial) return Operand::error(ErrorCode::Num);
  return date_result(c.ev.ctx, d);
}

// YEARFRAC's actual/actual basis: the days between over the average year length of
// the years spanned (365 or 366 within one year, by whether a 29 February falls in).
double actual_actual(double a, double b) {
  CivilDate x = date_from_serial(static_cast<std::int64_t>(a));
  CivilDate y = date_from_serial(static_cast<std::int64_t>(b));
  bool within_year =
      x.year == y.year ||
      (y.year == x.year + 1 && (y.month < x.month || (y.month == x.month && y.day <= x.day)));
  if (within_year) {
    double year_days = 365;
    if (x.year == y.year) {
      if (is_leap(x.year)) year_days = 366;
    } else {
      bool leap_day = (is_leap(x.year) && (x.month < 3)) ||
                      (is_leap(y.year) && (y.month > 2 || (y.month == 2 && y.day == 29)));
      if (leap_day) year_days = 366;
    }
    return (b - a) / year_days;
  }
  double total = serial_from_date(y.year + 1, 1, 1) - serial_from_date(x.year, 1, 1);
  return (b - a) / (total / (y.year - x.year + 1));
}

Operand fn_yearfrac(Call& c) {
  auto a = day_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  auto b = day_arg(c, 1);
  if (!b) return Operand::error(*b.error);
  auto basis_n = number_of(c, 2, 0);
  if (!basis_n) return Operand::error(*basis_n.error);
  int basis = static_cast<int>(std::trunc(basis_n.value));
  if (basis < 0 || basis > 4) return Operand::error(ErrorCode::Num);
  double s = std::min(a.value, b.value), e = std::max(a.value, b.value);
  CivilDate x = date_from_serial(static_cast<std::int64_t>(s));
  CivilDate y = date_from_serial(static_cast<std::int64_t>(e));
  switch (basis) {
    case 0: {
      // 30/360 US, with the last day of February as the 30th when both are.
      int d1 = x.day, d2 = y.day;
      bool x_feb = x.month == 2 && x.day == days_in_month(x.year, 2);
      bool y_feb = y.month == 2 && y.day == days_in_month(y.year, 2);
      if (x_feb && y_feb) d2 = 30;
      if (x_feb) d1 = 30;
      if (d2 == 31 && d1 >= 30) d2 = 30;
      if (d1 == 31) d1 = 30;
      return Value(((y.year - x.year) * 360.0 + (y.month - x.month) * 30.0 + (d2 - d1)) / 360);
    }
    case 1:
      return Value(actual_actual(s, e));
    case 2:
      return Value((e - s) / 360);
    case 3:
      return Value((e - s) / 365);
    default:
      return Value(days360(x, y, true) / 360);
  }
}

}  // namespace

void add_datetime_functions(std::vector<FunctionDef>& out) {
  out.push_back(
      {"TODAY", 0, 0,
       [](Call& c) -> Operand { return date_result(c.ev.ctx, std::floor(c.ev.ctx.now())); },
       nullptr, false, true});
  out.push_back({"NOW", 0, 0,
                 [](Call& c) -> Operand { return date_result(c.ev.ctx, c.ev.ctx.now()); }, nullptr,
                 false, true});
  out.push_back({"DATE", 3, 3, fn_date});
  out.push_back({"TIME", 3, 3, nullptr, fn_time});
  out.push_back({"DATEVALUE", 1, 1, [](Call& c) { return fn_datevalue(c, false); }});
  out.push_back({"TIMEVALUE", 1, 1, [](Call& c) { return fn_datevalue(c, true); }});
  out.push_back({"YEAR", 1, 1, [](Call& c) { return date_part(c, 0); }});
  out.push_back({"MONTH", 1, 1, [](Call& c) { return date_part(c, 1); }});
  out.push_back({"DAY", 1, 1, [](Call& c) { return date_part(c, 2); }});
  out.push_back({"HOUR", 1, 1, [](Call& c) { return date_part(c, 3); }});
  out.push_back({"MINUTE", 1, 1, [](Call& c) { return date_part(c, 4); }});
  out.push_back({"SECOND", 1, 1, [](Call& c) { return date_part(c, 5); }});
  out.push_back({"WEEKDAY", 1, 2, fn_weekday});
  out.push_back({"WEEKNUM", 1, 2, fn_weeknum});
  out.push_back({"ISOWEEKNUM", 1, 1, [](Call& c) -> Operand {
                   auto d = day_arg(c, 0);
                   if (!d) return Operand::error(*d.error);
                   return Value(iso_week(d.value));
                 }});
  out.push_back({"EDATE", 2, 2, [](Call& c) { return add_months(c, false); }});
  out.push_back({"EOMONTH", 2, 2, [](Call& c) { return add_months(c, true); }});
  out.push_back({"DATEDIF", 3, 3, fn_datedif});
  out.push_back({"DAYS", 2, 2, fn_days});
  out.push_back({"DAYS360", 2, 3, fn_days360});
  out.push_back({"NETWORKDAYS", 2, 3, fn_networkdays});
  out.push_back({"WORKDAY", 2, 3, fn_workday});
  out.push_back({"YEARFRAC", 2, 3, fn_yearfrac});
}

}  // namespace engine::formula
