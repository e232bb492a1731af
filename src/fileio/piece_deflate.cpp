#include "fileio/piece_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace fileio {

namespace {

// Pieces deflated at once: enough to keep a few cores busy on one large sheet without
// holding much of it in memory. The limit holds for all entries of the process together
// (report files are written several at once); a piece over it is deflated on the
// writing thread itself.
std::size_t pieces_in_flight() {
  static const std::size_t n = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  return n;
}

std::counting_semaphore<>& piece_budget() {
  static std::counting_semaphore<> budget(static_cast<std::ptrdiff_t>(pieces_in_flight()));
  return budget;
}

}  // namespace

std::string deflate_piece(const std::string& in, int level, int window_bits, int mem_level,
                          int strategy, bool last) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, window_bits, mem_level, strategy) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out;
  // Room for the worst case and the flush marker; grown should zlib still want more.
  out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    const int r = deflate(&z, flush);
    const bool done = last ? r == Z_STREAM_END : (r == Z_OK && z.avail_in == 0 && z.avail_out > 0);
    if (done) break;
    if (r != Z_OK && r != Z_BUF_ERROR) {
      deflateEnd(&z);
      throw std::runtime_error("deflate");
    }
    out.resize(out.size() * 2);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

PieceDeflater::PieceDeflater(int level, int window_bits, int mem_level, int strategy)
    : level_(level), window_bits_(window_bits), mem_level_(mem_level), strategy_(strategy) {}

PieceDeflater::~PieceDeflater() {
  for (auto& piece : pieces_) {
    piece.wait();
    piece_budget().release();
  }
}

bool PieceDeflater::hand_over(std::size_t keep, const Sink& out) {
  while (pieces_.size() > keep) {
    std::future<std::string> piece = std::move(pieces_.front());
    pieces_.pop_front();
    std::string done;
    try {
      done = piece.get();
    } catch (...) {
      piece_budget().release();
      throw;
    }
    piece_budget().release();
    if (!done.empty() && !out(done)) return false;
  }
  return true;
}

bool PieceDeflater::add(const char* data, std::size_t n, const Sink& out) {
  crc_ = static_cast<std::uint32_t>(
      crc32_z(crc_, reinterpret_cast<const Bytef*>(data), static_cast<z_size_t>(n)));
  size_ += n;
  pending_.append(data, n);
  while (pending_.size() >= kPieceBytes) {
    // Strictly more than a piece stays pending, so the last piece is never empty
    // unless the entry is.
    if (pending_.size() == kPieceBytes) break;
    std::string piece = pending_.substr(0, kPieceBytes);
    pending_.erase(0, kPieceBytes);
    if (piece_budget().try_acquire()) {
      try {
        pieces_.push_back(std::async(std::launch::async, [this, piece = std::move(piece)] {
          return deflate_piece(piece, level_, window_bits_, mem_level_, strategy_, false);
        }));
      } catch (...) {
        piece_budget().release();
        throw;
      }
    } else {
      // Every piece in flight comes first.
      if (!hand_over(0, out)) return false;
      if (!out(deflate_piece(piece, level_, window_bits_, mem_level_, strategy_, false)))
        return false;
    }
    if (!hand_over(pieces_in_flight(), out)) return false;
  }
  return true;
}

bool PieceDeflater::finish(const Sink& out) {
  if (!hand_over(0, out)) return false;
  const std::string tail =
      deflate_piece(pending_, level_, window_bits_, mem_level_, strategy_, true);
  pending_.clear();
  return out(tail);
}

}  // namespace fileio
