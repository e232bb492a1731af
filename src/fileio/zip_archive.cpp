#include "fileio/zip_archive.hpp"

#include "engine/address.hpp"
#include "fileio/safe_save.hpp"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fileio {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// Entry names that would escape a folder when unpacked are refused outright:
// they only appear in crafted files.
bool unsafe_name(std::string_view name) {
  if (name.empty()) return true;
  if (name.front() == '/' || name.front() == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::open_file(const std::string& path, ReadLimits limits) {
  std::unique_ptr<ZipReader> r(new ZipReader());
  r->limits_ = limits;
  int err = 0;
  r->archive_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!r->archive_) fail("不是 zip 压缩文件或压缩包已损坏");
  r->index_entries();
  return r;
}

std::unique_ptr<ZipReader> ZipReader::open_buffer(std::string data, ReadLimits limits) {
  std::unique_ptr<ZipReader> r(new ZipReader());
  r->limits_ = limits;
  r->buffer_ = std::move(data);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(r->buffer_.data(), r->buffer_.size(), 0, &error);
  if (!src) {
    zip_error_fini(&error);
    fail("无法读取数据");
  }
  r->archive_ = zip_open_from_source(src, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!r->archive_) {
    zip_source_free(src);
    fail("不是 zip 压缩文件或压缩包已损坏");
  }
  r->index_entries();
  return r;
}

void ZipReader::index_entries() {
  zip_int64_t n = zip_get_num_entries(archive_, 0);
  if (n <= 0) fail("压缩包是空的");
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) fail("压缩包目录已损坏");
    std::string_view nv(name);
    if (unsafe_name(nv)) fail("压缩包中有不安全的条目名称“" + engine::quote_input(nv) + "”");
    if (nv.back() == '/') continue;
    // Programs disagree on which of two parts of one name is the real one (the first,
    // the last): such a package means different things to different readers.
    if (!index_.emplace(lower(nv), static_cast<std::uint64_t>(i)).second)
      fail("压缩包中有两个同名的部件“" + engine::quote_input(nv) +
           "”，不同的程序会读出不同的内容，无法确定哪一个是真的");
  }
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

bool ZipReader::has(std::string_view name) const {
  return index_.count(lower(name)) != 0;
}

std::vector<std::string> ZipReader::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, i] : index_) {
    const char* n = zip_get_name(archive_, i, ZIP_FL_ENC_RAW);
    out.emplace_back(n ? n : name);
  }
  return out;
}

std::uint64_t ZipReader::stated_size(std::string_view name) const {
  auto it = index_.find(lower(name));
  if (it == index_.end()) return 0;
  std::lock_guard lock(mutex_);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  return st.size;
}

void ZipReader::stream(std::string_view name, const std::function<void(std::string_view)>& sink) {
  auto it = index_.find(lower(name));
  if (it == index_.end()) fail("缺少部件 " + std::string(name));
  std::unique_lock lock(mutex_);
  zip_file_t* f = zip_fopen_index(archive_, it->second, 0);
  if (!f) fail("无法解压部件 " + std::string(name));
  struct Closer {
    zip_file_t* f;
    std::unique_lock<std::mutex>& lock;
    ~Closer() {
      if (!lock.owns_lock()) lock.lock();
      zip_fclose(f);
    }
  } closer{f, lock};
  std::string buf(kStreamChunk, '\0');
  std::uint64_t part = 0;
  for (;;) {
    if (!lock.owns_lock()) lock.lock();
    zip_int64_t n = zip_fread(f, buf.data(), buf.size());
    if (n < 0) fail("部件 " + std::string(name) + " 已损坏，无法解压");
    if (n == 0) break;
    part += static_cast<std::uint64_t>(n);
    count_inflated(name, part, static_cast<std::uint64_t>(n));
    lock.unlock();
    sink(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
}

void ZipReader::count_inflated(std::string_view name, std::uint64_t part, std::uint64_t added) {
  total_read_ += added;
  if (part > limits_.max_part_bytes) {
    fail("部件 " + std::string(name) + " 解压后超过 " +
         std::to_string(limits_.max_part_bytes >> 20) + " MiB");
  }
  if (total_read_ > limits_.max_total_bytes) {
    fail("解压后的总大小超过 " + std::to_string(limits_.max_total_bytes >> 20) + " MiB");
  }
}

std::string ZipReader::read(std::string_view name) {
  auto it = index_.find(lower(name));
  if (it == index_.end()) fail("缺少部件 " + std::string(name));
  // A deflated part is copied out as it is stored and inflated in one go outside the
  // lock (several threads read parts at once); anything else streams through libzip.
  std::string packed;
  zip_stat_t st;
  {
    std::lock_guard lock(mutex_);
    zip_stat_init(&st);
    const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                              ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (zip_stat_index(archive_, it->second, 0, &st) == 0 && (st.valid & need) == need &&
        st.comp_method == ZIP_CM_DEFLATE && st.encryption_method == ZIP_EM_NONE &&
        st.comp_size < limits_.max_part_bytes) {
      count_inflated(name, st.size, st.size);
      zip_file_t* f = zip_fopen_index(archive_, it->second, ZIP_FL_COMPRESSED);
      if (!f) fail("无法解压部件 " + std::string(name));
      packed.resize(st.comp_size);
      const zip_int64_t n = zip_fread(f, packed.data(), packed.size());
      zip_fclose(f);
      if (n != static_cast<zip_int64_t>(packed.size()))
        fail("部件 " + std::string(name) + " 已损坏，无法解压");
    } else {
      st.comp_method = ZIP_CM_STORE;  // not inflated here
    }
  }
  std::string out;
  if (st.comp_method != ZIP_CM_DEFLATE) {
    stream(name, [&](std::string_view chunk) { out.append(chunk); });
    return out;
  }
  out.resize(st.size);
  struct Inflater {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Inflater() { libdeflate_free_decompressor(d); }
  } inflater;
  if (!inflater.d) throw std::bad_alloc();
  if (libdeflate_deflate_decompress(inflater.d, packed.data(), packed.size(), out.data(),
                                    out.size(), nullptr) != LIBDEFLATE_SUCCESS ||
      libdeflate_crc32(0, out.data(), out.size()) != st.crc)
    fail("部件 " + std::string(name) + " 已损坏，无法解压");
  return out;
}

// --- writer --------------------------------------------------------------------

namespace {

// libzip's reason in users' words: the system's error where there is one.
std::string zip_reason(zip_error_t* e) {
  int sys = zip_error_code_system(e);
  if (zip_error_system_type(e) == ZIP_ET_SYS && sys != 0) return save_reason(sys);
  switch (zip_error_code_zip(e)) {
    case ZIP_ER_MEMORY:
      return "内存不足";
    case ZIP_ER_NOENT:
      return "文件不存在";
    case ZIP_ER_EXISTS:
      return "文件已存在";
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
      return "不是 zip 压缩文件或压缩包已损坏";
    default:
      return "压缩包写入失败（错误码 " + std::to_string(zip_error_code_zip(e)) + "）";
  }
}

}  // namespace

ZipWriter::ZipWriter(const std::string& path, bool create) {
  if (!create) {
    open_in_memory(path);
    return;
  }
  int err = 0;
  archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!archive_) {
    zip_error_t e;
    zip_error_init_with_code(&e, err);
    if (zip_error_system_type(&e) == ZIP_ET_SYS) zip_error_set(&e, err, errno);
    std::string why = zip_reason(&e);
    zip_error_fini(&e);
    throw std::runtime_error(why);
  }
}

void ZipWriter::open_in_memory(const std::string& path) {
  path_ = path;
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(save_reason(errno));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(save_reason(EIO));
  }
  // libzip owns the bytes (and may reuse their memory as it writes the amended archive).
  void* data = std::malloc(std::max<std::size_t>(bytes.size(), 1));
  if (!data) throw std::bad_alloc();
  std::memcpy(data, bytes.data(), bytes.size());
  zip_error_t e;
  zip_error_init(&e);
  source_ = zip_source_buffer_create(data, bytes.size(), 1, &e);
  if (!source_) std::free(data);
  if (source_) {
    zip_source_keep(source_);  // still read once the archive is closed
    archive_ = zip_open_from_source(source_, 0, &e);
  }
  if (!archive_) {
    std::string why = zip_reason(&e);
    zip_error_fini(&e);
    if (source_) {
      zip_source_free(source_);  // the reference the archive would have taken
      zip_source_free(source_);
    }
    source_ = nullptr;
    throw std::runtime_error(why);
  }
  zip_error_fini(&e);
}

// The amended archive, from the memory it was written to, back into its file.
void ZipWriter::write_back() {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(source_, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
      zip_source_open(source_) != 0)
    throw std::runtime_error(zip_reason(zip_source_error(source_)));
  std::string data(static_cast<std::size_t>(st.size), '\0');
  zip_int64_t n = zip_source_read(source_, data.data(), data.size());
  zip_source_close(source_);
  if (n != static_cast<zip_int64_t>(data.size()))
    throw std::runtime_error(zip_reason(zip_source_error(source_)));
  std::FILE* f = std::fopen(path_.c_str(), "wb");
  if (!f) throw std::runtime_error(save_reason(errno));
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  const int err = errno;
  if (std::fclose(f) != 0 || !written) throw std::runtime_error(save_reason(written ? errno : err));
}

ZipWriter::~ZipWriter() {
  if (archive_) zip_discard(archive_);
  if (source_) zip_source_free(source_);
}

bool ZipWriter::has(const std::string& name) const {
  return zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

std::string ZipWriter::read(const std::string& name) const {
  // An entry put in this session reads as put (the archive reads only what it had).
  for (std::size_t i = put_names_.size(); i-- > 0;)
    if (put_names_[i] == name) return *keep_[i];
  zip_file_t* f = zip_fopen(archive_, name.c_str(), 0);
  if (!f) throw std::runtime_error("缺少部件 " + name);
  std::string out, buf(kStreamChunk, '\0');
  for (;;) {
    zip_int64_t n = zip_fread(f, buf.data(), buf.size());
    if (n < 0) {
      zip_fclose(f);
      throw std::runtime_error("部件 " + name + " 已损坏");
    }
    if (n == 0) break;
    out.append(buf.data(), static_cast<std::size_t>(n));
  }
  zip_fclose(f);
  return out;
}

void ZipWriter::put(const std::string& name, std::string data) {
  put_names_.push_back(name);
  keep_.push_back(std::make_unique<std::string>(std::move(data)));
  const std::string& d = *keep_.back();
  zip_source_t* src = zip_source_buffer(archive_, d.data(), d.size(), 0);
  if (!src) throw std::runtime_error(zip_reason(zip_get_error(archive_)));
  // An entry replaced in place is compressed several times slower than a new one
  // (and regardless of the level asked for), so the old entry goes and a new one comes.
  if (zip_int64_t old = zip_name_locate(archive_, name.c_str(), 0);
      old >= 0 && zip_delete(archive_, static_cast<zip_uint64_t>(old)) != 0) {
    zip_source_free(src);
    throw std::runtime_error(zip_reason(zip_get_error(archive_)));
  }
  zip_int64_t idx = zip_file_add(archive_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    throw std::runtime_error(zip_reason(zip_get_error(archive_)));
  }
  // Level 5 packs a large sheet within about 1% of level 6 in half the time.
  zip_set_file_compression(archive_, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 5);
}

void ZipWriter::close() {
  if (zip_close(archive_) != 0) {
    std::string why = zip_reason(zip_get_error(archive_));
    zip_discard(archive_);
    archive_ = nullptr;
    throw std::runtime_error(why);
  }
  archive_ = nullptr;
  keep_.clear();
  if (source_ && !put_names_.empty()) write_back();
}

}  // namespace fileio
