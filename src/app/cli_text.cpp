#include "app/cli_text.hpp"

#include <CLI/CLI.hpp>
#include <memory>
#include <regex>

#include "app/suggest.hpp"

namespace app {

namespace {

constexpr const char* kGroupOptions = "选项";
constexpr const char* kGroupSubcommands = "子命令";

std::vector<std::string> subcommand_names(const CLI::App& root) {
  std::vector<std::string> names;
  for (const CLI::App* sub : root.get_subcommands([](const CLI::App*) { return true; }))
    if (!sub->get_group().empty()) names.push_back(sub->get_name());
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : "、") + n;
  return out;
}

// The parser's English messages, as CLI11 words them, in Chinese.
std::string translated(const CLI::App& root, const std::string& what) {
  struct Rule {
    std::regex pattern;
    const char* text;  // $1, $2 ... are the pattern's groups
  };
  static const std::vector<Rule> rules = {
      {std::regex("^A subcommand is required$"), ""},
      {std::regex("^(.+) is required$"), "缺少必填的参数 $1"},
      {std::regex("^(\\S+): Value (.*) not in range (\\S+) to (\\S+)$"),
       "$1 的值“$2”不是 $3 到 $4 之间的整数"},
      {std::regex("^(\\S+) excludes (\\S+)$"), "$1 与 $2 不能同时使用"},
      {std::regex("^(\\S+) requires (\\S+)$"), "$1 需要与 $2 一起使用"},
      {std::regex("^The following arguments? (?:was|were) not expected: (.*)$"), "多余的参数：$1"},
      {std::regex("^(\\S+): (\\d+) required (\\S+) missing$"), "$1 后面缺少值"},
      {std::regex("^Could not convert: (\\S+) = (.*)$"), "$1 的值“$2”无法识别"},
      {std::regex("^(\\S+): (.*) is not a valid value.*$"), "$1 的值“$2”无效"},
      {std::regex("^(\\S+): too many arguments.*$"), "$1 给出的值太多"},
      {std::regex("^(\\S+) is not allowed.*$"), "不能使用 $1"},
  };
  for (const Rule& r : rules) {
    if (!std::regex_match(what, r.pattern)) continue;
    if (*r.text == '\0') return "请给出一个子命令：" + joined(subcommand_names(root));
    return std::regex_replace(what, r.pattern, r.text, std::regex_constants::format_first_only);
  }
  return "命令行有误（" + what + "）";
}

// Columns a text takes on a terminal: a character of three or four UTF-8 bytes (CJK
// and full-width forms) takes two.
std::size_t display_width(const std::string& s) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    width += len >= 3 ? 2 : 1;
    i += len;
  }
  return width;
}

// Help lines aligned by display width, not by bytes, so Chinese names and
// descriptions line up.
class AlignedFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    return line(make_option_name(opt, is_positional) + make_option_opts(opt),
                make_option_desc(opt));
  }
  std::string make_subcommand(const CLI::App* sub) const override {
    return line(sub->get_display_name(), sub->get_description());
  }

 private:
  std::string line(const std::string& name, const std::string& desc) const {
    const std::size_t column = get_column_width();
    std::string out = "  " + name;
    const std::size_t used = 2 + display_width(name);
    if (used + 1 > column)
      out += "\n" + std::string(column, ' ');
    else
      out += std::string(column - used, ' ');
    for (char ch : desc) {
      out.push_back(ch);
      if (ch == '\n') out += std::string(column, ' ');
    }
    return out + "\n";
  }
};

}  // namespace

void localize_parser(CLI::App& root) {
  root.formatter(std::make_shared<AlignedFormatter>());
  root.set_help_flag("-h,--help", "显示本帮助后退出");
  root.get_help_ptr()->group(kGroupOptions);
  root.option_defaults()->group(kGroupOptions);
  auto f = root.get_formatter();
  f->label("Usage", "用法");
  f->label("OPTIONS", "选项");
  f->label("SUBCOMMAND", "子命令");
  f->label("SUBCOMMANDS", "子命令");
  f->label("Positionals", "参数");
  f->label("REQUIRED", "（必填）");
  f->label("TEXT", "文本");
  f->label("INT", "整数");
  f->label("UINT", "整数");
  f->label("FLOAT", "数");
  f->label("Excludes", "不能同用");
  f->label("Needs", "需要");
  f->label("Env", "环境变量");
  f->column_width(28);
}

void finish_parser(CLI::App& root) {
  for (CLI::App* sub : root.get_subcommands([](CLI::App*) { return true; })) {
    if (!sub->get_group().empty()) sub->group(kGroupSubcommands);
    if (CLI::Option* help = sub->get_help_ptr()) help->group(kGroupOptions);
  }
  root.failure_message(
      [](const CLI::App* app, const CLI::Error& e) { return parse_failure_text(*app, e); });
}

std::string parse_failure_text(const CLI::App& root, const CLI::Error& e) {
  std::string where = "scorvane";
  for (const CLI::App* sub : root.get_subcommands()) where += " " + sub->get_name();
  return translated(root, e.what()) + "\n用法见 " + where + " --help\n";
}

std::optional<std::string> unknown_subcommand(const CLI::App& root, int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string word = argv[1];
  if (word.empty() || word[0] == '-') return std::nullopt;
  const std::vector<std::string> names = subcommand_names(root);
  for (const auto& n : names)
    if (n == word) return std::nullopt;
  for (const CLI::App* sub : root.get_subcommands([](const CLI::App*) { return true; }))
    if (sub->get_name() == word) return std::nullopt;  // the unlisted ones
  std::string text = "没有子命令“" + word + "”。";
  if (auto near = closest_names(word, names); !near.empty())
    text += "您要的是不是 " + quoted_choices(near) + "？";
  return text + "\n可用的子命令：" + joined(names) + "\n用法见 scorvane --help\n";
}

}  // namespace app
