#pragma once
// Rounding to decimal digits and cancellation of sums, on numbers as a spreadsheet
// shows them (15 significant digits) rather than on their exact binary value.

namespace engine::formula {

enum class RoundMode { HalfAway, Up, Down };

// Rounds x to `digits` decimals (negative: left of the point) after taking it to 15
// significant digits, so 47.849999999999994 (the mean of 42.8 and 52.9) rounds to
// 47.9 and 0.30000000000000004 rounds up to 0.3.
double round_to_digits(double x, double digits, RoundMode mode);

// x as a cell shows it, to 15 significant digits (210.60000000000002 is 210.6).
double shown_value(double x);

// x + y, or 0 where the two cancel within the last bits of their precision
// (42.8 + 52.9 - 95.7 is 0, not -1.4e-14).
double add_cancelling(double x, double y);

}  // namespace engine::formula
