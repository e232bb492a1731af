#pragma once
// What the host offers besides the spreadsheet: message boxes and the input box, the
// about form, the browser, printing, the desk-label document and the installation
// settings.

#include <optional>
#include <string>
#include <vector>

namespace host {

// Message box style flags, as the platform defines them; combine with |.
namespace mb {
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kCritical = 16;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kDefaultButton2 = 256;
}  // namespace mb

enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// "ok", "cancel", "yes", "no": an answer as transcripts and answer files write it.
inline const char* answer_word(Answer a) {
  switch (a) {
    case Answer::Ok:
      return "ok";
    case Answer::Cancel:
      return "cancel";
    case Answer::Yes:
      return "yes";
    case Answer::No:
      return "no";
  }
  return "ok";
}

// The default title of a message box whose command gives none.
inline constexpr const char* kDefaultTitle = "岚舟成绩分析助手";

struct AboutForm {
  std::string caption;
  std::string welcome;
  std::string version_label;
  std::string motto;
  std::string web_label, web_address;
  std::string download_label, download_address;
  std::string ok_caption;
};

class Ui {
 public:
  virtual ~Ui() = default;
  virtual Answer message_box(const std::string& text, int style, const std::string& title) = 0;
  // nullopt when cancelled.
  virtual std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                               const std::string& default_text) = 0;
  // Shows the about form without waiting; the same form is reused while shown.
  virtual void show_about(const AboutForm& form) = 0;
  // Opens an http or https address in the user's browser.
  virtual void open_address(const std::string& address) = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Prints a saved workbook file.
  virtual void print_file(const std::string& path, int copies, bool collate) = 0;
};

enum class BorderStyle { None, Single, Dashed, Dotted, Double };
struct LabelBorder {
  BorderStyle style = BorderStyle::Single;
  int width_eighths = 4;  // line width in eighths of a point
  std::string color = "000000";
};

// A word-processor document of one table, as the desk labels need it.
struct LabelDocument {
  std::vector<std::vector<std::string>> cells;  // rows of text cells
  std::string font_name = "宋体";               // Chinese text
  std::string latin_font_name;                  // letters and digits; empty: font_name
  double font_size = 10.5;
  bool bold = false;
  double margin_left = 72, margin_right = 72, margin_top = 72, margin_bottom = 72;  // points
  int columns = 1;
  double column_spacing = 21;  // points
  std::optional<LabelBorder> left, right, top, bottom, inside_horizontal, inside_vertical;
};

class LabelDocuments {
 public:
  virtual ~LabelDocuments() = default;
  virtual void save(const LabelDocument& doc, const std::string& path) = 0;
};

// Installation settings: the system's values are the defaults.
struct Settings {
  std::string scope_word = "镇";
  std::string protection_password = "=pzkr+317";
  std::string web_address = "https://lanzhou-score.example.cn/";
  std::string download_address = "https://lanzhou-score.example.cn/download/";
  std::string print_command;  // empty: record print requests and tell the user
  std::optional<unsigned long long> random_seed;
  // How many report files are finished at once in the background (0: each before the
  // command goes on); unset: one per processor core.
  std::optional<unsigned> save_threads;
  // Set where the assistant workbook is saved with the previous file kept in the 备份
  // folder beside it (the command line, unless told not to save), so messages can say
  // where to find it.
  bool saves_keep_backup = false;
};

}  // namespace host
