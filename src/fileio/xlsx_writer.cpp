// Writing a workbook with libxlsxwriter, then amending the package for what its
// API cannot say (see xlsx_patch.hpp).

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/number_format.hpp"
#include "engine/sheet.hpp"
#include "fileio/carried_controls.hpp"
#include "fileio/carried_drawing_writer.hpp"
#include "fileio/carried_extensions.hpp"
#include "fileio/carried_pivots.hpp"
#include "fileio/carried_sheet_elements.hpp"
#include "fileio/carried_slicers.hpp"
#include "fileio/carried_threads.hpp"
#include "fileio/carried_workbook_parts.hpp"
#include "fileio/chart_sheets_writer.hpp"
#include "fileio/fileio.hpp"
#include "fileio/future_functions.hpp"
#include "fileio/package_check.hpp"
#include "fileio/piece_deflate.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_buttons_writer.hpp"
#include "fileio/xlsx_chart_writer.hpp"
#include "fileio/xlsx_comments_writer.hpp"
#include "fileio/xlsx_drawing_reader.hpp"
#include "fileio/xlsx_ext_writer.hpp"
#include "fileio/xlsx_links_writer.hpp"
#include "fileio/xlsx_names.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xlsx_print_writer.hpp"
#include "fileio/xlsx_rules_writer.hpp"
#include "fileio/xlsx_scenarios.hpp"
#include "fileio/xlsx_table_writer.hpp"
#include "fileio/xlsx_view_writer.hpp"
#include "fileio/xml_escape.hpp"
#include "fileio/zip_archive.hpp"

// libxlsxwriter assembles every part of a package in a working file of its own before
// zipping it, a dozen per workbook; as named files in a folder they cost more than the
// rest of a small report's save. This definition takes the place of the library's (it
// calls it through the dynamic linker), so they are files in memory instead: nothing
// reaches a disk, and nothing is left behind when the process is killed. Where memory
// files are not available, an unnamed file of the system's temporary folder does.
extern "C" FILE* lxw_tmpfile(char* /*tmpdir*/) {
  int fd = ::memfd_create("scorvane-xlsx", MFD_CLOEXEC);
  if (fd < 0) return std::tmpfile();
  FILE* f = ::fdopen(fd, "w+b");
  if (!f) ::close(fd);
  return f;
}

// libxlsxwriter compresses every part at zlib's default level, which makes deflating
// the sheets most of a large report's save. Level 3 takes about 40% of that time for a
// file about a sixth larger, and a large part is deflated in pieces on several threads
// (PieceDeflater). These definitions take the place of minizip's (the library calls
// them through the dynamic linker): an entry is opened raw, its bytes are deflated here,
// and it is closed with the size and checksum of what was given.
namespace {

template <class F>
F next_definition(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

constexpr int kZipOk = 0;
constexpr int kZipInternalError = -104;  // the package is then reported unwritable

// The entry each zip file being written on this thread has open; a file is written by
// one thread from start to end.
thread_local std::unordered_map<void*, std::unique_ptr<fileio::PieceDeflater>> open_entries;

using WriteInZip = int (*)(void*, const void*, unsigned);
WriteInZip real_write() {
  static const auto real = next_definition<WriteInZip>("zipWriteInFileInZip");
  return real;
}

}  // namespace

extern "C" int zipOpenNewFileInZip4_64(
    void* file, const char* filename, const void* zipfi, const void* extrafield_local,
    unsigned size_extrafield_local, const void* extrafield_global, unsigned size_extrafield_global,
    const char* comment, int method, int level, int raw, int window_bits, int mem_level,
    int strategy, const char* password, unsigned long crc_for_crypting,
    unsigned long version_made_by, unsigned long flag_base, int zip64) {
  using Open = int (*)(void*, const char*, const void*, const void*, unsigned, const void*,
                       unsigned, const char*, int, int, int, int, int, int, const char*,
                       unsigned long, unsigned long, unsigned long, int);
  static const auto real = next_definition<Open>("zipOpenNewFileInZip4_64");
  if (!real || !real_write()) return kZipInternalError;
  constexpr int kSaveLevel = 3;
  if (level == -1 || level > kSaveLevel) level = kSaveLevel;  // -1: Z_DEFAULT_COMPRESSION
  // Only plain deflated entries are deflated here; anything else passes through.
  const bool ours = method == Z_DEFLATED && raw == 0 && password == nullptr;
  const int r =
      real(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
           size_extrafield_global, comment, method, level, ours ? 1 : raw, window_bits, mem_level,
           strategy, password, crc_for_crypting, version_made_by, flag_base, zip64);
  if (r != kZipOk || !ours) return r;
  try {
    open_entries[file] =
        std::make_unique<fileio::PieceDeflater>(level, window_bits, mem_level, strategy);
  } catch (...) {
    return kZipInternalError;
  }
  return r;
}

extern "C" int zipWriteInFileInZip(void* file, const void* buf, unsigned len) {
  auto it = open_entries.find(file);
  if (it == open_entries.end())
    return real_write() ? real_write()(file, buf, len) : kZipInternalError;
  int status = kZipOk;
  auto out = [&](const std::string& bytes) {
    status = real_write()(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    return status == kZipOk;
  };
  try {
    if (!it->second->add(static_cast<const char*>(buf), len, out)) return status;
  } catch (...) {
    return kZipInternalError;
  }
  return kZipOk;
}

extern "C" int zipCloseFileInZip(void* file) {
  using Close = int (*)(void*);
  using CloseRaw = int (*)(void*, std::uint64_t, unsigned long);
  static const auto real = next_definition<Close>("zipCloseFileInZip");
  static const auto real_raw = next_definition<CloseRaw>("zipCloseFileInZipRaw64");
  auto it = open_entries.find(file);
  if (it == open_entries.end()) return real ? real(file) : kZipInternalError;
  std::unique_ptr<fileio::PieceDeflater> entry = std::move(it->second);
  open_entries.erase(it);
  if (!real_raw) return kZipInternalError;
  int status = kZipOk;
  auto out = [&](const std::string& bytes) {
    status = real_write()(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    return status == kZipOk;
  };
  bool written = false;
  try {
    written = entry->finish(out);
  } catch (...) {
    status = kZipInternalError;
  }
  // Closed whatever happened, so minizip does not close it again half-written.
  const int closed = real_raw(file, entry->size(), entry->crc());
  if (!written) return status == kZipOk ? kZipInternalError : status;
  return closed;
}

namespace fileio {

namespace {

using engine::Style;
using engine::StyleId;

constexpr std::size_t kMaxCellText = kMaxCellChars;

lxw_color_t lxw_color(const engine::Color& c) {
  return c.rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : c.rgb;
}

std::uint8_t lxw_border(const engine::Border& b) {
  using engine::BorderWeight;
  using engine::LineStyle;
  bool heavy = b.weight == BorderWeight::Medium || b.weight == BorderWeight::Thick;
  switch (b.line) {
    case LineStyle::None:
      return LXW_BORDER_NONE;
    case LineStyle::Continuous:
      switch (b.weight) {
        case BorderWeight::Hairline:
          return LXW_BORDER_HAIR;
        case BorderWeight::Thin:
          return LXW_BORDER_THIN;
        case BorderWeight::Medium:
          return LXW_BORDER_MEDIUM;
        case BorderWeight::Thick:
          return LXW_BORDER_THICK;
      }
      return LXW_BORDER_THIN;
    case LineStyle::Dash:
      return heavy ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
    case LineStyle::Dot:
      return LXW_BORDER_DOTTED;
    case LineStyle::Double:
      return LXW_BORDER_DOUBLE;
    case LineStyle::DashDot:
      return heavy ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
    case LineStyle::DashDotDot:
      return heavy ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
    case LineStyle::SlantDashDot:
      return LXW_BORDER_SLANT_DASH_DOT;
  }
  return LXW_BORDER_NONE;
}

class FormatCache {
 public:
  explicit FormatCache(lxw_workbook* book) : book_(book) {}

  lxw_format* get(StyleId id) {
    auto it = cache_.find(id);
    if (it != cache_.end()) return it->second;
    lxw_format* f = make(engine::style_of(id));
    cache_.emplace(id, f);
    return f;
  }

 private:
  lxw_format* make(const Style& s) {
    lxw_format* f = workbook_add_format(book_);
    const engine::Font& font = s.font;
    format_set_font_name(f, ooxml_text(font.name, true).c_str());
    format_set_font_size(f, font.size);
    if (font.bold) format_set_bold(f);
    if (font.italic) format_set_italic(f);
    switch (font.underline) {
      case engine::Underline::None:
        break;
      case engine::Underline::Single:
        format_set_underline(f, LXW_UNDERLINE_SINGLE);
        break;
      case engine::Underline::Double:
        format_set_underline(f, LXW_UNDERLINE_DOUBLE);
        break;
      case engine::Underline::SingleAccounting:
        format_set_underline(f, LXW_UNDERLINE_SINGLE_ACCOUNTING);
        break;
      case engine::Underline::DoubleAccounting:
        format_set_underline(f, LXW_UNDERLINE_DOUBLE_ACCOUNTING);
        break;
    }
    if (font.strikethrough) format_set_font_strikeout(f);
    if (font.superscript) format_set_font_script(f, LXW_FONT_SUPERSCRIPT);
    if (font.subscript) format_set_font_script(f, LXW_FONT_SUBSCRIPT);
    if (font.outline) format_set_font_outline(f);
    if (font.shadow) format_set_font_shadow(f);
    if (!font.color.automatic) format_set_font_color(f, lxw_color(font.color));

    if (!engine::is_general_format(s.number_format))
      format_set_num_format(f, ooxml_text(s.number_format).c_str());

    const engine::Alignment& al = s.alignment;
    static const std::uint8_t kH[] = {
        LXW_ALIGN_NONE, LXW_ALIGN_LEFT,    LXW_ALIGN_CENTER,        LXW_ALIGN_RIGHT,
        LXW_ALIGN_FILL, LXW_ALIGN_JUSTIFY, LXW_ALIGN_CENTER_ACROSS, LXW_ALIGN_DISTRIBUTED};
    if (al.horizontal != engine::HAlign::General)
      format_set_align(f, kH[static_cast<int>(al.horizontal)]);
    switch (al.vertical) {
      case engine::VAlign::Top:
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        break;
      case engine::VAlign::Center:
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        break;
      case engine::VAlign::Justify:
        format_set_align(f, LXW_ALIGN_VERTICAL_JUSTIFY);
        break;
      case engine::VAlign::Distributed:
        format_set_align(f, LXW_ALIGN_VERTICAL_DISTRIBUTED);
        break;
      case engine::VAlign::Bottom:
        break;
    }
    if (al.wrap) format_set_text_wrap(f);
    if (al.shrink) format_set_shrink(f);
    if (al.indent) format_set_indent(f, al.indent);
    if (al.rotation == 255)
      format_set_rotation(f, 270);
    else if (al.rotation != 0)
      format_set_rotation(f, al.rotation);
    if (al.reading_order == engine::ReadingOrder::LeftToRight) format_set_reading_order(f, 1);
    if (al.reading_order == engine::ReadingOrder::RightToLeft) format_set_reading_order(f, 2);

    if (s.fill.solid) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      if (!s.fill.color.automatic) format_set_bg_color(f, lxw_color(s.fill.color));
    }

    const engine::Borders& b = s.borders;
    auto side = [&](const engine::Border& border, void (*set)(lxw_format*, uint8_t),
                    void (*set_color)(lxw_format*, lxw_color_t)) {
      if (border.line == engine::LineStyle::None) return;
      set(f, lxw_border(border));
      if (!border.color.automatic) set_color(f, lxw_color(border.color));
    };
    side(b.left, format_set_left, format_set_left_color);
    side(b.right, format_set_right, format_set_right_color);
    side(b.top, format_set_top, format_set_top_color);
    side(b.bottom, format_set_bottom, format_set_bottom_color);
    bool up = b.diagonal_up.line != engine::LineStyle::None;
    bool down = b.diagonal_down.line != engine::LineStyle::None;
    if (up || down) {
      const engine::Border& d = up ? b.diagonal_up : b.diagonal_down;
      format_set_diag_type(f, up && down ? LXW_DIAGONAL_BORDER_UP_DOWN
                              : up       ? LXW_DIAGONAL_BORDER_UP
                                         : LXW_DIAGONAL_BORDER_DOWN);
      format_set_diag_border(f, lxw_border(d));
      if (!d.color.automatic) format_set_diag_color(f, lxw_color(d.color));
    }
    if (!s.locked) format_set_unlocked(f);
    if (s.hidden) format_set_hidden(f);
    return f;
  }

  lxw_workbook* book_;
  std::unordered_map<StyleId, lxw_format*> cache_;
};

}  // namespace

// Functions newer than the file format's first edition are stored with a prefix;
// readers without it show #NAME?.
std::string add_future_prefixes(const std::string& formula) {
  static const std::unordered_set<std::string_view> kFuture = {"AGGREGATE",
                                                               "ACOT",
                                                               "ACOTH",
                                                               "ARABIC",
                                                               "BASE",
                                                               "BETA.DIST",
                                                               "BETA.INV",
                                                               "BINOM.DIST",
                                                               "BINOM.DIST.RANGE",
                                                               "BINOM.INV",
                                                               "BITAND",
                                                               "BITLSHIFT",
                                                               "BITOR",
                                                               "BITRSHIFT",
                                                               "BITXOR",
                                                               "BYCOL",
                                                               "BYROW",
                                                               "CEILING.MATH",
                                                               "CEILING.PRECISE",
                                                               "CHISQ.DIST",
                                                               "CHISQ.DIST.RT",
                                                               "CHISQ.INV",
                                                               "CHISQ.INV.RT",
                                                               "CHISQ.TEST",
                                                               "CHOOSECOLS",
                                                               "CHOOSEROWS",
                                                               "COMBINA",
                                                               "CONCAT",
                                                               "CONFIDENCE.NORM",
                                                               "CONFIDENCE.T",
                                                               "COT",
                                                               "COTH",
                                                               "COVARIANCE.P",
                                                               "COVARIANCE.S",
                                                               "CSC",
                                                               "CSCH",
                                                               "DAYS",
                                                               "DECIMAL",
                                                               "DROP",
                                                               "ERF.PRECISE",
                                                               "ERFC.PRECISE",
                                                               "EXPAND",
                                                               "EXPON.DIST",
                                                               "F.DIST",
                                                               "F.DIST.RT",
                                                               "F.INV",
                                                               "F.INV.RT",
                                                               "F.TEST",
                                                               "FILTER",
                                                               "FLOOR.MATH",
                                                               "FLOOR.PRECISE",
                                                               "FORECAST.LINEAR",
                                                               "FORMULATEXT",
                                                               "GAMMA",
                                                               "GAMMA.DIST",
                                                               "GAMMA.INV",
                                                               "GAMMALN.PRECISE",
                                                               "GAUSS",
                                                               "HSTACK",
                                                               "IFNA",
                                                               "IFS",
                                                               "IMAGE",
                                                               "ISFORMULA",
                                                               "ISOMITTED",
                                                               "ISOWEEKNUM",
                                                               "LAMBDA",
                                                               "LET",
                                                               "LOGNORM.DIST",
                                                               "LOGNORM.INV",
                                                               "MAKEARRAY",
                                                               "MAP",
                                                               "MAXIFS",
                                                               "MINIFS",
                                                               "MODE.MULT",
                                                               "MODE.SNGL",
                                                               "NEGBINOM.DIST",
                                                               "NETWORKDAYS.INTL",
                                                               "NORM.DIST",
                                                               "NORM.INV",
                                                               "NORM.S.DIST",
                                                               "NORM.S.INV",
                                                               "NUMBERVALUE",
                                                               "PDURATION",
                                                               "PERCENTILE.EXC",
                                                               "PERCENTILE.INC",
                                                               "PERCENTRANK.EXC",
                                                               "PERCENTRANK.INC",
                                                               "PERMUTATIONA",
                                                               "PHI",
                                                               "POISSON.DIST",
                                                               "QUARTILE.EXC",
                                                               "QUARTILE.INC",
                                                               "RANDARRAY",
                                                               "RANK.AVG",
                                                               "RANK.EQ",
                                                               "REDUCE",
                                                               "RRI",
                                                               "SCAN",
                                                               "SEC",
                                                               "SECH",
                                                               "SEQUENCE",
                                                               "SHEET",
                                                               "SHEETS",
                                                               "SKEW.P",
                                                               "SORT",
                                                               "SORTBY",
                                                               "STDEV.P",
                                                               "STDEV.S",
                                                               "SWITCH",
                                                               "T.DIST",
                                                               "T.DIST.2T",
                                                               "T.DIST.RT",
                                                               "T.INV",
                                                               "T.INV.2T",
                                                               "T.TEST",
                                                               "TAKE",
                                                               "TEXTAFTER",
                                                               "TEXTBEFORE",
                                                               "TEXTJOIN",
                                                               "TEXTSPLIT",
                                                               "TOCOL",
                                                               "TOROW",
                                                               "UNICHAR",
                                                               "UNICODE",
                                                               "UNIQUE",
                                                               "VALUETOTEXT",
                                                               "ARRAYTOTEXT",
                                                               "VAR.P",
                                                               "VAR.S",
                                                               "VSTACK",
                                                               "WEIBULL.DIST",
                                                               "WORKDAY.INTL",
                                                               "WRAPCOLS",
                                                               "WRAPROWS",
                                                               "XLOOKUP",
                                                               "XMATCH",
                                                               "XOR",
                                                               "Z.TEST"};
  std::string out;
  out.reserve(formula.size() + 16);
  bool in_string = false, in_quote = false;
  auto name_char = [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_';
  };
  for (std::size_t i = 0; i < formula.size(); ++i) {
    char ch = formula[i];
    if (ch == '"' && !in_quote) in_string = !in_string;
    if (ch == '\'' && !in_string) in_quote = !in_quote;
    if (!in_string && !in_quote && std::isalpha(static_cast<unsigned char>(ch)) &&
        (i == 0 || !name_char(formula[i - 1]))) {
      // A function name: the word up to its '('.
      std::size_t end = i;
      while (end < formula.size() && name_char(formula[end])) ++end;
      if (end < formula.size() && formula[end] == '(' && end - i <= 20) {
        char upper[21];
        for (std::size_t k = i; k < end; ++k)
          upper[k - i] = static_cast<char>(std::toupper(static_cast<unsigned char>(formula[k])));
        std::string_view name(upper, end - i);
        if (kFuture.count(name)) {
          // The two worksheet-only functions carry a second prefix.
          out += name == "FILTER" || name == "SORT" ? "_xlfn._xlws." : "_xlfn.";
        }
      }
    }
    out += ch;
  }
  return out;
}

namespace {

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

// The first `count` code points of s.
std::string_view first_code_points(std::string_view s, std::size_t count) {
  std::size_t cps = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (cps == count) break;
      ++cps;
    }
  }
  return s.substr(0, i);
}

// A formula's text result or a comment as the file stores it: escaped, and cut to the
// longest prefix whose stored form stays within the library's limit.
std::string fitted_text(std::string_view s) {
  std::string enc = ooxml_text(first_code_points(s, kMaxCellText));
  if (code_points(enc) <= kMaxCellText) return enc;
  std::size_t lo = 0, hi = std::min(code_points(s), kMaxCellText);
  while (lo < hi) {
    std::size_t mid = (lo + hi + 1) / 2;
    if (code_points(ooxml_text(first_code_points(s, mid))) <= kMaxCellText)
      lo = mid;
    else
      hi = mid - 1;
  }
  return ooxml_text(first_code_points(s, lo));
}

// libxlsxwriter's reasons in users' words.
std::string lxw_reason(lxw_error e) {
  switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return "内存不足";
    case LXW_ERROR_CREATING_XLSX_FILE:
      return "无法建立文件";
    case LXW_ERROR_CREATING_TMPFILE:
      return "无法建立临时文件";
    case LXW_ERROR_READING_TMPFILE:
      return "无法读取临时文件";
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
      return "文字超过 32767 个字符";
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
      return "工作表名称在文件中超过 31 个字符";
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
      return "位置超出工作表范围";
    default:
      return "写入 xlsx 文件时出错（错误码 " + std::to_string(static_cast<int>(e)) + "）";
  }
}

void check(lxw_error e, const std::string& what) {
  if (e != LXW_NO_ERROR) throw SaveError(what + "（" + lxw_reason(e) + "）");
}

std::string header_footer_text(const std::string& l, const std::string& c, const std::string& r) {
  std::string out;
  if (!l.empty()) out += "&L" + l;
  if (!c.empty()) out += "&C" + c;
  if (!r.empty()) out += "&R" + r;
  return out;
}

struct SheetPatch {
  std::string protection;                          // replacement <sheetProtection/>
  std::string header_footer;                       // replacement <headerFooter>
  std::string page_setup;                          // attributes added to <pageSetup>
  bool filter_mode = false;                        // the filter hides rows
  std::string selection;                           // replacement <selection/>
  std::string autofilter;                          // replacement <autoFilter/> with criteria
  std::string panes;                               // <sheetView> children with panes
  std::unordered_map<std::string, CellFix> cells;  // values the library writes otherwise
  std::string rules;                               // conditional formats and data validation
  HyperlinksXml links;
  std::string extensions;  // the <ext> elements of the sheet's <extLst>
  std::string scenarios;
  std::map<std::string, std::string> comment_texts;  // A1 -> rich text of the comment
  CarriedDrawingXml drawing;
  TablesXml tables;
  CarriedControlsXml controls;
  ThreadsXml threads;
  std::vector<std::string> elements;  // children of the file's sheet kept as written
  bool any() const {
    return !protection.empty() || !header_footer.empty() || !page_setup.empty() || filter_mode ||
           !selection.empty() || !panes.empty() || !cells.empty() || !rules.empty() ||
           !links.element.empty() || !autofilter.empty() || !extensions.empty() ||
           !scenarios.empty() || !comment_texts.empty() || !drawing.empty() ||
           !tables.element.empty() || !controls.empty() || !threads.part.empty() ||
           !elements.empty();
  }
};

// The library writes 16 significant digits; a number that needs 17 to read back as
// the same double gets them.
// A number whose shortest exact form has at most 16 digits reads back from the
// library's 16 (the closest 16-digit decimal is no farther than that form); the
// shortest form is cheap, which matters for millions of cells.
std::optional<std::string> full_precision(double x) {
  // Whole numbers below 10^16 (scores, ranks, counts) have at most 16 digits.
  if (std::fabs(x) < 1e16 && x == std::trunc(x)) return std::nullopt;
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t digits = 0;
  for (char ch : text.substr(0, text.find('e'))) digits += ch >= '0' && ch <= '9';
  if (digits <= 16) return std::nullopt;
  res = std::to_chars(buf, buf + sizeof buf, x);  // the same digits, plainly when short
  return std::string(buf, res.ptr);
}

struct PackagePatch {
  std::vector<std::pair<std::size_t, SheetPatch>> sheets;  // 1-based sheet part number
  std::vector<std::string> very_hidden;
  bool date1904 = false;           // the library writes the 1900 date system only
  std::vector<NameElement> names;  // defined names besides the library's own
  std::vector<std::pair<std::string, std::vector<engine::CommandButton>>> buttons;
  std::vector<engine::FormatChange> dxfs;  // the conditional formats' formats, all sheets
  std::vector<ChartSheetXml> chart_sheets;
  engine::WorkbookParts workbook_parts;
  PivotsXml pivots;
  SlicersXml slicers;
};

// The cells of a sheet, copied out of the engine, to be handed to libxlsxwriter when
// the file is finished (possibly on another thread). They are kept in blocks, each
// with its texts in one buffer (each text followed by a NUL), and a block is released
// as soon as the library has its cells: a large sheet is then never held twice over,
// once here and once in the library.
class CellWrites {
 public:
  enum class Kind : std::uint8_t {
    Blank,
    Number,
    Bool,
    Text,
    Error,
    FormulaNumber,
    FormulaText,
    ArrayFormula,  // the first cell of an array formula; its range comes from add_array
    Row,           // a row's height (as the number) and format, before its cells
  };

  void add(lxw_row_t row, lxw_col_t col, Kind kind, lxw_format* format, double number = 0,
           std::string_view text = {}, std::string_view formula = {}) {
    Block& b = block_for(text.size() + formula.size());
    const std::uint32_t t = b.keep(text), fo = b.keep(formula);
    b.cells.push_back({row, col, kind, t, fo, format, number});
  }
  // An array formula over rows x cols cells from (row, col), with the number its first
  // cell shows; the range's other cells are added after it with their values.
  // A dynamic one (its result spills) is marked so through the cell metadata.
  void add_array(lxw_row_t row, lxw_col_t col, const engine::formula::ArrayShape& shape,
                 lxw_format* format, double number, std::string_view formula) {
    add(row, col, Kind::ArrayFormula, format, number, {}, formula);
    arrays_.push_back({static_cast<lxw_row_t>(row + static_cast<lxw_row_t>(shape.rows) - 1),
                       static_cast<lxw_col_t>(col + static_cast<lxw_col_t>(shape.cols) - 1),
                       shape.dynamic});
  }

  void add_row(lxw_row_t row, double height, lxw_format* format) {
    add(row, 0, Kind::Row, format, height);
  }
  // Columns first to last of a width and format; they go in after the cells. Written
  // row by row, the library visits every column up to the last formatted one for each
  // row, and a sheet-wide format reaches the last column of all.
  void add_columns(lxw_col_t first, lxw_col_t last, double width, lxw_format* format) {
    columns_.push_back({first, last, width, format});
  }

  std::size_t size() const {
    std::size_t n = 0;
    for (const Block& b : blocks_) n += b.cells.size();
    return n;
  }

  // Writes every cell into the worksheet, in the order they came, and forgets them.
  void write(lxw_worksheet* ws) {
    std::size_t next_array = 0;
    for (Block& b : blocks_) {
      for (const Cell& c : b.cells) write_cell(ws, b, c, next_array);
      b = Block{};
    }
    blocks_.clear();
    arrays_.clear();
    for (const Columns& c : columns_)
      check(worksheet_set_column(ws, c.first, c.last, c.width, c.format), "无法写入列宽");
    columns_.clear();
  }

 private:
  struct Cell {
    lxw_row_t row;
    lxw_col_t col;
    Kind kind;
    std::uint32_t text, formula;  // offsets into the block's chars
    lxw_format* format;
    double number;
  };
  // Small enough that releasing one at a time keeps the peak low, large enough that
  // the blocks cost nothing to keep track of.
  static constexpr std::size_t kBlockCells = 1 << 16;
  static constexpr std::size_t kBlockChars = std::size_t{1} << 24;
  struct Block {
    std::vector<Cell> cells;
    std::string chars = std::string(1, '\0');  // starts with the empty text
    std::uint32_t keep(std::string_view s) {
      if (s.empty()) return 0;
      auto at = static_cast<std::uint32_t>(chars.size());
      chars.append(s);
      chars.push_back('\0');
      return at;
    }
  };
  // The block a cell with texts of `chars` bytes goes to: a new one once the last is
  // full, so that every offset fits its 32 bits.
  Block& block_for(std::size_t chars) {
    if (blocks_.empty() || blocks_.back().cells.size() >= kBlockCells ||
        blocks_.back().chars.size() + chars > kBlockChars)
      blocks_.emplace_back();
    return blocks_.back();
  }

  void write_cell(lxw_worksheet* ws, const Block& b, const Cell& c, std::size_t& next_array) const {
    const char* text = b.chars.data() + c.text;
    const char* formula = b.chars.data() + c.formula;
    lxw_error e = LXW_NO_ERROR;
    switch (c.kind) {
      case Kind::Blank:
        e = worksheet_write_blank(ws, c.row, c.col, c.format);
        break;
      case Kind::Number:
        e = worksheet_write_number(ws, c.row, c.col, c.number, c.format);
        break;
      case Kind::Bool:
        e = worksheet_write_boolean(ws, c.row, c.col, c.number != 0, c.format);
        break;
      case Kind::Text:
        e = worksheet_write_string(ws, c.row, c.col, text, c.format);
        break;
      case Kind::Error:
        // No API writes a plain error value; a formula of just the error constant has
        // the same value and reads back as a plain error.
        e = worksheet_write_formula_str(ws, c.row, c.col, text, c.format, text);
        break;
      case Kind::FormulaNumber:
        e = worksheet_write_formula_num(ws, c.row, c.col, formula, c.format, c.number);
        break;
      case Kind::FormulaText:
        e = worksheet_write_formula_str(ws, c.row, c.col, formula, c.format, text);
        break;
      case Kind::ArrayFormula: {
        const auto& [last_row, last_col, dynamic] = arrays_[next_array++];
        e = dynamic ? worksheet_write_dynamic_array_formula_num(
                          ws, c.row, c.col, last_row, last_col, formula, c.format, c.number)
                    : worksheet_write_array_formula_num(ws, c.row, c.col, last_row, last_col,
                                                        formula, c.format, c.number);
        break;
      }
      case Kind::Row:
        check(worksheet_set_row(ws, c.row, c.number, c.format), "无法写入行高");
        return;
    }
    if (e != LXW_NO_ERROR) {
      check(e, "无法写入单元格 " + engine::a1_name(static_cast<std::int32_t>(c.row) + 1,
                                                   static_cast<std::int32_t>(c.col) + 1));
    }
  }

  struct Columns {
    lxw_col_t first, last;
    double width;
    lxw_format* format;
  };

  std::vector<Block> blocks_;
  struct Array {
    lxw_row_t last_row;
    lxw_col_t last_col;
    bool dynamic;
  };
  std::vector<Array> arrays_;  // in order
  std::vector<Columns> columns_;
};

void write_columns(CellWrites& cells, const engine::Sheet& s, FormatCache& formats) {
  const auto& widths = s.column_widths();
  const auto& styles = s.column_styles();
  bool sheet_styled = s.sheet_style() != engine::kDefaultStyle;
  if (widths.empty() && styles.empty() && !sheet_styled) return;
  struct Spec {
    double width;
    bool styled;
    StyleId style;
  };
  auto same = [](const std::optional<Spec>& p, const std::optional<Spec>& q) {
    if (!p || !q) return !p && !q;
    return p->width == q->width && p->styled == q->styled && p->style == q->style;
  };
  auto spec_of = [&](std::int32_t col) -> std::optional<Spec> {
    auto w = widths.find(col);
    auto st = styles.find(col);
    if (w == widths.end() && st == styles.end() && !sheet_styled) return std::nullopt;
    Spec sp{w != widths.end() ? w->second : s.default_column_width, false, 0};
    if (st != styles.end())
      sp = {sp.width, true, st->second};
    else if (sheet_styled)
      sp = {sp.width, true, s.sheet_style()};
    return sp;
  };
  // Runs of equal columns; with a sheet-wide format every column is covered. Between
  // the columns that have a width or format of their own every column is alike, so
  // the runs are found from those alone, not column by column.
  const std::int32_t last = sheet_styled ? engine::kMaxCols
                                         : std::max(widths.empty() ? 0 : widths.rbegin()->first,
                                                    styles.empty() ? 0 : styles.rbegin()->first);
  std::vector<std::int32_t> own;  // columns with a width or format, ascending
  own.reserve(widths.size() + styles.size());
  for (const auto& [c, w] : widths) own.push_back(c);
  for (const auto& [c, st] : styles) own.push_back(c);
  std::sort(own.begin(), own.end());
  own.erase(std::unique(own.begin(), own.end()), own.end());
  const std::optional<Spec> plain = spec_of(0);  // a column with nothing of its own
  std::int32_t run_start = 1;
  std::optional<Spec> run;
  auto extend = [&](std::int32_t from, std::int32_t to, const std::optional<Spec>& sp) {
    if (from > to) return;
    if (from > 1 && !same(run, sp)) {
      if (run) {
        cells.add_columns(static_cast<lxw_col_t>(run_start - 1), static_cast<lxw_col_t>(from - 2),
                          run->width, run->styled ? formats.get(run->style) : nullptr);
      }
      run_start = from;
    }
    run = sp;
  };
  std::int32_t col = 1;
  for (std::int32_t c : own) {
    if (c < 1 || c > last) continue;
    extend(col, c - 1, plain);
    extend(c, c, spec_of(c));
    col = c + 1;
  }
  extend(col, last, plain);
  if (last >= 1) extend(last + 1, last + 1, std::nullopt);  // closes the final run
}

// The library makes the first corner given the active cell.
void write_selection(lxw_worksheet* ws, const engine::Sheet& s, SheetPatch& patch) {
  const engine::Rect& sel = s.selection;
  engine::CellPos ac = s.active_cell;
  bool corner_row = ac.row == sel.top || ac.row == sel.bottom;
  bool corner_col = ac.col == sel.left || ac.col == sel.right;
  if (sel.contains(ac.row, ac.col) && corner_row && corner_col) {
    std::int32_t r2 = ac.row == sel.top ? sel.bottom : sel.top;
    std::int32_t c2 = ac.col == sel.left ? sel.right : sel.left;
    if (!(sel.size() == 1 && ac.row == 1 && ac.col == 1))
      worksheet_set_selection(ws, static_cast<lxw_row_t>(ac.row - 1),
                              static_cast<lxw_col_t>(ac.col - 1), static_cast<lxw_row_t>(r2 - 1),
                              static_cast<lxw_col_t>(c2 - 1));
  } else {
    worksheet_set_selection(
        ws, static_cast<lxw_row_t>(sel.top - 1), static_cast<lxw_col_t>(sel.left - 1),
        static_cast<lxw_row_t>(sel.bottom - 1), static_cast<lxw_col_t>(sel.right - 1));
    patch.selection = "<selection activeCell=\"" + engine::a1_name(ac.row, ac.col) + "\" sqref=\"" +
                      engine::a1_name(sel) + "\"/>";
  }
}

void write_sheet(lxw_workbook* book, lxw_worksheet* ws, const engine::Sheet& s,
                 FormatCache& formats, SheetPatch& patch, CellWrites& cells) {
  worksheet_set_default_row(ws, s.default_row_height, LXW_FALSE);
  if (!s.tab_color.automatic) worksheet_set_tab_color(ws, s.tab_color.rgb);
  if (const engine::SheetProperties& pr = s.properties; pr != engine::SheetProperties{}) {
    if (!pr.summary_below || !pr.summary_right || !pr.show_outline_symbols || pr.outline_styles)
      worksheet_outline_settings(ws, pr.show_outline_symbols, pr.summary_below, pr.summary_right,
                                 pr.outline_styles);
    // A code name the library refuses is left out: only macros use it.
    if (!pr.code_name.empty()) (void)worksheet_set_vba_name(ws, pr.code_name.c_str());
    patch.filter_mode = pr.filter_mode && s.autofilter;
  }
  write_columns(cells, s, formats);

  // Rows with a height or format of their own go in with the cells, each before its
  // row's first cell: a sheet written row by row takes them in no other order.
  std::map<std::int32_t, double> row_h(s.row_heights().begin(), s.row_heights().end());
  std::set<std::int32_t> rows;
  for (const auto& [r, h] : row_h) rows.insert(r);
  for (const auto& [r, st] : s.row_styles()) rows.insert(r);
  auto next_row = rows.begin();
  auto rows_up_to = [&](std::int32_t last) {
    for (; next_row != rows.end() && *next_row <= last; ++next_row) {
      auto h = row_h.find(*next_row);
      auto st = s.row_styles().find(*next_row);
      cells.add_row(static_cast<lxw_row_t>(*next_row - 1),
                    h != row_h.end() ? h->second : LXW_DEF_ROW_HEIGHT,
                    st != s.row_styles().end() ? formats.get(st->second) : nullptr);
    }
  };

  // Merges before cells: merge_range writes its own first cell, which the real
  // cell then overwrites.
  for (const auto& m : s.merged_areas()) {
    check(worksheet_merge_range(ws, static_cast<lxw_row_t>(m.top - 1),
                                static_cast<lxw_col_t>(m.left - 1),
                                static_cast<lxw_row_t>(m.bottom - 1),
                                static_cast<lxw_col_t>(m.right - 1), "", nullptr),
          "无法写入合并区域");
    if (!s.has_formula(m.top, m.left) && s.value(m.top, m.left).is_empty()) {
      worksheet_write_blank(ws, static_cast<lxw_row_t>(m.top - 1),
                            static_cast<lxw_col_t>(m.left - 1),
                            formats.get(s.style_id(m.top, m.left)));
    }
  }

  s.for_each_cell([&](std::int32_t row, std::int32_t col) {
    using Kind = CellWrites::Kind;
    rows_up_to(row);
    auto r = static_cast<lxw_row_t>(row - 1);
    auto c = static_cast<lxw_col_t>(col - 1);
    lxw_format* f = formats.get(s.style_id(row, col));
    engine::Value v = s.value(row, col);
    auto fix = [&](std::string type, std::string value, bool drop_formula) {
      patch.cells.emplace(engine::a1_name(row, col),
                          CellFix{std::move(type), std::move(value), drop_formula});
    };
    if (v.is_number()) {
      if (auto full = full_precision(v.number())) fix("", *full, false);
    }
    auto text = s.formula_file_a1(row, col);
    const engine::formula::ArrayShape* array =
        text ? &engine::formula::array_shape(*s.formula(row, col)) : nullptr;
    if (array && array->rows > 0 && (array->row > 0 || array->col > 0)) {
      text.reset();  // a later cell of an array formula: its value only
    } else if (array && array->rows > 0) {
      std::string formula = ooxml_text(add_future_prefixes(text->substr(1)));
      cells.add_array(r, c, *array, f, v.is_number() ? v.number() : 0, formula);
      // The library writes a number as the stored result; any other kind is set after.
      if (v.is_text()) fix("str", xml_escape(fitted_text(v.text())), false);
      if (v.is_bool()) fix("b", v.boolean_value() ? "1" : "0", false);
      if (v.is_error())
        fix("e", xml_escape(std::string(engine::error_text(v.error_code()))), false);
      return;
    }
    if (text) {
      // Text kept as the file wrote it goes back unchanged.
      std::string formula = ooxml_text(engine::formula::is_verbatim(*s.formula(row, col))
                                           ? text->substr(1)
                                           : add_future_prefixes(text->substr(1)));
      switch (v.type()) {
        case engine::Value::Type::Number:
          cells.add(r, c, Kind::FormulaNumber, f, v.number(), {}, formula);
          break;
        case engine::Value::Type::Bool:
          cells.add(r, c, Kind::FormulaNumber, f, v.boolean_value() ? 1 : 0, {}, formula);
          fix("b", v.boolean_value() ? "1" : "0", false);
          break;
        case engine::Value::Type::Text:
          cells.add(r, c, Kind::FormulaText, f, 0, fitted_text(v.text()), formula);
          break;
        case engine::Value::Type::Error:
          cells.add(r, c, Kind::FormulaText, f, 0, engine::error_text(v.error_code()), formula);
          fix("e", xml_escape(std::string(engine::error_text(v.error_code()))), false);
          break;
        case engine::Value::Type::Empty:
          cells.add(r, c, Kind::FormulaText, f, 0, {}, formula);
          break;
      }
    } else {
      switch (v.type()) {
        case engine::Value::Type::Number:
          cells.add(r, c, Kind::Number, f, v.number());
          break;
        case engine::Value::Type::Bool:
          cells.add(r, c, Kind::Bool, f, v.boolean_value() ? 1 : 0);
          break;
        case engine::Value::Type::Text: {
          // A text longer than a cell holds was asked about before the save.
          std::string stored = ooxml_text(first_code_points(v.text(), kMaxCellText));
          if (code_points(stored) <= kMaxCellText) {
            cells.add(r, c, Kind::Text, f, 0, std::move(stored));
          } else {
            // The escapes of its control characters make it longer than the library
            // takes, the characters themselves fit: written as the cell's own text.
            cells.add(r, c, Kind::Text, f, 0, " ");
            patch.cells.emplace(engine::a1_name(row, col),
                                CellFix{"inlineStr", xml_markup_escape(stored), false, true});
          }
          break;
        }
        case engine::Value::Type::Error:
          // Written as a formula of the error constant (see CellWrites), then turned
          // into a plain error cell that every reader takes as a value.
          cells.add(r, c, Kind::Error, f, 0, engine::error_text(v.error_code()));
          fix("e", xml_escape(std::string(engine::error_text(v.error_code()))), true);
          break;
        case engine::Value::Type::Empty:
          cells.add(r, c, Kind::Blank, f);
          break;
      }
    }
  });
  rows_up_to(std::numeric_limits<std::int32_t>::max());

  for (const auto& [pos, comment] : s.comments()) {
    lxw_comment_options opt{};
    std::string author = ooxml_text(comment.author);
    opt.author = author.empty() ? nullptr : author.data();
    std::string text = fitted_text(comment.text);
    if (comment.visible) opt.visible = LXW_COMMENT_DISPLAY_VISIBLE;
    // The library sizes boxes in pixels (96 to the inch).
    auto pixels = [](double pt) { return static_cast<std::uint16_t>(std::lround(pt * 4 / 3)); };
    if (comment.width > 0) opt.width = pixels(comment.width);
    if (comment.height > 0) opt.height = pixels(comment.height);
    check(worksheet_write_comment_opt(ws, static_cast<lxw_row_t>(pos.first - 1),
                                      static_cast<lxw_col_t>(pos.second - 1), text.c_str(), &opt),
          "无法写入批注");
    if (const auto* runs = engine::current_runs(comment); runs && text == comment.text)
      patch.comment_texts[engine::a1_name(pos.first, pos.second)] = comment_runs_xml(*runs);
  }

  // Page set-up.
  const engine::PageSetup& ps = s.page_setup;
  worksheet_set_paper(ws, static_cast<std::uint8_t>(std::clamp(ps.paper_size, 0, 255)));
  if (ps.orientation == engine::Orientation::Landscape)
    worksheet_set_landscape(ws);
  else
    worksheet_set_portrait(ws);
  worksheet_set_margins(ws, ps.left_margin / 72, ps.right_margin / 72, ps.top_margin / 72,
                        ps.bottom_margin / 72);
  lxw_header_footer_options hopt{};
  hopt.margin = ps.header_margin / 72;
  lxw_header_footer_options fopt{};
  fopt.margin = ps.footer_margin / 72;
  std::string header = header_footer_text(ps.left_header, ps.center_header, ps.right_header);
  std::string footer = header_footer_text(ps.left_footer, ps.center_footer, ps.right_footer);
  bool header_ok = worksheet_set_header_opt(ws, ooxml_text(header).c_str(), &hopt) == LXW_NO_ERROR;
  bool footer_ok = worksheet_set_footer_opt(ws, ooxml_text(footer).c_str(), &fopt) == LXW_NO_ERROR;
  if (!header_ok || !footer_ok || needs_own_header_footer(ps)) {
    // Texts the library refuses (long ones), and what it cannot say (even and first
    // pages), are written into the part directly; placeholders keep the element and
    // margins in place.
    if (!header_ok) worksheet_set_header_opt(ws, "&C ", &hopt);
    if (!footer_ok) worksheet_set_footer_opt(ws, "&C ", &fopt);
    patch.header_footer = header_footer_xml(ps, header, footer);
  }
  if (ps.first_page_number)
    worksheet_set_start_page(ws, static_cast<std::uint16_t>(*ps.first_page_number));
  if (ps.over_then_down) worksheet_print_across(ws);
  if (ps.print_headings) worksheet_print_row_col_headers(ws);
  patch.page_setup = page_setup_attributes(ps);
  if (ps.center_horizontally) worksheet_center_horizontally(ws);
  if (ps.center_vertically) worksheet_center_vertically(ws);
  // The library's options add up: start from none shown.
  worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
  const int gridlines = (s.view.show_gridlines ? LXW_SHOW_SCREEN_GRIDLINES : 0) |
                        (ps.print_gridlines ? LXW_SHOW_PRINT_GRIDLINES : 0);
  if (gridlines) worksheet_gridlines(ws, static_cast<std::uint8_t>(gridlines));
  if (s.view.zoom != 100) worksheet_set_zoom(ws, static_cast<std::uint16_t>(s.view.zoom));
  if (ps.zoom != 100) worksheet_set_print_scale(ws, static_cast<std::uint16_t>(ps.zoom));
  if (ps.fit_to_pages)
    worksheet_fit_to_pages(ws, static_cast<std::uint16_t>(std::clamp(ps.fit_width, 0, 32767)),
                           static_cast<std::uint16_t>(std::clamp(ps.fit_height, 0, 32767)));
  if (!ps.print_title_rows.empty()) {
    if (auto r = engine::parse_a1_rect(ps.print_title_rows))
      worksheet_repeat_rows(ws, static_cast<lxw_row_t>(r->top - 1),
                            static_cast<lxw_row_t>(r->bottom - 1));
  }
  if (!ps.row_breaks.empty()) {
    // The library takes the zero-based rows that begin a page, ending in 0.
    std::vector<lxw_row_t> breaks;
    breaks.reserve(ps.row_breaks.size() + 1);
    for (std::int32_t row : ps.row_breaks) breaks.push_back(static_cast<lxw_row_t>(row - 1));
    breaks.push_back(0);
    check(worksheet_set_h_pagebreaks(ws, breaks.data()), "无法写入分页符");
  }
  if (!ps.col_breaks.empty()) {
    std::vector<lxw_col_t> breaks;
    breaks.reserve(ps.col_breaks.size() + 1);
    for (std::int32_t col : ps.col_breaks) breaks.push_back(static_cast<lxw_col_t>(col - 1));
    breaks.push_back(0);
    check(worksheet_set_v_pagebreaks(ws, breaks.data()), "无法写入分页符");
  }
  if (!ps.print_title_columns.empty()) {
    if (auto r = engine::parse_a1_rect(ps.print_title_columns))
      worksheet_repeat_columns(ws, static_cast<lxw_col_t>(r->left - 1),
                               static_cast<lxw_col_t>(r->right - 1));
  }

  // With panes the selection goes in with them.
  if (const auto& f = s.autofilter) {
    check(worksheet_autofilter(
              ws, static_cast<lxw_row_t>(f->top - 1), static_cast<lxw_col_t>(f->left - 1),
              static_cast<lxw_row_t>(f->bottom - 1), static_cast<lxw_col_t>(f->right - 1)),
          "无法写入自动筛选");
    if (!s.filter_criteria.empty()) {
      patch.autofilter = "<autoFilter ref=\"" + engine::a1_name(*f) + "\">";
      for (const auto& [col, xml] : s.filter_criteria)
        patch.autofilter +=
            "<filterColumn colId=\"" + std::to_string(col) + "\">" + xml + "</filterColumn>";
      patch.autofilter += "</autoFilter>";
    }
  }
  patch.panes = sheet_view_panes_xml(s);
  patch.links = sheet_hyperlinks_xml(s);
  if (patch.panes.empty()) write_selection(ws, s, patch);

  const engine::Protection& p = s.protection();
  if (p.on) {
    worksheet_protect(ws, nullptr, nullptr);
    // The library wants the password itself; we keep only its hash.
    char hash[8];
    std::snprintf(hash, sizeof hash, "%04X", p.password_hash);
    patch.protection = "<sheetProtection";
    if (p.password_hash) patch.protection += std::string(" password=\"") + hash + "\"";
    patch.protection += " sheet=\"1\"";
    if (p.drawing_objects) patch.protection += " objects=\"1\"";
    if (p.scenarios) patch.protection += " scenarios=\"1\"";
    patch.protection += "/>";
  }

  if (!s.background_image.empty()) {
    check(worksheet_set_background_buffer(
              ws, reinterpret_cast<const unsigned char*>(s.background_image.data()),
              s.background_image.size()),
          "无法写入工作表背景图片");
  }
  write_charts(book, ws, s);
}

// Print areas go through the library; every other name is written by the patch step.
void write_print_areas(const engine::Workbook& wb, const std::vector<lxw_worksheet*>& sheets) {
  for (const engine::DefinedName& d : wb.defined_names) {
    if (d.name != "_xlnm.Print_Area") continue;
    engine::Sheet* s = wb.find_sheet_id(d.sheet);
    if (!s) continue;
    std::string ref = d.refers_to;
    if (auto b = ref.rfind('!'); b != std::string::npos) ref.erase(0, b + 1);
    if (ref.find(',') != std::string::npos) continue;
    if (auto r = engine::parse_a1_rect(ref)) {
      worksheet_print_area(sheets[wb.index_of(*s)], static_cast<lxw_row_t>(r->top - 1),
                           static_cast<lxw_col_t>(r->left - 1),
                           static_cast<lxw_row_t>(r->bottom - 1),
                           static_cast<lxw_col_t>(r->right - 1));
    }
  }
}

// Past this many cells a workbook's sheets are written row by row where they can be:
// held whole, the library's copy of a sheet of two million cells takes some 200 MB.
constexpr std::int64_t kRowByRowCells = 100'000;

// Merged areas and notes need the library to hold the whole sheet.
bool row_by_row(const engine::Workbook& wb, CellStorage storage) {
  if (storage == CellStorage::Whole) return false;
  std::int64_t cells = 0;
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    const engine::Sheet& s = wb.sheet(i);
    if (!s.merged_areas().empty() || !s.comments().empty()) return false;
    cells += static_cast<std::int64_t>(s.used_range().size());
  }
  return storage == CellStorage::RowByRow || cells >= kRowByRowCells;
}

// The parts amended or added, for the check of the written package.
std::vector<std::string> apply_patches(const std::string& file, const PackagePatch& patch) {
  std::map<std::size_t, const SheetPatch*> sheets;
  for (const auto& [n, sp] : patch.sheets) sheets[n] = &sp;
  std::map<std::size_t, const std::vector<engine::CommandButton>*> buttons;
  for (std::size_t i = 0; i < patch.buttons.size(); ++i)
    if (!patch.buttons[i].second.empty()) buttons[i + 1] = &patch.buttons[i].second;
  const bool workbook_part = !patch.very_hidden.empty() || patch.date1904 || !patch.names.empty() ||
                             !patch.chart_sheets.empty() || !patch.workbook_parts.empty() ||
                             !patch.pivots.empty() || !patch.slicers.parts.empty();
  if (sheets.empty() && buttons.empty() && !workbook_part) return {};
  try {
    ZipWriter zip(file, false);
    std::string types;
    bool drawings = false, tables = false;
    for (const auto& [n, sp] : sheets) {
      drawings = drawings || !sp->drawing.empty();
      tables = tables || !sp->tables.element.empty() || !sp->controls.empty() ||
               !sp->threads.part.empty();
    }
    if (!buttons.empty() || drawings || tables || !patch.chart_sheets.empty() ||
        !patch.workbook_parts.empty() || !patch.pivots.empty() || !patch.slicers.parts.empty())
      types = zip.read("[Content_Types].xml");
    int next_control = 0;
    std::set<std::size_t> numbers;
    for (const auto& [n, sp] : sheets) numbers.insert(n);
    for (const auto& [n, b] : buttons) numbers.insert(n);
    for (std::size_t n : numbers) {
      std::string part = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
      std::string xml = zip.read(part);
      if (auto it = sheets.find(n); it != sheets.end()) {
        const SheetPatch& sp = *it->second;
        if (!sp.protection.empty()) replace_element(xml, "sheetProtection", sp.protection);
        if (!sp.header_footer.empty() && !replace_element(xml, "headerFooter", sp.header_footer) &&
            !insert_sheet_elements(xml, {sp.header_footer}))
          throw SaveError("无法写入页眉页脚");
        if (!add_page_setup_attributes(xml, sp.page_setup)) throw SaveError("无法写入页面设置");
        if (sp.filter_mode) mark_filter_mode(xml);
        if (!sp.selection.empty()) replace_element(xml, "selection", sp.selection);
        if (!sp.autofilter.empty() && !replace_element(xml, "autoFilter", sp.autofilter))
          throw SaveError("无法写入自动筛选");
        if (!sp.panes.empty() && !replace_children(xml, "sheetView", sp.panes))
          throw SaveError("无法写入窗格");
        fix_cells(xml, sp.cells);
        if (!insert_sheet_rules(xml, sp.rules)) throw SaveError("无法写入条件格式和数据有效性");
        insert_hyperlinks(zip, part, xml, sp.links);
        if (!insert_extensions(xml, sp.extensions)) throw SaveError("无法写入条件格式");
        if (!insert_scenarios(xml, sp.scenarios)) throw SaveError("无法写入方案");
        if (!patch_comment_texts(zip, part, sp.comment_texts)) throw SaveError("无法写入批注");
        insert_carried_drawing(zip, part, xml, types, sp.drawing);
        insert_tables(zip, part, xml, types, sp.tables);
        insert_threaded_comments(zip, part, types, sp.threads);
      }
      if (auto it = buttons.find(n); it != buttons.end())
        patch_buttons(zip, part, xml, types, *it->second, next_control);
      if (auto it = sheets.find(n); it != sheets.end()) {
        insert_carried_controls(zip, part, xml, types, it->second->controls);
        // Last: each goes before the first child that follows its kind.
        if (!insert_sheet_elements(xml, it->second->elements)) throw SaveError("无法写入工作表");
      }
      zip.put(part, std::move(xml));
    }
    if (!patch.dxfs.empty()) {
      std::string xml = zip.read("xl/styles.xml");
      if (!replace_element(xml, "dxfs", dxfs_xml(patch.dxfs)))
        throw SaveError("无法写入条件格式的格式");
      zip.put("xl/styles.xml", std::move(xml));
    }
    insert_styles_extensions(zip, patch.workbook_parts);
    insert_theme(zip, patch.workbook_parts);
    if (workbook_part) {
      std::string xml = zip.read("xl/workbook.xml");
      if (!insert_defined_names(xml, patch.names)) throw SaveError("无法写入名称");
      for (const auto& name : patch.very_hidden) make_very_hidden(xml, name);
      if (patch.date1904 && !use_1904_dates(xml)) throw SaveError("无法写入 1904 日期系统");
      insert_chart_sheets(zip, xml, types, patch.chart_sheets);
      insert_workbook_parts(zip, xml, types, patch.workbook_parts);
      insert_pivots(zip, xml, types, patch.pivots);
      insert_slicers(zip, xml, types, patch.slicers);
      zip.put("xl/workbook.xml", std::move(xml));
    }
    if (!types.empty()) zip.put("[Content_Types].xml", std::move(types));
    zip.close();
    return zip.put_names();
  } catch (const std::runtime_error& e) {
    throw SaveError(e.what());
  }
}

}  // namespace

std::vector<std::string> texts_cut_on_save(const engine::Workbook& wb) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    const engine::Sheet& s = wb.sheet(i);
    s.for_each_text([&](std::int32_t row, std::int32_t col, const std::string& text) {
      if (text.size() <= kMaxCellText) return;
      const std::size_t chars = code_points(text);
      if (chars <= kMaxCellText) return;
      out.push_back("工作表“" + engine::quote_input(s.name()) + "”单元格 " +
                    engine::a1_name(row, col) + " 的文字有 " + std::to_string(chars) +
                    " 个字符，单元格最多保存 " + std::to_string(kMaxCellText) + " 个，多出的部分");
    });
  }
  return out;
}

// A workbook read into libxlsxwriter's model, not yet written anywhere.
struct PreparedXlsx::Parts {
  lxw_workbook* book = nullptr;
  PackagePatch patch;
  // The cells go to libxlsxwriter only when the file is finished: that is most of the
  // library's work short of the file itself, and none of it needs the engine.
  std::vector<std::pair<lxw_worksheet*, CellWrites>> cells;
  ~Parts() {
    if (book) lxw_workbook_free(book);
  }
};

PreparedXlsx::PreparedXlsx(std::string path, std::unique_ptr<Parts> parts, LinkAtPath link,
                           unsigned mode_limit)
    : path_(std::move(path)), parts_(std::move(parts)), link_(link), mode_limit_(mode_limit) {}

PreparedXlsx::~PreparedXlsx() = default;

std::size_t PreparedXlsx::cell_count() const {
  std::size_t n = 0;
  if (parts_)
    for (const auto& [ws, cells] : parts_->cells) n += cells.size();
  return n;
}

std::unique_ptr<PreparedXlsx> prepare_xlsx(const engine::Workbook& wb, const std::string& path,
                                           LinkAtPath link, unsigned mode_limit,
                                           CellStorage storage) {
  auto parts = std::make_unique<PreparedXlsx::Parts>();
  // No working folder: libxlsxwriter's working files are memory files (lxw_tmpfile).
  lxw_workbook_options opt{};
  opt.constant_memory = row_by_row(wb, storage) ? LXW_TRUE : LXW_FALSE;
  opt.use_zip64 = LXW_TRUE;
  // The name is a placeholder: finish() points the book at the temporary file.
  lxw_workbook* book = workbook_new_opt(path.c_str(), &opt);
  if (!book) throw engine::Error("无法保存文件“" + path + "”：" + save_reason(errno));
  parts->book = book;
  try {
    FormatCache formats(book);
    std::vector<lxw_worksheet*> sheets;
    std::vector<std::string> lxw_names;  // the names as the file stores them
    lxw_names.reserve(wb.sheet_count());
    for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
      const engine::Sheet& s = wb.sheet(i);
      lxw_names.push_back(ooxml_text(s.name(), true));
      lxw_worksheet* ws = workbook_add_worksheet(book, lxw_names.back().c_str());
      if (!ws) {
        // A name holding "_xHHHH" grows when stored, which can pass the format's limit.
        throw SaveError("无法写入工作表“" + engine::quote_input(s.name()) + "”" +
                        (lxw_names.back() != s.name()
                             ? "：名称中的“_x”序列在文件中要多占字符，超过了 31 个字符"
                             : ""));
      }
      sheets.push_back(ws);
    }
    const engine::Sheet* active = nullptr;
    try {
      active = &wb.active_sheet();
    } catch (const engine::Error&) {
    }
    auto selected = wb.selected_sheets();
    PackagePatch& patch = parts->patch;
    TableNumbering tables(wb);
    patch.slicers = slicers_xml(wb);
    for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
      const engine::Sheet& s = wb.sheet(i);
      lxw_worksheet* ws = sheets[i];
      SheetPatch sp;
      write_sheet(book, ws, s, formats, sp, parts->cells.emplace_back(ws, CellWrites{}).second);
      insert_buttons(ws, s);
      sp.rules = sheet_rules_xml(s, patch.dxfs);
      sp.extensions = sheet_extensions_xml(s);
      sp.scenarios = scenarios_xml(s.scenarios);
      const auto shown = without_lost_slicers(s.drawing, patch.slicers.shown[i + 1]);
      sp.drawing = carried_drawing_xml(shown ? *shown : s.drawing, wb, i + 1);
      sp.extensions += patch.slicers.lists[i + 1];
      sp.tables = sheet_tables_xml(s, tables);
      sp.controls = carried_controls_xml(s.legacy_objects, wb, i + 1);
      sp.threads = threaded_comments_xml(s, i + 1);
      sp.elements = s.carried_elements;
      if (&s == active) {
        worksheet_activate(ws);
      } else if (std::find(selected.begin(), selected.end(), &s) != selected.end()) {
        worksheet_select(ws);
      }
      if (s.visibility != engine::Visibility::Visible && &s != active) {
        worksheet_hide(ws);
        if (s.visibility == engine::Visibility::VeryHidden)
          patch.very_hidden.push_back(lxw_names[i]);
      }
      if (sp.any()) patch.sheets.emplace_back(i + 1, std::move(sp));
      patch.date1904 = wb.date1904;
      patch.buttons.emplace_back(s.name(), s.buttons);
    }
    write_print_areas(wb, sheets);
    patch.names = defined_name_elements(wb);
    // The name holding a cache goes with it.
    std::erase_if(patch.names, [&](const NameElement& e) {
      return e.local < 0 && patch.slicers.dropped_caches.count(e.name);
    });
    patch.chart_sheets = chart_sheets_xml(wb);
    patch.workbook_parts = wb.carried_parts;
    patch.pivots = pivots_xml(wb);
  } catch (const SaveError& e) {
    throw engine::Error("无法保存文件“" + path + "”：" + e.what());
  }
  return std::unique_ptr<PreparedXlsx>(new PreparedXlsx(path, std::move(parts), link, mode_limit));
}

void PreparedXlsx::finish() {
  if (!parts_ || !parts_->book) throw engine::Error("无法保存文件“" + path_ + "”：已经写过");
  auto save = link_ == LinkAtPath::Follow ? safe_save : replace_file;
  save(
      path_,
      [&](const std::string& temp) {
        for (auto& [ws, cells] : parts_->cells) cells.write(ws);
        parts_->cells.clear();
        lxw_workbook* book = parts_->book;
        std::free(book->filename);
        book->filename = lxw_strdup(temp.c_str());
        parts_->book = nullptr;  // closing frees it, whatever the outcome
        lxw_error e = workbook_close(book);
        if (e != LXW_NO_ERROR) {
          int err = errno;
          if (err == ENOSPC || err == EACCES || err == EROFS || err == EDQUOT || err == EIO ||
              err == EFBIG)
            throw SaveError(save_reason(err));
          throw SaveError(lxw_reason(e));
        }
        check_amended_package(temp, apply_patches(temp, parts_->patch));
      },
      mode_limit_);
  parts_.reset();
}

void write_xlsx(const engine::Workbook& wb, const std::string& path, LinkAtPath link,
                unsigned mode_limit) {
  prepare_xlsx(wb, path, link, mode_limit)->finish();
}

void save_workbook(engine::Workbook& wb, const std::string& path, LinkAtPath link,
                   unsigned mode_limit) {
  write_xlsx(wb, path, link, mode_limit);
  wb.set_file(std::filesystem::absolute(path).lexically_normal().string());
  wb.saved = true;
}

}  // namespace fileio
