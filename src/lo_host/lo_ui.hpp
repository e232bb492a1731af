#pragma once
// Message boxes, the input box and the about form as LibreOffice dialogs. With
// $SCORVANE_LO_UI_LOG set (headless runs and tests) no dialog is shown: every box is
// appended to that file and answered from $SCORVANE_LO_UI_ANSWERS (one answer a line:
// ok, cancel, yes or no for the questions in order, "input:TEXT" for the input boxes in
// order); a question without an answer takes the safe answer (No / cancel), as the
// command line's scripted boxes do. Each line ends with the sheet the assistant
// workbook's window showed behind the box, which the user would have seen.

#include <functional>
#include <string>

#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "host/ports.hpp"

namespace lo_host {

class LoUi : public host::Ui {
 public:
  using ParentWindow = std::function<css::uno::Reference<css::awt::XWindowPeer>()>;
  using ShownSheet = std::function<std::string()>;  // empty without a window
  LoUi(css::uno::Reference<css::uno::XComponentContext> context, ParentWindow parent,
       ShownSheet shown_sheet);

  host::Answer message_box(const std::string& text, int style, const std::string& title) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override;
  void show_about(const host::AboutForm& form) override;
  void open_address(const std::string& address) override;

 private:
  css::uno::Reference<css::uno::XComponentContext> context_;
  ParentWindow parent_;
  ShownSheet shown_sheet_;
  std::string log_path_, answers_path_;

  bool scripted() const { return !log_path_.empty(); }
  void record(const std::string& kind, const std::string& title, const std::string& text, int style,
              const std::string& answer);
  std::optional<std::string> next_answer(bool input);
};

}  // namespace lo_host
