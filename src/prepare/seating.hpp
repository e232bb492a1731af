#pragma once
// The random seating order of an exam: every examinee seated once, neighbours from
// different classes wherever the classes allow it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace prepare {

struct Seating {
  std::vector<std::size_t> order;     // examinee indexes, first seat first
  std::int64_t same_class_pairs = 0;  // neighbours of one class left in the order
};

// Seats the examinees whose classes are `classes` (one key per examinee; "" is the
// class of examinees without one, a class like any other). `random` gives uniform
// numbers in [0, 1).
//
// The draw: with `remain` - 1 examinees waiting, p = random() * remain rounded half
// to even; p <= 1 is drawn again, otherwise the waiting examinee p - 1 (counted from 1)
// is seated unless his class is that of the examinee seated last; 50 such refusals
// in a row end the draw. The examinees still waiting then go, in list order, to the
// first place between two neighbours of other classes (an end of the order has no
// neighbour there); those who find none then go, also in list order, to such a place
// if one has opened meanwhile, else where they make the shortest run of their class
// (adding a single same-class pair, so that forced pairs are spread). Last, while the order
// holds more same-class pairs than the classes force, an examinee is moved into a
// pair wherever that lowers the count.
Seating seat_examinees(const std::vector<std::string>& classes,
                       const std::function<double()>& random);

// Neighbours of one class in `order`.
std::int64_t count_same_class_pairs(const std::vector<std::string>& classes,
                                    const std::vector<std::size_t>& order);

// The fewest same-class neighbour pairs any order of these examinees can have: 0
// unless one class holds more than half of them.
std::int64_t fewest_same_class_pairs(const std::vector<std::string>& classes);

}  // namespace prepare
