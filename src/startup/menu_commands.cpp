#include "startup/menu_commands.hpp"

#include <string>

#include "host/attach.hpp"
#include "host/error.hpp"
#include "startup/version.hpp"
#include "workbook/class_sheet.hpp"
#include "workbook/model.hpp"

namespace startup {

void clsMenu::AboutReg() {
  host::Application& app = host::attach();
  const host::Settings& settings = app.settings();
  host::AboutForm form;
  form.caption = "关于 岚舟成绩分析助手2003";
  form.welcome = "欢迎使用 岚舟成绩分析助手2003";
  form.version_label =
      "版本 V" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
  form.motto = "设计宗旨：以人为本，把复杂的东西简单化，让繁琐的过程自动化。";
  form.web_label = "网址：" + settings.web_address;
  form.web_address = settings.web_address;
  form.download_label = "下载：" + settings.download_address;
  form.download_address = settings.download_address;
  form.ok_caption = "确定";
  app.ui().show_about(form);
}

void clsMenu::mymenu1() {
  host::Application& app = host::attach();
  workbook::Model m(app);
  std::int32_t subjects = m.subject_count();
  std::int32_t last_col = subjects + 2;
  // A terminal shows no colour: each box names its cell and what it holds; past the
  // first few, the cells are only marked and counted.
  constexpr std::int32_t kNamed = 5;
  std::int32_t found = 0;
  for (const auto& name : m.class_names()) {
    host::Sheet& cls = m.class_sheet(name);
    cls.select();
    if (last_col < 3) continue;
    host::Grid g = cls.values({2, 3, workbook::class_sheet_last_row(cls), last_col});
    // Column by column, so the messages come in that order.
    for (std::int32_t c = 0; c < g.cols; ++c) {
      for (std::int32_t r = 0; r < g.rows; ++r) {
        const host::Value& v = g.at(r, c);
        if (v.as_text().empty() || app.is_number(v)) continue;
        host::FontChange red;
        red.color = host::Color::from_rgb(255, 0, 0);
        cls.set_font(host::Rect::cell(r + 2, c + 3), red);
        if (++found > kNamed) continue;
        app.ui().message_box(
            "发现一处成绩不是数值型的，请修改过来。【为方便识别，已将其字体颜色设为红色】\n" +
                name + "!" + host::address_of(host::Rect::cell(r + 2, c + 3)) + "：“" +
                host::quote_input(v.as_text()) + "”",
            host::mb::kOkOnly, "");
      }
    }
  }
  m.settings().select();
  std::string done = "检查完毕！";
  if (found > kNamed)
    done += "共有 " + std::to_string(found) + " 处成绩不是数值型，除上面的 " +
            std::to_string(kNamed) + " 处外，其余的也已设为红色。";
  app.ui().message_box(done, host::mb::kOkOnly, "分数校验");
}

void clsMenu::mymenu2() {}

}  // namespace startup
