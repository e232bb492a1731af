#pragma once
// The command line's message boxes: shown with their title, questions answered from
// a list given in advance or asked at the terminal; a question nobody answers gets
// the safe answer, and the user is told. Every box can go to a transcript.

#include <deque>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/ports.hpp"

namespace app {

class TerminalUi : public host::Ui {
 public:
  // `out` shows the boxes; `in` is read only when `interactive`.
  TerminalUi(std::ostream& out, std::istream& in, bool interactive);

  std::deque<std::string> answers;     // "yes", "no", "ok", "cancel" (or 是/否/确定/取消)
  std::deque<std::string> inputs;      // texts for input boxes
  std::ostream* transcript = nullptr;  // one JSON object a line

  host::Answer message_box(const std::string& text, int style, const std::string& title) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override;
  void show_about(const host::AboutForm& form) override;
  void open_address(const std::string& address) override;

  // A line of the session that is no box (the random seed used): shown and recorded.
  void note(const std::string& kind, const std::string& text);

  // Answers left over from the list (not asked for).
  std::size_t unused_answers() const { return answers.size(); }

 private:
  std::optional<host::Answer> parse_answer(const std::string& word, int buttons) const;
  void record(const std::string& kind, const std::string& title, const std::string& text,
              const std::string& buttons, const std::string& icon, int default_button,
              const std::string& answer);

  std::ostream& out_;
  std::istream& in_;
  bool interactive_;
};

std::string json_escape(const std::string& s);

}  // namespace app
