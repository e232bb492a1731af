#pragma once
// Deflating one zip entry in pieces on several threads at once. Each piece is a deflate
// stream of its own that ends on a byte boundary without closing (a sync flush), and the
// last one closes: laid end to end they are one valid deflate stream, the same bytes
// however the threads were timed. A large sheet then costs a fraction of its serial
// compression time; an entry of one piece is deflated on the calling thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <string>

namespace fileio {

class PieceDeflater {
 public:
  // The zlib parameters of the entry (raw deflate: negative window bits).
  PieceDeflater(int level, int window_bits, int mem_level, int strategy);
  ~PieceDeflater();
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;

  // Takes `n` more bytes of the entry; compressed bytes ready in order go to `out`,
  // which returns false when it could not write them. False when `out` failed.
  using Sink = std::function<bool(const std::string&)>;
  bool add(const char* data, std::size_t n, const Sink& out);
  // Deflates what is left and hands everything still owed to `out`.
  bool finish(const Sink& out);

  std::uint32_t crc() const { return crc_; }
  std::uint64_t size() const { return size_; }

  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

 private:
  bool hand_over(std::size_t keep, const Sink& out);

  int level_, window_bits_, mem_level_, strategy_;
  std::string pending_;                          // bytes not yet in a piece
  std::deque<std::future<std::string>> pieces_;  // being deflated, in entry order
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
};

// One piece deflated with those parameters; `last` closes the stream. Throws
// std::runtime_error when zlib fails.
std::string deflate_piece(const std::string& in, int level, int window_bits, int mem_level,
                          int strategy, bool last);

}  // namespace fileio
