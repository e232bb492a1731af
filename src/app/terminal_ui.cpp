#include "app/terminal_ui.hpp"

#include "app/browser.hpp"
#include "host/error.hpp"

#include <istream>
#include <ostream>

namespace app {

namespace {

std::string buttons_name(int buttons) {
  switch (buttons) {
    case host::mb::kOkCancel:
      return "okcancel";
    case host::mb::kYesNoCancel:
      return "yesnocancel";
    case host::mb::kYesNo:
      return "yesno";
    default:
      return "ok";
  }
}

std::string buttons_caption(int buttons) {
  switch (buttons) {
    case host::mb::kOkCancel:
      return "[确定/取消]";
    case host::mb::kYesNoCancel:
      return "[是/否/取消]";
    case host::mb::kYesNo:
      return "[是/否]";
    default:
      return "[确定]";
  }
}

// What parse_answer takes for each button.
std::string answer_words(int buttons) {
  switch (buttons) {
    case host::mb::kOkCancel:
      return "确定（ok）、取消（cancel）";
    case host::mb::kYesNoCancel:
      return "是（y）、否（n）、取消（cancel）";
    default:
      return "是（y）、否（n）";
  }
}

std::string icon_name(int style) {
  switch (style & 0x70) {
    case host::mb::kCritical:
      return "critical";
    case host::mb::kQuestion:
      return "question";
    case host::mb::kExclamation:
      return "exclamation";
    case host::mb::kInformation:
      return "information";
    default:
      return "none";
  }
}

const char* answer_caption(host::Answer a) {
  switch (a) {
    case host::Answer::Ok:
      return "确定";
    case host::Answer::Cancel:
      return "取消";
    case host::Answer::Yes:
      return "是";
    case host::Answer::No:
      return "否";
  }
  return "确定";
}

// The answer that changes nothing: No where there is a No, else Cancel.
host::Answer safe_answer(int buttons) {
  return buttons == host::mb::kOkCancel || buttons == host::mb::kYesNoCancel ? host::Answer::Cancel
                                                                             : host::Answer::No;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

std::string json_escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out;
}

TerminalUi::TerminalUi(std::ostream& out, std::istream& in, bool interactive)
    : out_(out), in_(in), interactive_(interactive) {}

std::optional<host::Answer> TerminalUi::parse_answer(const std::string& raw, int buttons) const {
  std::string w = trim(raw);
  for (char& c : w)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::optional<host::Answer> a;
  if (w == "yes" || w == "y" || w == "是") a = host::Answer::Yes;
  if (w == "no" || w == "n" || w == "否") a = host::Answer::No;
  if (w == "ok" || w == "确定") a = host::Answer::Ok;
  if (w == "cancel" || w == "取消") a = host::Answer::Cancel;
  if (!a) return std::nullopt;
  bool fits =
      (buttons == host::mb::kYesNo && (*a == host::Answer::Yes || *a == host::Answer::No)) ||
      (buttons == host::mb::kYesNoCancel && *a != host::Answer::Ok) ||
      (buttons == host::mb::kOkCancel && (*a == host::Answer::Ok || *a == host::Answer::Cancel));
  return fits ? a : std::nullopt;
}

void TerminalUi::note(const std::string& kind, const std::string& text) {
  if (text.empty()) return;
  out_ << text << "\n";
  record(kind, "", text, "", "", 0, "");
}

void TerminalUi::record(const std::string& kind, const std::string& title, const std::string& text,
                        const std::string& buttons, const std::string& icon, int default_button,
                        const std::string& answer) {
  if (!transcript) return;
  *transcript << "{\"kind\":\"" << kind << "\",\"title\":\"" << json_escape(title)
              << "\",\"text\":\"" << json_escape(text) << "\",\"buttons\":\"" << buttons
              << "\",\"icon\":\"" << icon << "\",\"default_button\":" << default_button
              << ",\"answer\":\"" << json_escape(answer) << "\"}\n";
  transcript->flush();
}

host::Answer TerminalUi::message_box(const std::string& text, int style,
                                     const std::string& given_title) {
  std::string title = given_title.empty() ? host::kDefaultTitle : given_title;
  int buttons = style & 0xF;
  int default_button = ((style >> 8) & 0xF) + 1;
  bool question = buttons != host::mb::kOkOnly;
  out_ << "【" << title << "】" << text << "\n";
  host::Answer answer = host::Answer::Ok;
  if (question) {
    out_ << "  " << buttons_caption(buttons)
         << (default_button == 2 ? std::string("（默认按钮：") +
                                       (buttons == host::mb::kOkCancel ? "取消" : "否") + "）"
                                 : std::string())
         << "\n";
    std::optional<host::Answer> a;
    if (!answers.empty()) {
      std::string given = answers.front();
      answers.pop_front();
      a = parse_answer(given, buttons);
      if (!a) out_ << "  （回答“" << host::quote_input(given) << "”不是这个问题的按钮之一）\n";
    } else if (interactive_) {
      while (!a) {
        out_ << "  请回答 " << buttons_caption(buttons) << "：" << std::flush;
        std::string line;
        if (!std::getline(in_, line)) break;
        a = parse_answer(line, buttons);
        // An empty line presses no button here: the question stays until answered.
        if (!a) out_ << "  （请输入 " << answer_words(buttons) << " 之一）\n";
      }
    }
    if (a) {
      answer = *a;
      out_ << "  回答：" << answer_caption(answer) << "\n";
    } else {
      answer = safe_answer(buttons);
      out_ << "  （没有回答，按“" << answer_caption(answer) << "”处理，不做改动）\n";
    }
  }
  record("message", title, text, buttons_name(buttons), icon_name(style), default_button,
         host::answer_word(answer));
  return answer;
}

std::optional<std::string> TerminalUi::input_box(const std::string& prompt,
                                                 const std::string& given_title,
                                                 const std::string& default_text) {
  std::string title = given_title.empty() ? host::kDefaultTitle : given_title;
  out_ << "【" << title << "】" << prompt << "\n";
  std::optional<std::string> answer;
  if (!inputs.empty()) {
    answer = inputs.front();
    inputs.pop_front();
  } else if (interactive_) {
    out_ << "  请输入" << (default_text.empty() ? "" : "（直接回车取“" + default_text + "”）")
         << "，输入单独一行 . 表示取消：" << std::flush;
    std::string line;
    if (std::getline(in_, line) && line != ".") answer = line.empty() ? default_text : line;
  }
  if (answer) {
    out_ << "  输入：" << *answer << "\n";
  } else {
    out_ << "  （没有输入，按“取消”处理，不做改动）\n";
  }
  record("input", title, prompt, "okcancel", "none", 1, answer ? *answer : "cancel");
  return answer;
}

void TerminalUi::show_about(const host::AboutForm& f) {
  out_ << "┌ " << f.caption << "\n"
       << "│ " << f.welcome << "\n"
       << "│ " << f.version_label << "\n"
       << "│ " << f.motto << "\n"
       << "│ " << f.web_label << "\n"
       << "│ " << f.download_label << "\n"
       << "└ [" << f.ok_caption << "]\n";
  record("about", f.caption,
         f.welcome + "\n" + f.version_label + "\n" + f.motto + "\n" + f.web_label + "\n" +
             f.download_label,
         "ok", "none", 1, "ok");
  // The links of the form: at a terminal the user may follow one before closing it.
  while (interactive_) {
    out_ << "  w 打开网址，d 打开下载地址，回车 " << f.ok_caption << "：" << std::flush;
    std::string line;
    if (!std::getline(in_, line) || line.empty()) break;
    if (line == "w" || line == "W") open_address(f.web_address);
    if (line == "d" || line == "D") open_address(f.download_address);
  }
}

void TerminalUi::open_address(const std::string& address) {
  std::string problem = open_in_browser(address);
  if (!problem.empty()) out_ << "（" << problem << "，请在浏览器中打开：" << address << "）\n";
  record("open", "", address, "ok", "none", 1, problem.empty() ? "opened" : problem);
}

}  // namespace app
