// The scorvane command line: a thin dispatcher over the commands.

#include <CLI/CLI.hpp>

#include <iostream>

#include "app/demo_command.hpp"
#include "app/file_commands.hpp"

int main(int argc, char** argv) {
  CLI::App cli{"scorvane: 成绩工作簿的计算与转换"};
  cli.require_subcommand(1);
  cli.footer(
      "\n示例：\n"
      "  scorvane calc 成绩.xlsx \"'设置'!A1:C3\" 设置!B9 A1\n"
      "      输出各区域的计算结果：区域的每一行输出一行，单元格之间用制表符分隔；\n"
      "      文本中的制表符、换行和反斜杠写作 \\t、\\n、\\\\。\n"
      "  scorvane convert 旧.xlsx 新.xlsx\n"
      "      打开并重新计算后保存为新的 .xlsx 文件。\n"
      "退出码：0 成功；1 文件无法读写或区域、工作表有误；2 用法错误。");

  std::string calc_file;
  std::vector<std::string> calc_ranges;
  auto* calc = cli.add_subcommand("calc", "打开工作簿，计算并按制表符分隔输出各区域的值");
  calc->add_option("FILE", calc_file, "工作簿文件（.xlsx）")->required();
  calc->add_option("RANGE", calc_ranges,
                   "区域，如 A1:C3、设置!B9、'高一(1)班'!A1:D10；不写工作表名则为活动工作表")
      ->required();

  std::string conv_in, conv_out;
  auto* convert = cli.add_subcommand("convert", "打开工作簿，重新计算后另存为 .xlsx");
  convert->add_option("IN", conv_in, "输入工作簿")->required();
  convert->add_option("OUT", conv_out, "输出的 .xlsx 文件")->required();

  app::DemoCommandOptions demo_options;
  auto* demo = app::add_demo_subcommand(cli, demo_options);

  std::string docx_out;
  auto* debug_docx = cli.add_subcommand("debug-docx", "");  // developer check, not listed
  debug_docx->group("");
  debug_docx->add_option("OUT", docx_out)->required();

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (*calc) return app::calc_command(calc_file, calc_ranges, std::cout, std::cerr);
  if (*convert) return app::convert_command(conv_in, conv_out, std::cerr);
  if (*demo) return app::demo_command(demo_options, std::cout, std::cerr);
  if (*debug_docx) return app::debug_docx_command(docx_out, std::cerr);
  return 2;
}
