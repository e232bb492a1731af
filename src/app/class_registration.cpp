#include "app/class_registration.hpp"

#include <memory>

#include "host/automation.hpp"
#include "prepare/import_grade.hpp"
#include "prepare/rpt_test_no.hpp"
#include "report_util/my_function.hpp"
#include "reports/report_classes.hpp"
#include "reports/rpt_analyse.hpp"
#include "reports/rpt_analyse_subject.hpp"
#include "reports/rpt_better.hpp"
#include "reports/rpt_btr_contrast.hpp"
#include "startup/begin_end.hpp"
#include "startup/menu_commands.hpp"
#include "startup/update.hpp"
#include "tracking/history.hpp"
#include "tracking/rpt_dynamic_track.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/edit_bj_xk.hpp"

namespace app {

namespace {

// MyFunction: 16-bit integer arguments by reference, a text by reference, variant
// results. An argument the method changes goes back to the caller's variant.
class MyFunctionObject : public host::AutomationObject {
 public:
  std::string class_name() const override { return "MyFunction"; }
  std::vector<std::string> method_names() const override {
    return {"TotalRow",  "TotalNumber", "DelEmptyRow", "FontHVcenter",
            "TableLine", "MyPreDir",    "PageSet",     "ReportSaveAs"};
  }
  host::Variant invoke(const std::string& method, std::vector<host::Variant>& args) override {
    auto need = [&](std::size_t n, const char* name) {
      if (args.size() != n) host::throw_wrong_arguments("MyFunction", name);
    };
    using host::same_name;
    if (same_name(method, "TotalRow")) return need(0, "TotalRow"), f_.TotalRow();
    if (same_name(method, "TotalNumber")) {
      need(1, "TotalNumber");
      std::int16_t column = args[0].to_int16();
      host::Variant out = f_.TotalNumber(column);
      args[0] = host::Variant(column);
      return out;
    }
    if (same_name(method, "DelEmptyRow")) {
      need(2, "DelEmptyRow");
      std::int16_t column = args[0].to_int16(), row = args[1].to_int16();
      host::Variant out = f_.DelEmptyRow(column, row);
      args[0] = host::Variant(column);
      args[1] = host::Variant(row);
      return out;
    }
    if (same_name(method, "FontHVcenter")) return need(0, "FontHVcenter"), f_.FontHVcenter();
    if (same_name(method, "TableLine")) return need(0, "TableLine"), f_.TableLine();
    if (same_name(method, "MyPreDir")) return need(0, "MyPreDir"), f_.MyPreDir();
    if (same_name(method, "PageSet")) return need(0, "PageSet"), f_.PageSet();
    if (same_name(method, "ReportSaveAs")) {
      need(1, "ReportSaveAs");
      std::string name = args[0].to_text();
      host::Variant out = f_.ReportSaveAs(name);
      args[0] = host::Variant(name);
      return out;
    }
    host::throw_unknown_method("MyFunction", method);
  }

 private:
  report_util::MyFunction f_;
};

template <class T>
void add_simple(const char* name, std::vector<std::pair<std::string, void (T::*)()>> methods) {
  std::vector<std::string> names;
  for (auto& m : methods) names.push_back(m.first);
  host::ClassTable::instance().add(
      {name, names, [name, methods]() -> std::unique_ptr<host::AutomationObject> {
         return std::make_unique<host::SimpleAutomation<T>>(name, methods);
       }});
}

}  // namespace

void register_classes() {
  static bool done = false;
  if (done) return;
  done = true;
  host::ClassTable& table = host::ClassTable::instance();

  table.add({"MyFunction",
             {"TotalRow", "TotalNumber", "DelEmptyRow", "FontHVcenter", "TableLine", "MyPreDir",
              "PageSet", "ReportSaveAs"},
             []() -> std::unique_ptr<host::AutomationObject> {
               return std::make_unique<MyFunctionObject>();
             }});
  add_simple<workbook::clsChkClassNum>("clsChkClassNum",
                                       {{"ChkClassNum", &workbook::clsChkClassNum::ChkClassNum}});
  add_simple<workbook::clsEditBjXk>("clsEditBjXk",
                                    {{"EditBJ", &workbook::clsEditBjXk::EditBJ},
                                     {"EditBJok", &workbook::clsEditBjXk::EditBJok},
                                     {"EditXK", &workbook::clsEditBjXk::EditXK},
                                     {"EditXKok", &workbook::clsEditBjXk::EditXKok}});
  add_simple<startup::clsBeginEnd>("clsBeginEnd", {{"BeginBl", &startup::clsBeginEnd::BeginBl},
                                                   {"EndBl", &startup::clsBeginEnd::EndBl}});
  add_simple<startup::clsMenu>("clsMenu", {{"AboutReg", &startup::clsMenu::AboutReg},
                                           {"mymenu1", &startup::clsMenu::mymenu1},
                                           {"mymenu2", &startup::clsMenu::mymenu2}});
  add_simple<startup::clsupdate>("clsupdate", {{"update", &startup::clsupdate::update}});
  add_simple<reports::clsRptAnalyse>(
      "clsRptAnalyse", {{"RptAnalyseAll", &reports::clsRptAnalyse::RptAnalyseAll},
                        {"RptAnalyseSchool", &reports::clsRptAnalyse::RptAnalyseSchool},
                        {"RptAnalyseClass", &reports::clsRptAnalyse::RptAnalyseClass}});
  add_simple<reports::clsRptAnalyseSubject>(
      "clsRptAnalyseSubject",
      {{"RptAnalyseSubject", &reports::clsRptAnalyseSubject::RptAnalyseSubject}});
  reports::register_classes(table);
  add_simple<prepare::clsRptTestNo>("clsRptTestNo", {{"TestNo", &prepare::clsRptTestNo::TestNo}});
  add_simple<prepare::clsImportGrade>("clsImportGrade",
                                      {{"ClearGrade", &prepare::clsImportGrade::ClearGrade},
                                       {"ImportGrade", &prepare::clsImportGrade::ImportGrade}});
  add_simple<reports::clsRptBetter>("clsRptBetter",
                                    {{"RptBetter", &reports::clsRptBetter::RptBetter}});
  add_simple<reports::clsRptBtrContrast>(
      "clsRptBtrContrast", {{"RptBtrContrast", &reports::clsRptBtrContrast::RptBtrContrast}});
  add_simple<tracking::clsRptDynamicTrack>(
      "clsRptDynamicTrack", {{"RptDynamicTrack", &tracking::clsRptDynamicTrack::RptDynamicTrack},
                             {"SaveToLastGrade", &tracking::clsRptDynamicTrack::SaveToLastGrade},
                             {"ExportLastGrade", &tracking::clsRptDynamicTrack::ExportLastGrade}});
  add_simple<tracking::clsHistory>("clsHistory",
                                   {{"SaveHistory", &tracking::clsHistory::SaveHistory},
                                    {"ExportHistory", &tracking::clsHistory::ExportHistory},
                                    {"StuHistory", &tracking::clsHistory::StuHistory},
                                    {"ClearHistory", &tracking::clsHistory::ClearHistory},
                                    {"DelOneGrade", &tracking::clsHistory::DelOneGrade}});
}

}  // namespace app
