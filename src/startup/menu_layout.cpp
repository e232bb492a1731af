#include "startup/menu_layout.hpp"

namespace startup {

const std::vector<MenuEntry>& menus() {
  static const std::vector<MenuEntry> kMenus = {
      {"分析报表(&B)",
       "",
       true,
       {
           {"分班成绩报表", "toclass", false, {}},
           {"优生统计报表", "best", false, {}},
           {"综合分析报表",
            "",
            false,
            {
                {"单位分析报表", "toreport", false, {}},
                {"学科分析报表", "toreports", false, {}},
                {"班级分析报表", "Mtoreportclass", false, {}},
            }},
           {"成绩跟踪报表", "MDynamicTrack", true, {}},
           {"优生横向分析", "MBtrContrast", false, {}},
           {"学生本次考试成绩条", "MStuScoreBar", false, {}},
           {"学生历次考试成绩单", "xlStuHistory", true, {}},
       }},
      {"岚舟工具(&L)",
       "",
       false,
       {
           {"修改学科名称", "changeXK", false, {}},
           {"修改班级名称", "changeBJ", false, {}},
           {"考号生成", "MakeTestNo", true, {}},
           {"清空各班成绩表", "ClearScore", false, {}},
           {"成绩导入", "importCJ", false, {}},
           {"检查分数是否为数值型", "preMenu1", false, {}},
           {"保存为上次成绩表", "MLastGrade", true, {}},
           {"导出上次成绩表", "MExportLastGrade", false, {}},
           {"历次考试成绩表",
            "",
            true,
            {
                {"将本次成绩存入历次成绩表", "xlSaveHistory", false, {}},
                {"导出历次成绩表", "xlExportHistory", false, {}},
                {"从历次成绩表中删除某次成绩", "xlDelOneGrade", true, {}},
                {"清空历次成绩表", "xlClearHistory", false, {}},
            }},
           {"显示背景", "DisplayBG", true, {}},
           {"删除背景", "DelBG", false, {}},
           {"关于...", "CustomSoft", true, {}},
       }},
  };
  return kMenus;
}

}  // namespace startup
