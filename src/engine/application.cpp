#include "engine/application.hpp"

#include <atomic>

#include "engine/leak_check.hpp"
#include "engine/sheet_impl.hpp"

namespace engine {

namespace {
std::atomic<SheetId> g_next_sheet_id{1};

void add_builtin_bar(std::vector<std::unique_ptr<CommandBar>>& bars, std::string name,
                     std::initializer_list<const char*> captions) {
  auto bar = std::make_unique<CommandBar>();
  bar->name = std::move(name);
  for (const char* c : captions) {
    Control& ctl = bar->add(ControlType::Button, false);
    ctl.caption = c;
    ctl.built_in = true;
  }
  bars.push_back(std::move(bar));
}
}  // namespace

Application::Application() : recalc_(make_recalc(*this)) {
  menu_bar_ = std::make_unique<CommandBar>();
  menu_bar_->name = "Worksheet Menu Bar";
  for (const char* c : {"文件(&F)", "编辑(&E)", "视图(&V)", "插入(&I)", "格式(&O)", "工具(&T)",
                        "数据(&D)", "窗口(&W)", "帮助(&H)"}) {
    Control& ctl = menu_bar_->add(ControlType::Popup, false);
    ctl.caption = c;
    ctl.built_in = true;
  }
  add_builtin_bar(bars_, "Format",
                  {"字体(&F)...", "字号(&S)", "加粗(&B)", "倾斜(&I)", "下划线(&U)", "左对齐(&L)",
                   "居中(&E)", "右对齐(&R)", "合并及居中(&M)", "货币样式", "百分比样式",
                   "千位分隔样式", "增加小数位数", "减少小数位数", "边框", "填充颜色", "字体颜色"});
  add_builtin_bar(bars_, "Tools",
                  {"拼写检查(&S)...", "信息检索(&R)...", "错误检查(&K)...", "共享工作区(&D)...",
                   "共享工作簿(&B)...", "修订(&T)", "比较和合并工作簿(&W)...", "保护(&P)",
                   "联机协作(&N)", "单变量求解(&G)...", "方案(&E)...", "公式审核(&U)", "宏(&M)",
                   "加载宏(&I)...", "自动更正选项(&A)...", "自定义(&C)...", "选项(&O)..."});
}

Application::~Application() {
  workbooks_.clear();
}

void Application::leave_to_exit() {
  if (kFreesAtExit) return;
  struct Left {
    std::vector<std::unique_ptr<Workbook>> workbooks;
    std::unique_ptr<Recalc, RecalcDeleter> recalc;
  };
  auto* left = new Left{std::move(workbooks_), std::move(recalc_)};
  (void)left;  // never freed: the process ends
  workbooks_.clear();
  recalc_ = make_recalc(*this);
  sheet_ids_.clear();
  active_ = nullptr;
}

Workbook& Application::add_workbook() {
  int n = 1;
  for (;; ++n) {
    bool used = false;
    for (auto& wb : workbooks_) used = used || wb->name() == "Book" + std::to_string(n);
    if (!used) break;
  }
  auto wb = std::make_unique<Workbook>(*this, "Book" + std::to_string(n));
  int count = std::max(1, std::min(255, sheets_in_new_workbook));
  for (int i = 0; i < count; ++i) wb->add_sheet();
  wb->activate(wb->sheet(0));
  wb->saved = true;
  return adopt_workbook(std::move(wb));
}

Workbook& Application::adopt_workbook(std::unique_ptr<Workbook> wb) {
  workbooks_.push_back(std::move(wb));
  active_ = workbooks_.back().get();
  return *active_;
}

void Application::close_workbook(Workbook& wb) {
  take_workbook(wb).reset();
}

std::unique_ptr<Workbook> Application::release_workbook(Workbook& wb) {
  std::unordered_map<SheetId, std::string> names;
  for (const auto& [id, s] : sheet_ids_) names.emplace(id, s->name());
  std::unique_ptr<Workbook> out = take_workbook(wb);
  out->detach(std::move(names));
  return out;
}

std::unique_ptr<Workbook> Application::take_workbook(Workbook& wb) {
  for (auto it = workbooks_.begin(); it != workbooks_.end(); ++it) {
    if (it->get() != &wb) continue;
    if (clipboard) {
      for (Sheet* s : wb.sheets())
        if (clipboard && clipboard->sheet == s->id()) clipboard.reset();
    }
    std::unique_ptr<Workbook> out = std::move(*it);
    workbooks_.erase(it);
    if (active_ == &wb) active_ = workbooks_.empty() ? nullptr : workbooks_.back().get();
    touch();
    return out;
  }
  throw Error("工作簿不属于此应用程序");
}

CommandBar* Application::command_bar(std::string_view name) {
  if (name == menu_bar_->name) return menu_bar_.get();
  for (auto& b : bars_)
    if (b->name == name) return b.get();
  return nullptr;
}

namespace {
void drop_temporary(std::vector<std::unique_ptr<Control>>& controls) {
  std::erase_if(controls, [](const std::unique_ptr<Control>& c) { return c->temporary; });
  for (auto& c : controls) drop_temporary(c->controls);
}
}  // namespace

void Application::remove_temporary_controls() {
  drop_temporary(menu_bar_->controls);
  for (auto& b : bars_) drop_temporary(b->controls);
}

double Application::random() {
  // 53 random bits give a uniform double in [0, 1).
  ++draws_;
  return static_cast<double>(rng_() >> 11) * (1.0 / 9007199254740992.0);
}

Sheet* Application::sheet_by_id(SheetId id) const {
  auto it = sheet_ids_.find(id);
  return it == sheet_ids_.end() ? nullptr : it->second;
}

SheetId Application::register_sheet(Sheet& s) {
  SheetId id = g_next_sheet_id++;
  sheet_ids_[id] = &s;
  return id;
}

void Application::unregister_sheet(SheetId id) {
  sheet_ids_.erase(id);
}

void Application::touch() {
  ++generation_;
}

// --- command bars -------------------------------------------------------------------

Control& Control::add(ControlType t, bool temporary_control) {
  auto c = std::make_unique<Control>();
  c->type = t;
  c->temporary = temporary_control;
  controls.push_back(std::move(c));
  return *controls.back();
}

Control& CommandBar::add(ControlType t, bool temporary_control) {
  auto c = std::make_unique<Control>();
  c->type = t;
  c->temporary = temporary_control;
  controls.push_back(std::move(c));
  return *controls.back();
}

Control& CommandBar::control(std::size_t index_1based) {
  if (index_1based < 1 || index_1based > controls.size()) {
    throw Error("命令栏“" + name + "”没有第 " + std::to_string(index_1based) + " 个控件");
  }
  return *controls[index_1based - 1];
}

}  // namespace engine
