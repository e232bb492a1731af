// Deflating an entry in pieces: laid end to end they inflate to exactly what was given.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "fileio/piece_deflate.hpp"

namespace {

using fileio::PieceDeflater;

std::string inflate_raw(const std::string& in) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  std::string out(4096, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int r = Z_OK;
  while (r == Z_OK) {
    if (z.total_out == out.size()) out.resize(out.size() * 2);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    r = inflate(&z, Z_NO_FLUSH);
  }
  EXPECT_EQ(r, Z_STREAM_END) << "the stream ends once, after the last piece";
  EXPECT_EQ(z.avail_in, 0u) << "nothing after the end";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Sheet-like text that compresses but does not repeat exactly.
std::string sample(std::size_t n) {
  std::string s;
  s.reserve(n + 64);
  for (std::size_t i = 0; s.size() < n; ++i)
    s += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919 % 1000) + "</v></c>";
  s.resize(n);
  return s;
}

TEST(PieceDeflate, PiecesInflateToTheEntryAtEverySizeAndFeed) {
  constexpr std::size_t kPiece = PieceDeflater::kPieceBytes;
  // Around the piece size, where a piece is cut or held back, and well past it.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kPiece - 1, kPiece, kPiece + 1,
                           2 * kPiece, 9 * kPiece + 12345}) {
    for (std::size_t feed : {std::size_t{16384}, std::size_t{999'983}}) {
      const std::string entry = sample(size);
      PieceDeflater d(3, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      std::string out;
      auto sink = [&](const std::string& bytes) {
        out += bytes;
        return true;
      };
      for (std::size_t at = 0; at < entry.size(); at += feed)
        ASSERT_TRUE(d.add(entry.data() + at, std::min(feed, entry.size() - at), sink));
      ASSERT_TRUE(d.finish(sink));
      EXPECT_EQ(inflate_raw(out), entry) << size << " bytes fed " << feed << " at a time";
      EXPECT_EQ(d.size(), size);
      EXPECT_EQ(d.crc(), crc32_z(0, reinterpret_cast<const Bytef*>(entry.data()), entry.size()));
    }
  }
}

TEST(PieceDeflate, AFailingSinkStopsTheEntry) {
  PieceDeflater d(3, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  const std::string entry = sample(12 * PieceDeflater::kPieceBytes);
  int calls = 0;
  auto refuse = [&](const std::string&) {
    ++calls;
    return false;
  };
  bool ok = true;
  for (std::size_t at = 0; ok && at < entry.size(); at += 16384)
    ok = d.add(entry.data() + at, 16384, refuse);
  EXPECT_FALSE(ok) << "a write that failed is reported, not passed over";
  EXPECT_EQ(calls, 1);
}

}  // namespace
